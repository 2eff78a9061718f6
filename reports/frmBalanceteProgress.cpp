/*
 * Implements the progress window that a trial-balance build shows: it has no parent, stays on top
 * and deletes itself when closed. Its users call DataReceived, then Built, then CloseSoon. The
 * first two tick a box and run pending events so the ticks show during a long build, and the last
 * starts the timer whose handler closes the window.
 */
#include "reports/frmBalanceteProgress.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>

#include "platform/ui/Timer.h"
#include "platform/ui/Twips.h"

namespace mapas {

frmBalanceteProgress::frmBalanceteProgress(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmBalanceteProgress"));
    // Deleted on close, so the windows that create it hold it in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Documento em Progresso ..."));
    // Above the other windows while it lives.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    ui::SetTwipsSize(this, QSize(6120, 2430));
    setFixedSize(size());

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    Frame1->setAutoFillBackground(true);
    QPalette white = Frame1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Frame1->setPalette(white);
    ui::SetTwipsGeometry(Frame1, QRect(0, 0, 6120, 2430));

    auto check = [this](const char* name, const QString& caption, int top) {
        auto* c = new QCheckBox(caption, Frame1);
        c->setObjectName(QLatin1String(name));
        c->setAutoFillBackground(true);
        ui::SetTwipsGeometry(c, QRect(480, top, 5400, 330));
        return c;
    };
    Check1 = check("Check1", QStringLiteral("Dados recolhidos do servidor"), 600);
    Check2 = check("Check2", QString::fromUtf8("Construção de documento para impressão / visualização"), 1140);

    Timer1 = new ui::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(0);
    Timer1->setHandler([this] { Timer1_Timer(); });

    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void frmBalanceteProgress::Timer1_Timer() {
    // The interval goes back to 0, as it was before CloseSoon, before the window closes and
    // deletes itself.
    Timer1->setInterval(0);
    close();
}

void frmBalanceteProgress::DataReceived() {
    Check1->setChecked(true);
    repaint();
    // Pending events run here, so clicks and closes on other windows can arrive in the middle of a
    // build.
    QCoreApplication::processEvents();
}

void frmBalanceteProgress::Built() {
    Check2->setFocus();
    Check2->setChecked(true);
    repaint();
    QCoreApplication::processEvents();
}

void frmBalanceteProgress::CloseSoon() { Timer1->setInterval(1000); }

}  // namespace mapas
