#pragma once
// What the layout editor's tests share. The same tests run once for each build (one
// test program a build); `expected()` is the build's row of the table below, written
// out here rather than read from the build's parameters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modSession.h"
#include "layouts/frmItem.h"
#include "layouts/frmMain.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/TestDatabase.h"

namespace layoutfix {

using LAYOUTS_NS::frmItem;
using LAYOUTS_NS::frmMain;

struct Expected {
    QString library;
    QString caption;
    QString header;
    QString tree1;
    QString tree2;
    int type1;
    int type2;
    QString prefix1;  // root lines of type1 begin with it
    QString prefix2;
    QString rootSegment;
    QString message5;
    bool upper;  // the sub-code is upper-cased
    // Pictures of a root line without and with a formula, assignable.
    int rootPlain;
    int rootFormula;
    int rootAssignable;
};

inline const Expected& expected() {
    static const Expected builds[] = {
        {"Balanco", "Balanço (Estrutura Contabilística)", "Balanço", "Activo", "Passivo + Capital Próprio", 1, 2,
         "A", "P", "1", "Tem de indicar apenas 1 algarismo numérico, ex: '1'", false, 1, 5, 1},
        {"Lumet", "Demonstração de Resultados (Estrutura Contabilística)", "Demonstração de Resultados",
         "Custos e Perdas", "Proveitos e Ganhos - Resultados", 3, 4, "C", "G", "A",
         "Tem de indicar apenas 1 algarismo ou letra, ex: 'A'", true, 2, 4, 3},
    };
    return builds[QLatin1String(LAYOUTS_NS::Build.library) == QLatin1String("Balanco") ? 0 : 1];
}

// A code of the first tree: the build's prefix and the rest ("1", "101", ...).
inline QString code1(const QString& rest) { return expected().prefix1 + rest; }
inline QString code2(const QString& rest) { return expected().prefix2 + rest; }

// Message boxes shown since the last clear, as "title|text".
inline QStringList boxes() {
    QStringList out;
    for (const ui::Shown& s : ui::script::shown()) out << s.title + QLatin1Char('|') + s.text;
    return out;
}

// Visible top-level windows with this object name.
inline QList<QWidget*> windows(const QString& name) {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) out << w;
    return out;
}

// Lets deleteLater() and queued work run.
inline void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class LayoutTest : public testdb::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db = &testdb::shared(GetParam());
        sm::ModuleSession& m = sm::Module();
        m.SqlServer.close();
        m.SqlServer.open(db->program);
        m.LoggedIn = true;
        exec("DELETE FROM tbZUR_Balanco_Lumet");
        exec("DELETE FROM tbZUR_Contas");
        ui::script::clear();
        reportlog::clear();
    }
    void TearDown() override {
        // A layout window deletes the line editor it never showed: hold them all by guards.
        QList<QPointer<QWidget>> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMain") || w->objectName() == QLatin1String("frmItem")) open << w;
        for (const QPointer<QWidget>& w : open) delete w.data();
        settle();
        sm::Module().SqlServer.close();
    }

    void exec(const QString& sql) { sm::Module().SqlServer.execute(sql); }
    void exec(const char* sql) { exec(QString::fromUtf8(sql)); }

    // A layout line; a null text or formula is given as an invalid QVariant. Returns
    // its ref_id.
    int line(const QVariant& code, const QVariant& descrit, int tipo, const QVariant& atribuicao = 0,
             const QVariant& formula = QVariant()) {
        const auto lit = [](const QVariant& v) {
            return v.isValid() ? QStringLiteral("'") + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
                                     QStringLiteral("'")
                               : QStringLiteral("null");
        };
        exec(QStringLiteral("INSERT INTO tbZUR_Balanco_Lumet (codigo, descrit, tipo_id, atribuicao, formula) "
                            "VALUES (%1, %2, %3, %4, %5)")
                 .arg(lit(code), lit(descrit), QString::number(tipo),
                      atribuicao.isValid() ? atribuicao.toString() : QStringLiteral("null"), lit(formula)));
        return id(code.toString());
    }
    int id(const QString& code) {
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT ref_id FROM tbZUR_Balanco_Lumet WHERE codigo = '%1'").arg(code));
        return rs.eof() ? 0 : rs.value(0).toInt();
    }
    // An account of the chart pointing at layout lines.
    void account(const QString& code, const QVariant& activo, const QVariant& passivo) {
        const auto lit = [](const QVariant& v) {
            return v.isValid() ? QStringLiteral("'%1'").arg(v.toString()) : QStringLiteral("null");
        };
        exec(QStringLiteral("INSERT INTO tbZUR_Contas (codigo, descrit, atribuicao, conta_activo, conta_passivo) "
                            "VALUES ('%1', 'Conta', 1, %2, %3)")
                 .arg(code, lit(activo), lit(passivo)));
    }
    // Rows of a query, each as its fields joined by "|" (Null as "null").
    QStringList rows(const QString& sql) {
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(sql);
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList f;
            for (int i = 0; i < rs.fieldCount(); ++i)
                f << (rs.value(i).isValid() ? rs.value(i).toString() : QStringLiteral("null"));
            out << f.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList lines() {
        return rows(QStringLiteral("SELECT codigo, descrit, tipo_id, atribuicao, formula FROM tbZUR_Balanco_Lumet "
                                   "ORDER BY codigo"));
    }

    // A loaded layout window with both trees filled.
    frmMain* openWindow() {
        auto* w = new frmMain;
        w->Form_Load();
        w->show();
        w->Timer1_Timer();  // the first fill, at once
        return w;
    }
    // A line editor opened on a line by the window's "&Abrir conta", as the command does.
    frmItem* openItem(frmMain* w, int refId) {
        auto* f = new frmItem;
        f->MainForm = w;
        f->Ref_ID = refId;
        f->show();
        return f;
    }
    // A line editor prepared for a new line, as "&Criar nova conta" does.
    QPointer<frmItem> newItem(frmMain* w, int parent, int tipo) {
        QPointer<frmItem> f = new frmItem;
        f->MainForm = w;
        f->DoInsert(parent, tipo);
        settle();
        return f;
    }

    // The node of a key in a tree of the window, or nullptr.
    static QTreeWidgetItem* node(frmMain* w, int tree, const QString& code) {
        return w->Tree(tree)->node(QStringLiteral("#") + code);
    }

    testdb::TestDatabase* db = nullptr;
};

// Runs `inMenu` once the popup menu of the window is open (it is modal), then closes
// the menu unless `inMenu` triggered one of its items.
inline void whenMenuOpens(std::function<void(QMenu*)> inMenu) {
    QTimer::singleShot(0, [inMenu] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        inMenu(menu);
        if (menu->isVisible()) menu->close();
    });
}

}  // namespace layoutfix
