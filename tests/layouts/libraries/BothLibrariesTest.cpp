// Both builds of the layout editor as the program loads them: two libraries in one
// process, each with its own login, connection and window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTreeWidget>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "platform/com/Com.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/TestDatabase.h"

namespace {

// Looks for a visible top-level window by its exact caption, among those named frmMain. Both
// libraries' windows carry that same name, so only the caption tells them apart. It returns null
// when no such window is shown, which the test uses to prove that a window did not open or has
// closed.
QWidget* windowTitled(const QString& caption) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMain") && w->isVisible() && w->windowTitle() == caption) return w;
    return nullptr;
}

// Codes in a window's tree, depth first.
QStringList codes(QWidget* window, const char* tree) {
    QStringList out;
    auto* t = window->findChild<QTreeWidget*>(QLatin1String(tree));
    // Keeps only the text of column 0 before its first space, so an item whose text starts with
    // its code and a space yields just the code. A tree with no items gives an empty list.
    for (QTreeWidgetItemIterator it(t); *it; ++it) out << (*it)->text(0).section(QLatin1Char(' '), 0, 0);
    return out;
}

TEST(BothLibrariesTest, EachBuildLogsInAndShowsItsOwnWindow) {
    testdb::TestDatabase& db = testdb::shared(testdb::Engine::Embedded);
    // The test's own connection writes the lines.
    sm::Module().SqlServer.open(db.program);
    ado::Connection& c = sm::Module().SqlServer;
    // The table is emptied first so the trees show only these five rows. Per the checks below,
    // types 1 and 2 belong on the balance window's two trees and types 3 and 4 on the other
    // library's.
    c.execute(QStringLiteral("DELETE FROM tbZUR_Balanco_Lumet"));
    c.execute(QStringLiteral("INSERT INTO tbZUR_Balanco_Lumet (codigo, descrit, tipo_id, atribuicao) VALUES "
                             "('A1', 'Activo', 1, 0), ('A101', 'Caixa', 1, 1), ('P1', 'Capital', 2, 0), "
                             "('CA', 'Gastos', 3, 0), ('GA', 'Rendimentos', 4, 0)"));
    // Stores the program's connection values under the key for "ZUR", the same registry server
    // both objects are given below. The password is stored encrypted, and each write must succeed.
    const QString key = sm::SettingsKey(QStringLiteral("ZUR"));
    const QStringList names{"dtSecurityInfo", "dtUser", "dtPassword", "dtInitialCatalog", "dtDataSource"};
    const QStringList values{db.program.securityInfo, db.program.user, sm::EncriptSerial(db.program.password),
                             db.program.initialCatalog, db.program.dataSource};
    for (int i = 0; i < names.size(); ++i) ASSERT_TRUE(sm::DefinirValorString(key, names[i], values[i]));
    // Emptied here so that the final check counts only reports raised while the two libraries log
    // in, show and fill.
    reportlog::clear();

    // One class is created by its identifier and the other by its name, so both lookups are used.
    com::Object balanco = com::createObject(QStringLiteral("{D79A5FBB-6448-4D4F-A9BA-5B15C814E600}"));
    com::Object lumet = com::createObject(QStringLiteral("ZUR_Lumet.General"));
    ASSERT_TRUE(balanco && lumet);
    for (QObject* o : {balanco.get(), lumet.get()}) com::setProperty(o, QStringLiteral("RegistryServer"), "ZUR");

    const QVariantList credentials{db.user.user, sm::EncriptSerial(db.user.password)};
    // Only the first library logs in at this point.
    ASSERT_TRUE(com::call(balanco.get(), QStringLiteral("Login"), credentials).toBool());
    // The other library is still logged out: its Show opens nothing.
    com::call(lumet.get(), QStringLiteral("Show"));
    com::call(balanco.get(), QStringLiteral("Show"));
    const QString balancoCaption = QStringLiteral("Balanço (Estrutura Contabilística)");
    const QString lumetCaption = QStringLiteral("Demonstração de Resultados (Estrutura Contabilística)");
    EXPECT_EQ(windowTitled(lumetCaption), nullptr);
    QWidget* b = windowTitled(balancoCaption);
    ASSERT_NE(b, nullptr);

    ASSERT_TRUE(com::call(lumet.get(), QStringLiteral("Login"), credentials).toBool());
    com::call(lumet.get(), QStringLiteral("Show"));
    QWidget* l = windowTitled(lumetCaption);
    ASSERT_NE(l, nullptr);
    EXPECT_NE(b, l);

    // QTRY_COMPARE retries until its timeout, because the trees may fill after Show has returned.
    QTRY_COMPARE(codes(b, "TreeView1"), (QStringList{"A1", "A101"}));
    EXPECT_EQ(codes(b, "TreeView2"), QStringList{"P1"});
    QTRY_COMPARE(codes(l, "TreeView1"), QStringList{"CA"});
    EXPECT_EQ(codes(l, "TreeView2"), QStringList{"GA"});
    EXPECT_EQ(b->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Activo"));
    // This label text is not among the inserted rows, unlike "Activo" in the other window, which
    // is the description of row A1.
    EXPECT_EQ(l->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Custos e Perdas"));
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();

    // Only this object is released; the other library's window must stay open, which shows each
    // window belongs to its own object.
    balanco.reset();  // releasing the class closes its window
    QTRY_VERIFY(windowTitled(balancoCaption) == nullptr);
    EXPECT_NE(windowTitled(lumetCaption), nullptr);
}

}  // namespace
