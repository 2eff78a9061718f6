#pragma once
// The suite's search component ("Brevo_Search.General") as a case of a window that uses it
// sees it: the component from its own library, the settings through which it reaches the
// database, and its pick window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLibrary>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "platform/ado/Connection.h"
#include "platform/ado/LostLinkLatch.h"
#include "platform/com/Com.h"
#include "platform/ui/Boxes.h"
#include "tests/support/LinkRelay.h"

namespace testsupport {

// The component from the library the class table names, as the program creates it, for
// a test program that registers a stand-in for it in other cases: its factory registered
// in the stand-in's place (until a case registers a stand-in again).
inline void useTheSearchComponent() {
    using Create = QObject* (*)(const char*);
    static const Create create = [] {
        QLibrary library(com::classServer(QStringLiteral("Brevo_Search.General")));  // stays loaded
        return library.load() ? reinterpret_cast<Create>(library.resolve("ComCreateObject")) : nullptr;
    }();
    ASSERT_NE(create, nullptr) << "no search component's library in the class table";
    com::registerClass(QStringLiteral("Brevo_Search.General"), QStringLiteral("{0EF40DCD-A326-4089-BD73-DA59703AA12F}"),
                       [] { return create("Brevo_Search.General"); });
}

// Shared\PEQ naming the settings branch `branch`, whose five values reach `program`, as
// the main program's login writes them.
inline void searchReaches(const ado::ConnectionValues& program, const QString& branch = QStringLiteral("Pesquisas")) {
    ASSERT_TRUE(sm::DefinirValorString(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\PEQ"),
                                       QStringLiteral("DataServer"), branch));
    const QString key = sm::SettingsKey(branch);
    ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtDataSource"), program.dataSource));
    ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtInitialCatalog"), program.initialCatalog));
    ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtSecurityInfo"), QStringLiteral("False")));
    ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtUser"), program.user));
    ASSERT_TRUE(sm::DefinirValorString(key, QStringLiteral("dtPassword"), sm::EncriptSerial(program.password)));
}

// The one box a search tells when it could not open its connection.
inline QString notReadBox() {
    return QStringLiteral("A leitura não foi feita: a ligação à base de dados perdeu-se. Nada foi alterado. Pode "
                          "pedi-la de novo.");
}

// A case's search settings: reaching `program`, or, with the server `away`, the address
// where nothing listens; no loss told before the case.
inline void searchCase(ado::ConnectionValues program, const lostlinks::ServerAway* away) {
    ado::forgetLostLinkTold();
    if (away) program.dataSource = away->dataSource();
    searchReaches(program);
}

// The texts of the boxes shown since the record was last cleared.
inline QStringList boxTexts() {
    QStringList texts;
    for (const ui::Shown& b : ui::script::shown()) texts << b.text;
    return texts;
}

// The pick window of the call that comes next, if one shows: `offered` gets its rows'
// keys ("#12"), and row `row` is chosen, or none when the list is shorter (given up). A
// look queued now: it runs once the window's loop waits, or, when no window came, at the
// next events let run, which the case lets run before `offered` goes.
inline void pickFromNext(QStringList& offered, int row) {
    QTimer::singleShot(0, [&offered, row] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        auto* l = d->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
        for (int i = 0; i < l->topLevelItemCount(); ++i) offered << l->topLevelItem(i)->data(0, Qt::UserRole).toString();
        if (row >= l->topLevelItemCount()) return d->reject();
        l->setCurrentItem(l->topLevelItem(row));
        d->accept();
    });
}

}  // namespace testsupport
