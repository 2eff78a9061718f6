// The card's printed statement: Extrato.doc from the templates folder, its header filled
// from the card and its table row repeated for every row of the extract as the list
// shows it.
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "Shared_Modules/modCode.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modRtfTemplate.h"
#include "Shared_Modules/modSession.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/BusyPointer.h"
#include "subaccounts/frmMain.h"
#include "subaccounts/modVuvUdedez.h"
#include "platform/dates/Dates.h"

namespace subaccounts {

namespace {

const char* const kTemplate = "Extrato.doc";

// The placeholders of the table row, in the order they are filled.
QStringList rowPlaceholders() {
    // Used only to blank the row when no row is written; the nine names are the keys FillRow
    // receives below.
    return {QStringLiteral("<<ldata>>"),   QStringLiteral("<<no>>"),      QStringLiteral("<<ldescrit>>"),
            QStringLiteral("<<diario>>"),  QStringLiteral("<<debito>>"),  QStringLiteral("<<credito>>"),
            QStringLiteral("<<saldo>>"),   QStringLiteral("<<iva_tx>>"),  QStringLiteral("<<iva_base>>")};
}

// A total box's raw amount as the statement writes it.
QString totalText(const QWidget* box) {
    // The box's tag is read, not its shown text. A tag that does not parse falls back to a default
    // Money.
    const auto amount = util::Money::fromText(sm::Tag(box)).value_or(util::Money());
    return util::Format(amount.toVariant(), QStringLiteral("#,##0.00"));
}

}  // namespace

// Returns the text "False" on every failure, and otherwise whatever Save answers. OutFile is in
// and out: when it comes in empty, the path actually used is written back to it for the caller.
QString frmMain::DoReport(QString& OutFile) {
    ui::BusyScope busy;
    // Failure is the word "False", not an empty string, so callers compare against that text.
    const QString failed = QStringLiteral("False");
    try {
        // The statement prints the extract as the list shows it: one whose read was cut is
        // read again first, or no statement is made.
        if (!extractRead_ && !fillExtract(LostExtract(QLatin1String(kTemplate)))) return failed;
        sm::RtfTemplate doc;
        // A template that cannot be read ends the report before any output path is chosen.
        if (!doc.ReadTemplate(QLatin1String(kTemplate), true)) return failed;
        // OutFile is a reference, so the caller sees the default path when it was empty.
        if (OutFile.isEmpty()) OutFile = sm::RtfTemplate::DefaultOutFile(QLatin1String(kTemplate));
        // The template itself is never written over.
        const QString templatePath = QFileInfo(doc.Path()).canonicalFilePath();
        // canonicalFilePath is empty for a file that does not exist yet, so a new output never
        // matches. The isEmpty test keeps two missing paths from comparing equal as two empty
        // strings.
        if (!templatePath.isEmpty() && QFileInfo(OutFile).canonicalFilePath() == templatePath)
            throw err::accessError(QStringLiteral(": o extracto substituiria o seu modelo"));

        // The description gets the full code in front when the view has one: code "221.1" and
        // description "Bank" give "221.1 - Bank". A Null code leaves the description alone.
        QString account = FXDescrit->text();
        {
            ado::Recordset rs = sm::Module().SqlServer.openRecordset(
                QStringLiteral("SELECT codigo_completo FROM vwZUR_VuvUdedez WHERE sub_conta_id = ") +
                QString::number(SubConta_ID));
            if (!rs.eof()) {
                const QVariant code = rs.value(QStringLiteral("codigo_completo"));
                if (code.isValid() && !code.isNull()) account = util::ValueText(code) + QStringLiteral(" - ") + account;
            }
            rs.close();
        }
        // One reading of the server's date for both halves.
        const QVariant today = sm::ServerDate();
        const QString date = util::Format(today, QStringLiteral("dd mmmm")) + QLatin1Char(' ') +
                             util::Format(today, QStringLiteral("yyyy"));
        const QString dateFormat = QStringLiteral("dd-mm-yyyy");
        // Every header value goes through StringRTF, as the row values below do.
        const sm::FieldValues header = {
            {QStringLiteral("<<conta_descrit>>"), sm::StringRTF(account)},
            {QStringLiteral("<<data>>"), sm::StringRTF(date)},
            {QStringLiteral("<<data_inicio>>"), sm::StringRTF(util::FormatDate(dates::At(FXData_Incio->date()), dateFormat))},
            {QStringLiteral("<<data_fim>>"), sm::StringRTF(util::FormatDate(dates::At(FXData_Fim->date()), dateFormat))},
            {QStringLiteral("<<obs>>"), sm::StringRTF(FXObs->text())},
            {QStringLiteral("<<sumdebito>>"), sm::StringRTF(totalText(FXTotal_Debitos))},
            {QStringLiteral("<<sumcredito>>"), sm::StringRTF(totalText(FXTotal_Creditos))},
            {QStringLiteral("<<sumsaldo>>"), sm::StringRTF(totalText(FXTotal_Saldos))},
        };
        // The header placeholders are replaced across the whole document before the row block is
        // cut out.
        for (const auto& [placeholder, value] : header) doc.Replace(placeholder, value);

        // The row block is located by its first three placeholders; without them the block is
        // invalid and the row placeholders are blanked instead.
        const sm::RowBlock block = doc.CutRowBlock(
            {QStringLiteral("<<ldata>>"), QStringLiteral("<<no>>"), QStringLiteral("<<ldescrit>>")});
        // Rows come from the list's items in their shown order, not from a new query.
        const int count = ListView1->topLevelItemCount();
        if (!block.isValid() || count == 0) {
            // With no block or no rows the placeholders are emptied, so no literal <<...>> text
            // reaches the statement.
            doc.Blank(rowPlaceholders());
        } else {
            // The list has no VAT columns, so both VAT placeholders get this same blank text on
            // every row.
            const QString blank = sm::BlankText();
            for (int i = 0; i < count; ++i) {
                const QTreeWidgetItem* item = ListView1->topLevelItem(i);
                const QString ref = item->text(ColRef);
                // A reference that is only spaces is left out; otherwise "Payment" with ref "F12"
                // becomes "Payment - F12".
                const QString descrit = ref.trimmed().isEmpty()
                                            ? item->text(ColDescrit)
                                            : item->text(ColDescrit) + QStringLiteral(" - ") + ref;
                // FillRow makes one copy of the block with this item's values, and PutRow adds it,
                // so rows follow the list's order.
                doc.PutRow(sm::RtfTemplate::FillRow(block, {{QStringLiteral("<<ldata>>"), sm::StringRTF(item->text(ColData))},
                                                            {QStringLiteral("<<no>>"), sm::StringRTF(item->text(ColNo))},
                                                            {QStringLiteral("<<ldescrit>>"), sm::StringRTF(descrit)},
                                                            {QStringLiteral("<<diario>>"), sm::StringRTF(item->text(ColDiario))},
                                                            {QStringLiteral("<<debito>>"), sm::StringRTF(item->text(ColDebito))},
                                                            {QStringLiteral("<<credito>>"), sm::StringRTF(item->text(ColCredito))},
                                                            {QStringLiteral("<<saldo>>"), sm::StringRTF(item->text(ColSaldo))},
                                                            {QStringLiteral("<<iva_tx>>"), blank},
                                                            {QStringLiteral("<<iva_base>>"), blank}}));
            }
        }
        return doc.Save(OutFile);
    } catch (const std::exception& e) {
        // A lost read is told by TellLostRead; only any other failure gets the general report box.
        // Both paths answer "False".
        if (!sm::TellLostRead(e, Varnel(), QStringLiteral("DoReport"), LostExtract(QLatin1String(kTemplate))))
            sm::TellReportFailure(Varnel(), QStringLiteral("DoReport"), e);
        return failed;
    }
}

}  // namespace subaccounts
