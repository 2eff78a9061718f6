/*
 * Checks the frmSQLServer window that reports a lost link to the SQL server: its title, fixed
 * size, window flags, label texts and buttons, and that every label and the connect button fit
 * whole inside the window. It also checks what each button does to TryAgain and to the window. The
 * connect test uses a QPointer to show that the hidden form stays alive until it is closed again.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "Shared_Modules/frmSQLServer.h"

namespace {

// Looks up a push button among the form's children by its object name; the tests use it for
// cmdLigar and cmdSair.
QPushButton* button(QWidget* w, const char* name) {
    return w->findChild<QPushButton*>(QString::fromLatin1(name));
}

// Delivers pending deferred deletions at once, so a form that queued its own deletion is destroyed
// now and a QPointer to it becomes null.
void processDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(frmSQLServer, ShowsTheConnectionProblem) {
    auto* form = new frmSQLServer;
    QPointer<frmSQLServer> alive(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ligação ao Servidor de Dados (SQL)"));
    EXPECT_EQ(form->size(), QSize(415, 138));  // 6225 x 2070 twips
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    QStringList texts;
    for (QLabel* l : form->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Problemas na ligação ao servidor de dados.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Possivelmente o servidor SQL está desligado ou inacessível.")));
    form->show();
    EXPECT_TRUE(button(form, "cmdLigar")->isVisible());
    EXPECT_EQ(button(form, "cmdLigar")->text(), QStringLiteral("&Ligar ao servidor SQL"));
    EXPECT_FALSE(button(form, "cmdSair")->isVisible());
    EXPECT_EQ(button(form, "cmdSair")->text(), QStringLiteral("&Sair"));
    EXPECT_FALSE(form->TryAgain);
    delete form;
}

// In its fixed size every line and the button show whole: none is squeezed below the
// size its text needs, and none reaches past the window's edge.
TEST(frmSQLServer, EveryTextFitsTheFixedWindow) {
    frmSQLServer form;
    form.show();
    QCoreApplication::processEvents();
    QList<QWidget*> shown;
    for (QLabel* l : form.findChildren<QLabel*>()) shown << l;
    shown << button(&form, "cmdLigar");
    for (QWidget* w : shown) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QLabel* label = qobject_cast<QLabel*>(w);
        // A word-wrapped label needs the height its text takes at its actual width; any other
        // widget needs the height of its size hint, and also its width.
        const int needed = label && label->wordWrap() ? label->heightForWidth(w->width())
                                                      : w->sizeHint().height();
        EXPECT_GE(w->height(), needed);
        if (!(label && label->wordWrap())) EXPECT_GE(w->width(), w->sizeHint().width());
        EXPECT_TRUE(form.rect().contains(w->geometry())) << w->geometry().bottom();
    }
    QStringList texts;
    for (QLabel* l : form.findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral(
        "Certifique-se de que o respectivo servidor está ligado, e depois tente forçar a ligação "
        "carregando em 'Ligar ao servidor SQL'.")));
}

TEST(frmSQLServer, ConnectAgainSetsTryAgainAndHides) {
    auto* form = new frmSQLServer;
    QPointer<frmSQLServer> alive(form);
    form->show();
    button(form, "cmdLigar")->click();
    EXPECT_TRUE(form->TryAgain);
    EXPECT_FALSE(button(form, "cmdLigar")->isEnabled());
    EXPECT_FALSE(form->isVisible());
    // Runs any queued deletion before checking alive, so the form surviving here shows that hiding
    // did not schedule its deletion.
    processDeletes();
    ASSERT_TRUE(alive);  // hidden, still there for its caller
    form->close();       // closed again once hidden: unloaded
    processDeletes();
    EXPECT_FALSE(alive);
}

TEST(frmSQLServer, LeaveClearsTryAgain) {
    auto* form = new frmSQLServer;
    form->show();
    // Sets TryAgain to true first, so the check below shows that cmdSair clears it rather than
    // leaving its starting value of false.
    form->TryAgain = true;
    button(form, "cmdSair")->click();
    EXPECT_FALSE(form->TryAgain);
    EXPECT_FALSE(form->isVisible());
    delete form;
}

}  // namespace
