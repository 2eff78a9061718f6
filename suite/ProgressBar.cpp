/*
 * ProgressBarGeneral drives one ProgressBarWindow at a time. Iniciar closes any window still open
 * and builds a new one. setvalor adds steps to that window's bar, and terminar closes it. The
 * window deletes itself when closed and the QPointer then reads null, so setvalor and terminar
 * after a close do nothing. The destructor closes any window still shown.
 */
#include "suite/ProgressBar.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace suite {

ProgressBarWindow::ProgressBarWindow(const QString& title, const QString& message, int maximum)
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmProgressBar"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("lblMensagem"));
    text->setWordWrap(true);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("ProgressBar1"));
    // A maximum of 0 or less becomes 1, so the range is never empty; Iniciar with 0 gives a bar
    // from 0 to 1.
    bar_->setRange(0, qMax(1, maximum));
    bar_->setValue(0);
    layout->addWidget(text);
    layout->addWidget(bar_);
    setFixedWidth(360);
    adjustSize();
    // The window is centred on the primary screen's free area; with no screen it keeps its default
    // place.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

ProgressBarGeneral::~ProgressBarGeneral() { terminar(); }

void ProgressBarGeneral::Iniciar(int& Maximo, const QString& Mensagem, const QString& Titulo) {
    // A second Iniciar replaces the first window rather than leaving both on screen.
    terminar();
    window_ = new ProgressBarWindow(Titulo, Mensagem, Maximo);
    window_->show();
    window_->repaint();
}

void ProgressBarGeneral::setvalor(int Valor) {
    if (!window_) return;
    QProgressBar* bar = window_->bar();
    // Steps add to the current value and are clamped to the range: at 8 of 10, setvalor(5) gives
    // 10 and setvalor(-20) gives 0.
    bar->setValue(qBound(bar->minimum(), bar->value() + Valor, bar->maximum()));
    // Callers do not let events run while they work: the bar is drawn at once.
    window_->repaint();
}

void ProgressBarGeneral::terminar() {
    if (window_) window_->close();
}

}  // namespace suite
