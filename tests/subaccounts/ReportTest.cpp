// The card's printed statement: the template's header filled from the card, its table row
// repeated for the list's rows as shown, values escaped, and the ways it writes nothing.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include "Shared_Modules/modRegistry.h"
#include "platform/com/Com.h"
#include "platform/registry/Registry.h"
#include "platform/shell/Shell.h"
#include "platform/ui/RtfText.h"
#include "tests/subaccounts/SubaccountsFixture.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace subfix;
using subaccounts::frmMain;

class ReportTest : public StatementFoldersTest {
protected:
    void SetUp() override {
        StatementFoldersTest::SetUp();
        if (!engineAvailable() || HasFatalFailure()) return;
        const int conta = account(QStringLiteral("12"), QStringLiteral("Depósitos à ordem"));
        sub = subAccount(conta, QStringLiteral("0001"), QStringLiteral("Banco {\\field}"));
        const int e1 = entry(QStringLiteral("2023-03-10 00:00:00"));
        line({e1, sub, QStringLiteral("2023-03-10 00:00:00"), QStringLiteral("100")});
        const int e2 = entry(QStringLiteral("2023-07-15 00:00:00"));
        line({e2, sub, QStringLiteral("2023-07-15 00:00:00"), QStringLiteral("1234.5"), QStringLiteral("null"),
              QStringLiteral("1"), QStringLiteral("Juros <<saldo>>")});
        line({e2, sub, QStringLiteral("2023-07-20 00:00:00"), QStringLiteral("null"), QStringLiteral("40"),
              QStringLiteral("2"), QStringLiteral("Comissão"), QStringLiteral("'FT 7'")});
        line({e2, sub, QStringLiteral("2023-07-21 00:00:00"), QStringLiteral("null"), QStringLiteral("1"),
              QStringLiteral("3"), QStringLiteral("Taxa"), QStringLiteral("'   '")});
    }
    void writeTemplate(const QByteArray& rtf) {
        QFile f(templatePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(rtf);
    }
    frmMain* card() {
        frmMain* c = open(sub);
        c->FXObs->setText(QStringLiteral("Nota <<ldata>> {\\object}"));
        setPeriod(c, QDate(2023, 7, 1), QDate(2023, 7, 31));
        return c;
    }

    int sub = 0;
};

// The statement from the shipped template, read back as text: the header from the card,
// one table row per list row in the list's order with the list's own cells, and values
// that hold braces, backslashes or placeholders written as plain text.
TEST_P(ReportTest, TheShippedTemplateGivesTheCardsRowsAndTotals) {
    frmMain* c = card();
    ASSERT_EQ(c->ListView1->topLevelItemCount(), 4);
    QString out;
    EXPECT_EQ(c->DoReport(out), outputPath());
    EXPECT_EQ(out, outputPath());
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();

    const QByteArray bytes = read(outputPath());
    ASSERT_TRUE(bytes.startsWith("{\\rtf1"));
    EXPECT_TRUE(bytes.endsWith("}\r\n\r\n") || bytes.endsWith("}\r\n"));
    EXPECT_FALSE(bytes.contains("<<")) << bytes.constData();
    const QString text = ui::RtfToPlainText(QString::fromLatin1(bytes));
    const QStringList expectedInOrder = {
        QStringLiteral("120001 - Banco {\\field}"),
        QStringLiteral("01-07-2023 a 31-07-2023"),
        QStringLiteral("Nota <<ldata>> {\\object}"),
        // The opening balance, then the lines; a reference of blanks adds nothing.
        QStringLiteral("S.A."), QStringLiteral("- - -"), QStringLiteral("Saldo Anterior"), QStringLiteral("100,00"),
        QStringLiteral("15-07-2023"), QStringLiteral("Juros <<saldo>>"), QStringLiteral("1.234,50"),
        QStringLiteral("1.334,50"),
        QStringLiteral("20-07-2023"), QStringLiteral("Comissão - FT 7"), QStringLiteral("40,00"),
        QStringLiteral("1.294,50"),
        QStringLiteral("21-07-2023"), QStringLiteral("Taxa"), QStringLiteral("1.293,50"),
        // Totals: from 1 January of the start's year, as the card shows them.
        QStringLiteral("1.334,50"), QStringLiteral("41,00"), QStringLiteral("1.293,50"),
    };
    qsizetype at = 0;
    for (const QString& piece : expectedInOrder) {
        const qsizetype found = text.indexOf(piece, at);
        ASSERT_GE(found, 0) << piece.toStdString() << " after " << at << " in\n" << text.toStdString();
        at = found + piece.size();
    }
    EXPECT_EQ(text.count(QStringLiteral("Diário Geral")), 3);
}

// Small templates: a row block is the text from the "\row" before the locator to the next
// one; locators and placeholders in any case; without a row block, or with no rows, the
// row placeholders are blanks and nothing is repeated.
TEST_P(ReportTest, RowBlocksOfSmallTemplates) {
    const struct {
        const char* name;
        QByteArray rtf;
        bool emptyList;
        QByteArray expected;
    } cases[] = {
        {"rows repeated, any case", "{H<<SUMSALDO>>\\row R<<LData>>|<<No>>|<<SALDO>>|<<iva_tx>>\\row T}", false,
         "{H1.293,50\\row RS.A.|- - -|100,00| \\row R15-07-2023|D1|1.334,50| \\row R20-07-2023|D1|1.294,50| "
         "\\row R21-07-2023|D1|1.293,50| \\row T}\r\n"},
        // "<<no>>" leads over "<<ldescrit>>" wherever they stand; only the row block is filled.
        {"locator preference", "{\\row <<ldescrit>>\\row X\\row <<no>>\\row}", false,
         "{\\row <<ldescrit>>\\row X\\row - - -\\row D1\\row D1\\row D1\\row}\r\n"},
        {"values escaped", "{\\row <<ldescrit>>\\row}", false,
         "{\\row Saldo Anterior\\row Juros \\'3c\\'3csaldo>>\\row Comiss\\'e3o - FT 7\\row Taxa\\row}\r\n"},
        {"no locator", "{<<debito>>|<<credito>>|<<iva_base>>\\row}", false, "{ | | \\row}\r\n"},
        {"no row mark before the locator", "{<<ldata>>\\row}", false, "{ \\row}\r\n"},
        {"no row mark after the locator", "{\\row <<ldata>>}", false, "{\\row  }\r\n"},
        {"an empty list", "{\\row <<ldata>>|<<diario>>\\row}", true, "{\\row  | \\row}\r\n"},
    };
    frmMain* c = card();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        writeTemplate(k.rtf);
        if (k.emptyList) c->ListView1->clear();
        QString out;
        EXPECT_EQ(c->DoReport(out), outputPath());
        EXPECT_EQ(read(outputPath()), k.expected);
    }
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

// "&Imprimir Extracto" hands the written statement to the desktop, and only then.
TEST_P(ReportTest, PrintingOpensOnlyAWrittenStatement) {
    frmMain* c = card();
    c->Toolbar1_ButtonClick(QStringLiteral("imprimir"));
    ASSERT_EQ(shell::Recorded().size(), 1);
    EXPECT_EQ(shell::Recorded()[0].target, outputPath());
    // No program opened it: the user is told where it was written.
    EXPECT_TRUE(ui::script::shown().isEmpty());
    shell::StartRecording(shell::Outcome::NotOpened);
    c->Toolbar1_ButtonClick(QStringLiteral("imprimir"));
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QString::fromUtf8("O ficheiro Extrato.doc foi gravado na pasta %1, mas nenhum programa o abriu.")
                  .arg(QFileInfo(outputPath()).absolutePath()));

    shell::StartRecording();
    QFile::remove(templatePath());
    c->Toolbar1_ButtonClick(QStringLiteral("imprimir"));
    EXPECT_TRUE(shell::Recorded().isEmpty());
    EXPECT_EQ(reportlog::reports(), QStringList({"Brevo Software|Varnel|frmMain|DoReport|Ficheiro não encontrado"}));
}

// Each way of writing nothing: its message or report, the result "False", the old file
// and the template kept, nothing opened.
TEST_P(ReportTest, FailuresWriteNothing) {
    const QString settingMessage =
        QString::fromUtf8("Erro nas definições do Registry, não está definida a string de Templates.");
    enum Setup { MissingSetting, EmptySetting, MissingTemplate, OpenOutput, OverTheTemplate };
    const struct {
        const char* name;
        Setup setup;
        QStringList boxes;
        QStringList reports;
    } cases[] = {
        {"missing setting", MissingSetting, {"ZUR - VuvUdedez|" + settingMessage}, {}},
        {"empty setting", EmptySetting, {"ZUR - VuvUdedez|" + settingMessage}, {}},
        {"missing template", MissingTemplate, {}, {"Brevo Software|Varnel|frmMain|DoReport|Ficheiro não encontrado"}},
        {"output open in the word processor", OpenOutput,
         {QString::fromUtf8("Impressões|Tem uma impressão aberta. Feche esse ficheiro antes de iniciar uma nova "
                            "impressão.")},
         {}},
        {"output over the template", OverTheTemplate, {}, {"*"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QFile::copy(testenv::sourceDir() + QStringLiteral("/templates/Extrato.doc"), templatePath());
        const QByteArray shipped = read(templatePath());
        setTemplates(templatesFolder());
        frmMain* c = card();
        QFile old(outputPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("velho");
        old.close();
        QString out;
        const QString lock = programFolder() + QStringLiteral("/.~lock.Extrato.doc#");
        switch (k.setup) {
        case MissingSetting:
            // Nothing in the shadow file; the registry has no such value (or, on a later
            // run in this process, an empty one, which reads the same).
            sm::DefinirValorString(sm::SettingsKey(QStringLiteral("Contabilidade")), QStringLiteral("Templates"),
                                   QString());
            break;
        case EmptySetting:
            reg::createKey(reg::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Quendra\\Contabilidade"));
            sm::DefinirValorString(sm::SettingsKey(QStringLiteral("Contabilidade")), QStringLiteral("Templates"),
                                   QString(), true);
            sm::DefinirValorString(sm::SettingsKey(QStringLiteral("Contabilidade")), QStringLiteral("Templates"),
                                   QString());
            break;
        case MissingTemplate: QFile::remove(templatePath()); break;
        case OpenOutput: {
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            break;
        }
        case OverTheTemplate: out = templatesFolder() + QStringLiteral("/../Templates/Extrato.doc"); break;
        }
        ui::script::clear();
        reportlog::clear();
        EXPECT_EQ(c->DoReport(out), QStringLiteral("False"));
        EXPECT_EQ(boxes(), k.boxes);
        if (k.reports == QStringList{"*"}) EXPECT_EQ(reportlog::reports().size(), 1);
        else EXPECT_EQ(reportlog::reports(), k.reports);
        EXPECT_EQ(read(outputPath()), QByteArray("velho"));
        if (k.setup != MissingTemplate) EXPECT_EQ(read(templatePath()), shipped);
        EXPECT_TRUE(shell::Recorded().isEmpty());
        QFile::remove(lock);
        delete c;
    }
}

INSTANTIATE_ENGINES(ReportTest);

}  // namespace
