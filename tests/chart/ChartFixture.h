#pragma once
// What the chart's tests share: the library's session logged in on a fresh ledger of the
// engine with the chart's tables emptied, rows written straight into it, a manual clock
// for the windows' timers, scripted boxes and the error log.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTreeWidgetItem>

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modSession.h"
#include "chart/frmItem.h"
#include "chart/frmMain.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Timer.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/TestDatabase.h"

// Texts in failure messages as texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace chartfix {

inline QString lit(const QVariant& v) { return sm::SqlField(v, sm::SqlText); }
inline QString num(const QVariant& v) { return sm::SqlField(v, sm::SqlNumber); }
// A code literal: Null stays null, the empty code is written as such.
inline QString codeLit(const QVariant& v) {
    return v.isValid() && !v.isNull() && v.toString().isEmpty() ? QStringLiteral("''") : lit(v);
}

class ChartTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        testdb::EngineTest::SetUp();
        if (!engineAvailable()) return;
        auto& s = sm::Module();
        if (s.SqlServer.isOpen()) s.SqlServer.close();
        s.SqlServer.open(testdb::shared(GetParam()).program);
        s.LoggedIn = true;
        s.SessionUser = QStringLiteral("ana");
        s.SessionPassword = QStringLiteral("#sEnHa#");
        for (const char* t : {"tbZUR_Contas", "tbZUR_VuvUdedez", "tbZUR_Balanco_Lumet", "tbZUR_Vazideviriv_Details"})
            db().execute(QStringLiteral("DELETE FROM ") + QLatin1String(t));
        ui::script::clear();
        reportlog::clear();
    }
    void TearDown() override {
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->parentWidget()) windows << w;
        for (const QPointer<QWidget>& w : windows) delete w.data();
        sm::Module().SqlServer.close();
    }

    static ado::Connection& db() { return sm::Module().SqlServer; }

    // An account; returns its conta_id.
    static int account(const QVariant& code, const QVariant& descrit, const QVariant& atribuicao = 0,
                       const QVariant& activo = {}, const QVariant& passivo = {}, const QVariant& apuramento = {}) {
        db().execute("INSERT INTO tbZUR_Contas (codigo, descrit, atribuicao, conta_activo, conta_passivo, apuramento, "
                     "tipo_id) VALUES (" + codeLit(code) + ", " + lit(descrit) + ", " + num(atribuicao) + ", " + lit(activo) +
                     ", " + lit(passivo) + ", " + lit(apuramento) + ", 0)");
        return db().lastIdentity().toInt();
    }
    static void subAccounts(int conta, int n) {
        for (int i = 1; i <= n; ++i)
            db().execute(QStringLiteral("INSERT INTO tbZUR_VuvUdedez (conta_id, subcodigo, system, descrit) "
                                        "VALUES (%1, '%2', 0, 'Subconta')")
                             .arg(conta)
                             .arg(i, 4, 10, QLatin1Char('0')));
    }
    static void journalLine(int conta) {
        db().execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, "
                                    "debito, credito) VALUES (1, %1, 1, 10, 0)")
                         .arg(conta));
    }
    // A statement layout line; returns its ref_id.
    static int line(const QVariant& code, const QVariant& descrit, int tipo, const QVariant& atribuicao,
                    const QVariant& formula = {}) {
        db().execute("INSERT INTO tbZUR_Balanco_Lumet (codigo, descrit, tipo_id, atribuicao, formula) VALUES (" +
                     lit(code) + ", " + lit(descrit) + ", " + QString::number(tipo) + ", " + num(atribuicao) + ", " +
                     lit(formula) + ")");
        return db().lastIdentity().toInt();
    }
    // One column of one account, as stored.
    static QVariant stored(int conta, const char* column) {
        ado::Recordset rs = db().openRecordset(QStringLiteral("SELECT %1 FROM tbZUR_Contas WHERE conta_id = %2")
                                                   .arg(QLatin1String(column))
                                                   .arg(conta));
        return rs.eof() ? QVariant(QStringLiteral("(gone)")) : rs.value(0);
    }
    static int idOf(const QString& code) {
        ado::Recordset rs = db().openRecordset("SELECT conta_id FROM tbZUR_Contas WHERE codigo = " + lit(code));
        return rs.eof() ? 0 : rs.value(0).toInt();
    }

    // The browser, loaded and filled as on its first timer tick.
    chart::frmMain* openBrowser() {
        auto* w = new chart::frmMain;
        w->Show();
        clock.advance(1);
        return w;
    }

    // Message boxes shown since the last clear, as "title|text".
    static QStringList boxes() {
        QStringList out;
        for (const ui::Shown& s : ui::script::shown()) out << s.title + QLatin1Char('|') + s.text;
        return out;
    }

    ui::ManualClock clock;
};

inline QTreeWidgetItem* node(chart::frmMain* w, const QString& code) { return w->TreeView1->node("#" + code); }

// The tree's nodes in the order added, as "key<parent key" (roots without "<").
inline QStringList shape(sm::KeyedTree* t) {
    QStringList out;
    for (int i = 1; i <= t->count(); ++i) {
        QTreeWidgetItem* n = t->nodeAt(i);
        out << sm::KeyedTree::key(n) + (n->parent() ? "<" + sm::KeyedTree::key(n->parent()) : QString());
    }
    return out;
}

}  // namespace chartfix
