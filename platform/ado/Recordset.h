#pragma once
// Rows read whole. Fields by name without regard to case; Null (an invalid QVariant)
// is distinct from the empty text. Dates come as QDateTime, whole numbers as
// qlonglong, amounts and other decimals as double (round through util::Money).
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

namespace ado {

class Recordset {
public:
    // Rows held as an engine received them, each cell made a value when it is read (and
    // again at each read: nothing converted is kept). Shared, never changed, by a
    // recordset and its clones.
    class Rows {
    public:
        virtual ~Rows() = default;
        virtual int count() const = 0;
        virtual QVariant value(int row, int column) const = 0;
    };

    Recordset();
    Recordset(QStringList fieldNames, QVector<QVector<QVariant>> rows);
    // The same from the values of every row one after the other (fieldCount() a row).
    static Recordset fromCells(QStringList fieldNames, QVector<QVariant> cells);
    // The rows of `rows`, read through it; values set here are kept apart from them.
    static Recordset fromRows(QStringList fieldNames, std::shared_ptr<const Rows> rows);

    bool isOpen() const { return open_; }
    void close();

    int fieldCount() const { return names_.size(); }
    QString fieldName(int index) const { return names_.value(index); }
    const QStringList& fieldNames() const { return names_; }
    // Index of the field whose name equals `name` without regard to case; -1 if none.
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }

    // Value of a field of the current row. Throws err::Error (3265, "Item cannot be
    // found") for an unknown name and (3021) when there is no current row.
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    // Writes into the rows held here (not into the database).
    void setValue(const QString& name, const QVariant& v);

    int recordCount() const { return rows_; }
    bool eof() const { return pos_ >= rows_ || rows_ == 0; }
    bool bof() const { return pos_ < 0 || rows_ == 0; }
    int position() const { return pos_; }
    void moveFirst() { pos_ = 0; }
    void moveLast() { pos_ = rows_ == 0 ? 0 : rows_ - 1; }
    void moveNext() { if (pos_ < rows_) ++pos_; }
    void movePrevious() { if (pos_ >= 0) --pos_; }
    void move(int row) { pos_ = row; }
    // Moves to the first row at or after the current one whose field equals the
    // value (texts compared without regard to case); eof() when none.
    bool find(const QString& field, const QVariant& v);
    // An independent copy positioned at the first row.
    Recordset clone() const;

private:
    qsizetype at(int row, int column) const { return qsizetype(row) * names_.size() + column; }
    QVariant cell(int row, int column) const;

    QStringList names_;
    QVector<QVariant> cells_;  // row after row, one allocation for the whole result
    // Or the rows read through `source_`, with the values setValue() wrote by their place.
    std::shared_ptr<const Rows> source_;
    QHash<qsizetype, QVariant> written_;
    int rows_ = 0;
    int pos_ = 0;
    bool open_ = false;
};

}  // namespace ado
