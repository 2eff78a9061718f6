#pragma once
// A spreadsheet workbook (Office Open XML, .xlsx) whose placeholder cells are filled in:
// the statements copy a template, write their figures over the cells that hold
// placeholders and save the copy.
//
//     spreadsheet::Workbook book;
//     book.open(templatePath);                       // read whole, in memory
//     book.write(QStringLiteral("<data_1>"), QStringLiteral("01-01-2024 : 31-12-2024"));
//     book.write(QStringLiteral("<A10101_1>"), spreadsheet::Number{QStringLiteral("1234.5")});
//     book.save(outPath);                            // whole file, atomically
//     book.close();
//
// Only the first worksheet is looked at, and only A1:K200, row by row (A1, B1 .. K1,
// A2 ..). A cell matches when its text (shared or inline string) contains the
// placeholder in any letter case; the first match is replaced whole, its style kept.
// Every member of the archive but the edited sheet and the workbook part stays as it
// was, byte for byte; the workbook part asks for a full recalculation on load, since
// the templates' totals are formulas.
//
// A template is read with a bound on its size and on each member's, nothing is
// extracted to the disk, and no document type or external entity is accepted.
// Failures throw err::Error (53 for a missing file, 75 for one that cannot be read or
// written, 61 for a full disk, 1004 for a file that is no workbook).
#include <QByteArray>
#include <QString>
#include <memory>

namespace spreadsheet {

// A number given as plain decimal text with "." ("-1234.5"): written exactly.
struct Number {
    QString decimal;
};

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Reads the workbook at `path`; a workbook already open is closed first.
    void open(const QString& path);
    bool isOpen() const;
    const QString& path() const;

    // Fills the first cell that holds `placeholder`: a text as an inline string, a number
    // as a numeric cell. False when no cell holds it (nothing changes then).
    bool write(const QString& placeholder, const QString& text);
    bool write(const QString& placeholder, const Number& number);

    // The archive with the cells written so far.
    QByteArray archive();
    // Writes the archive whole over `path` (empty: the file that was opened), through a
    // temporary file in the same folder: a failed save leaves the old file as it was.
    void save(const QString& path = QString());
    // Forgets the workbook; unsaved cells are lost.
    void close();

    // Bounds on what a workbook may hold.
    static constexpr qint64 MaxFileSize = 64 * 1024 * 1024;
    static constexpr qint64 MaxMemberSize = 32 * 1024 * 1024;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Error number of a file that is not a workbook we can read.
constexpr long NotAWorkbook = 1004;

}  // namespace spreadsheet
