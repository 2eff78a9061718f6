#pragma once
// Rich-text report templates: an RTF file in the templates folder holding placeholders
// ("<<" field name ">>", matched without regard to case) and a table row that is
// repeated once per record. Every rich-text report (trial balance, journal, sub-account
// statement) reads its template, fills it and saves it through these routines.
//
//     sm::RtfTemplate doc;
//     if (!doc.ReadTemplate(QStringLiteral("Balancete.doc"))) return failed;  // message shown
//     doc.Replace(QStringLiteral("<<descrit>>"), sm::StringRTF(title));
//     const sm::RowBlock block = doc.CutRowBlock({QStringLiteral("<<codigo>>")});
//     for (each record) doc.PutRow(doc.FillRow(block, {{"<<codigo>>", sm::StringRTF(code)}}));
//     doc.Save(outFile);
//
// Rows are gathered and spliced into the document once, at the next operation on the
// whole document, so a build stays linear in its rows. A document of any size is written
// as its rows come instead (WriteAsRowsCome), so that none of it is held whole.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <exception>
#include <memory>

#include "Shared_Modules/modErrors.h"

namespace files {
class ReplacingFile;
}

namespace sm {

// Every occurrence of `find` (any letter case) in the text of `source` replaced by
// `replacement`, left to right; replaced text is never searched again. An empty
// `find` gives the text unchanged, an empty source the empty text, and an empty
// `replacement` one blank, so that a placeholder never simply vanishes. A Null source
// throws err::Error 94.
QString StringReplace(const QVariant& source, const QString& find, const QString& replacement);

// The RTF body text of a plain text, to be put inside a document: "\", "{" and "}"
// escaped, "<" written as \'3c (so no value can form a placeholder), tabs as \tab,
// every line break (CR LF, LF or CR) as \par, the other characters of windows-1252
// beyond ASCII and the control characters as \'hh, and any other character as \uN?.
// No document head, no closing.
QString StringRTF(const QString& text);

// Texts written for values that have none.
inline QString NullCellText() { return QStringLiteral("  "); }  // a database Null
inline QString BlankText() { return QStringLiteral(" "); }      // a placeholder left unfilled

// The table row a template repeats: from the row marker "\row" before the locator up to
// the next "\row" after it, not included. `start` is -1 when the template has none.
struct RowBlock {
    QString text;
    qsizetype start = -1;
    bool isValid() const { return start >= 0; }
};

using FieldValues = QVector<QPair<QString, QString>>;

// The folder of the setting "Templates" of this library's settings branch (an empty
// branch becomes "Contabilidade" for the library). An empty setting shows "Erro nas
// definições do Registry, não está definida a string de Templates." and gives the
// empty text; a missing one throws err::Error 94 (unless `missingAsEmpty`: then it is
// told and given as an empty one).
QString TemplatesFolder(bool missingAsEmpty = false);

class RtfTemplate {
public:
    RtfTemplate();
    ~RtfTemplate();

    // The template `fileName` in the folder of the setting "Templates" of this library's
    // settings branch (an empty branch becomes "Contabilidade" for the library). An
    // empty setting shows "Erro nas definições do Registry, não está definida a string
    // de Templates." and returns false. A missing setting (unless `missingAsEmpty`: then
    // it is treated as an empty one) or an unreadable template throws err::Error.
    bool ReadTemplate(const QString& fileName, bool missingAsEmpty = false);
    // The template file ReadTemplate read (empty before).
    const QString& Path() const { return path_; }
    // The program folder and the file name: where a report writes its document.
    static QString DefaultOutFile(const QString& fileName);

    void SetText(const QString& text);
    const QString& Text();

    // Every occurrence in the whole document.
    void Replace(const QString& placeholder, const QString& value);
    // Each placeholder replaced by one blank in the whole document.
    void Blank(const QStringList& placeholders);

    // The row block of the first locator that occurs in the document (a later locator
    // is not looked at). Rows put in afterwards take the place of this block; a
    // document may have several blocks, and the last one cut is where rows go.
    RowBlock CutRowBlock(const QStringList& locators);
    // Makes `block` the place where the next rows go (after CutRowBlock of another).
    void InsertRowsAt(const RowBlock& block);
    // A copy of the block with each placeholder replaced by its value, in order.
    static QString FillRow(const RowBlock& block, const FieldValues& values);
    // The same with every placeholder replaced by one blank (a separator row).
    static QString BlankRow(const RowBlock& block, const QStringList& placeholders);
    // Puts a row in: the first one takes the place of the template's row, later ones
    // follow it.
    void PutRow(const QString& row);

    // From here on the document is written as it is made, for a document of any size: the
    // text before the place of the rows goes at once into a new temporary file beside
    // `outFile`, every row as it is put in, and the rest at Save, which then moves the
    // file over `outFile` (files::ReplacingFile); until then the old file stays as it was.
    // `finishing`: what the report replaces in the whole document after its rows, in its
    // order (an empty value one blank), replaced in each part as it is written. A file
    // still open throws as Save does. Afterwards only PutRow and Save; Text() is the part
    // not yet written.
    void WriteAsRowsCome(const QString& outFile, const FieldValues& finishing);

    // Writes the document in windows-1252 followed by CR LF, whole (files::replaceFile),
    // so a failed save leaves the old file as it was. A document open in the word
    // processor (its lock file beside it), a read-only one or a refused write throws
    // err::Error 70 ("Permission denied"); a full disk 61. Returns the path. A document
    // written as its rows come is finished in its own file, whatever `outFile` says.
    QString Save(const QString& outFile);

private:
    void splice();
    QString finished(QString part) const;

    QString text_;
    QString path_;
    qsizetype insertAt_ = -1;    // where the next rows go
    qsizetype toReplace_ = 0;    // length of the template row the first row replaces
    QString pending_;            // rows put in, not yet spliced
    bool pendingMarked_ = false; // whether any of them holds "<<" (a placeholder left in it)
    std::unique_ptr<files::ReplacingFile> out_;  // the file written as rows come
    QString outPath_;
    FieldValues finishing_;
};

// Error 70: a file in use (a document still open in another program).
constexpr long PermissionDenied = 70;

// How a report build tells its failure: a document still open (error 70) shows "Tem uma
// impressão aberta. ..." (system-modal, "Impressões"); any other error is reported under
// `errors` and `procedure`.
void TellReportFailure(const ErrorContext& errors, const QString& procedure, const std::exception& e);

// Hands a written document to the desktop, "open" or "print" as `verb` says, with
// `workingDir` as the command's folder. When no program opened (or printed) it, the user
// is told where it lies: "O ficheiro Diario.doc foi gravado na pasta ..., mas nenhum
// programa o abriu." (information, "Impressões"), as soon as the desktop has answered.
void HandToDesktop(const QString& verb, const QString& file, const QString& workingDir);

}  // namespace sm
