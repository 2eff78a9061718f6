// The progress display stand-in: a window above the others, a bar that stops at its
// maximum, closed by terminar or with its object.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "platform/com/Com.h"

namespace {

// Returns the first visible top-level widget named frmProgressBar, or null when none is showing.
QWidget* progressWindow() {
    // Runs pending deleteLater deletions first, so a window already closed and queued for deletion
    // is not still counted among the top-level widgets.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmProgressBar") && w->isVisible()) return w;
    return nullptr;
}

TEST(ProgressBar, ShowsTitleMessageAndABarThatStopsAtItsMaximum) {
    com::Object progress = com::createObject(QStringLiteral("ProgressBar.General"));
    QVariantList args{3, QStringLiteral("Lendo os registos, aguarde alguns momentos . . ."),
                      QStringLiteral("Processamento")};
    // The arguments are the bar's maximum (3), the message and the window title.
    com::call(progress.get(), QStringLiteral("Iniciar"), args);
    EXPECT_EQ(args[0].toInt(), 3);  // handed back unchanged
    QWidget* w = progressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Processamento"));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lblMensagem"))->text(),
              QStringLiteral("Lendo os registos, aguarde alguns momentos . . ."));
    auto* bar = w->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->value(), 0);
    // Five steps of 1 against a maximum of 3: the bar ends at 3, not 5.
    for (int step : {1, 1, 1, 1, 1}) com::call(progress.get(), QStringLiteral("setvalor"), {step});
    EXPECT_EQ(bar->value(), 3);
    com::call(progress.get(), QStringLiteral("terminar"));
    EXPECT_EQ(progressWindow(), nullptr);
    // Nothing shown: the calls do nothing.
    EXPECT_NO_THROW(com::call(progress.get(), QStringLiteral("setvalor"), {1}));
    EXPECT_NO_THROW(com::call(progress.get(), QStringLiteral("terminar")));
}

TEST(ProgressBar, TheWindowGoesWithItsObject) {
    com::Object progress = com::createObject(QStringLiteral("ProgressBar.General"));
    QVariantList args{155, QStringLiteral("a"), QStringLiteral("b")};
    com::call(progress.get(), QStringLiteral("Iniciar"), args);
    ASSERT_NE(progressWindow(), nullptr);
    // Releasing the object alone closes its window, with no terminar call.
    progress.reset();
    EXPECT_EQ(progressWindow(), nullptr);
}

}  // namespace
