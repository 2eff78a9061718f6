#pragma once
// What the journal-entry tests share: this test program's module logged in on a fresh
// ledger (both engines), a few journals, accounts and sub-accounts, entries and lines
// written straight into the tables, and a line editor that records what it is asked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QTreeWidget>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modLogin.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "journal/entries/LineEditor.h"
#include "journal/entries/frmMain.h"
#include "platform/ado/Connection.h"
#include "platform/com/Com.h"
#include "platform/paths/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/BusyPointer.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/RecordingCaller.h"
#include "tests/support/TestDatabase.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace entries {

// Every call a recording editor received: "DoInsert 12", "DoOpen 5", "DoRemove 5".
inline QStringList& editorCalls() {
    static QStringList calls;
    return calls;
}

// The line editor of these tests: it records its one call; a new line shows the
// editor, a removal answers as told (and deletes the line when it says yes).
class RecordingEditor : public journal::LineEditor {
public:
    static bool& removeAnswer() {
        static bool answer = true;
        return answer;
    }
    void DoInsert(int& Lancamento_ID) override {
        editorCalls() << QStringLiteral("DoInsert %1").arg(Lancamento_ID);
        show();
    }
    void DoOpen(int& Diario_ID) override {
        editorCalls() << QStringLiteral("DoOpen %1").arg(Diario_ID);
        show();
    }
    bool DoRemove(int& p_ID) override {
        editorCalls() << QStringLiteral("DoRemove %1").arg(p_ID);
        if (!removeAnswer()) return false;
        sm::Module().SqlServer.execute(QStringLiteral("DELETE FROM tbZUR_Vazideviriv_Details WHERE diario_id = %1").arg(p_ID));
        close();
        return true;
    }
};

using testsupport::RecordingCaller;

struct Line {
    int diario_id;
    QVariant reg_no;
};

class EntriesTest : public testdb::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:  // the tables of cases use them too

    ado::Connection& cn() { return sm::Module().SqlServer; }
    QString user() const { return db->user.user; }

    // Rows written straight into the tables; ids returned.
    int insertEntry(const QString& createdBy = QString(), const QString& data = QStringLiteral("2024-03-15 00:00:00"),
                    const QVariant& journal = 1, int finalizado = 0, int sistema = 0);
    int insertLine(int lancamentoId, const QString& debito, const QString& credito, int subConta = 1,
                   const QVariant& regNo = QVariant());
    // A balanced entry of `pairs` debit and credit lines of 10 and 10.
    int balancedEntry(int pairs, const QString& createdBy = QString());
    void setCounter(const QString& name, const QVariant& value);
    QVariant counter(const QString& name);
    QVariant scalar(const QString& sql);
    QList<Line> lines(int lancamentoId);

    // A window opened on an entry, as the classes open it.
    journal::frmMain* open(int lancamentoId, int diarioId = 0);
    journal::frmMain* newEntry();

    // Boxes shown since the last call: "title|text".
    static QStringList boxes();

    testdb::TestDatabase* db = nullptr;
    QList<QPointer<journal::frmMain>> windows;
    journal::LineEditorFactory previousFactory;
};

std::string engineName(const ::testing::TestParamInfo<testdb::Engine>& info);

}  // namespace entries
