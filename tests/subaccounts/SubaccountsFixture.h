#pragma once
// What the sub-account tests share: the library's session logged in on a fresh ledger of
// the engine with the ledger's tables emptied, rows written straight into them, a manual
// clock for the windows' timers, scripted boxes, the error log, and a journal-entry class
// that records what it is asked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modSession.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Timer.h"
#include "subaccounts/frmFindConta.h"
#include "subaccounts/frmMain.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/RecordingCaller.h"
#include "tests/support/TestDatabase.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace subfix {

using testsupport::RecordingCaller;

// Every call the journal-entry class of these tests received: "Login ana #sEnHa#",
// "Registo <lancamento_id of the row> <PKey>".
QStringList& entryCalls();

class SubaccountsTest : public testdb::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    static ado::Connection& db() { return sm::Module().SqlServer; }
    static QVariant scalar(const QString& sql);

    // Rows written straight into the tables; ids returned.
    static int account(const QString& code, const QString& descrit, int atribuicao = 1);
    static int subAccount(int conta, const QString& code, const QString& descrit = QStringLiteral("Subconta"),
                          int system = 0);
    // An entry of journal 1 ("Diário Geral") or 2 ("Abertura").
    static int entry(const QString& date, int journal = 1, int finalizado = 1);
    struct Line {
        int entry;
        int subConta;
        QString date;
        QString debito = QStringLiteral("null");
        QString credito = QStringLiteral("null");
        QString regNo = QStringLiteral("null");
        QString descrit = QStringLiteral("Linha");
        QString ref = QStringLiteral("null");
        int conciliado = 0;
    };
    static int line(const Line& l);

    // A card opened on a sub-account, as the class opens it.
    subaccounts::frmMain* open(int subContaId);
    // The card's period, both dates validated as leaving the fields does.
    static void setPeriod(subaccounts::frmMain* card, const QDate& start, const QDate& end);

    // Answers the modal account picker once it shows: `code` chosen ("" cancels).
    static void pickAccount(const QString& code, int tries = 400);

    // Boxes shown since the last clear: "title|text".
    static QStringList boxes();
    static QTreeWidgetItem* row(subaccounts::frmMain* card, const QString& key);

    ui::ManualClock clock;
    QList<QPointer<QWidget>> windows;
};

// For the card's printed statement (Extrato.doc): a templates folder of the test's own
// holding the shipped template, a programs' folder where the statement is written, files
// handed to the desktop recorded; the programs' folder put back at the end.
class StatementFoldersTest : public SubaccountsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static QByteArray read(const QString& path);
    static void setTemplates(const QString& folder);
    QString templatesFolder() const { return folders.path() + QStringLiteral("/Templates"); }
    QString templatePath() const { return templatesFolder() + QStringLiteral("/Extrato.doc"); }
    QString programFolder() const { return folders.path() + QStringLiteral("/programa"); }
    QString outputPath() const { return programFolder() + QStringLiteral("/Extrato.doc"); }

    QTemporaryDir folders;
};

}  // namespace subfix
