/*
 * Shows a notice as a frameless, always-on-top window near the lower right of the primary screen.
 * Releasing the left button over it closes it and calls RetornoBrevoNotify on the caller with the
 * stored return code and procedure code. Only one notice is kept: each Notificar closes the
 * previous window, and the destructor closes the current one. Closing deletes the window, which
 * nulls the guarded pointers.
 */
#include "suite/BrevoNotify.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/com/Com.h"

namespace suite {

BrevoNotifyWindow::BrevoNotifyWindow(const QString& title, const QString& text)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmBrevoNotify"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(title, this);
    caption->setObjectName(QStringLiteral("lblTitulo"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto* body = new QLabel(text, this);
    body->setObjectName(QStringLiteral("lblTexto"));
    body->setWordWrap(true);
    layout->addWidget(caption);
    layout->addWidget(body);
    // The width is fixed before adjustSize, so the wrapped text decides the height and the size is
    // final before the move.
    setFixedWidth(320);
    adjustSize();
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        // The window sits 12 pixels in from the right and bottom edges of the available area,
        // which leaves out the taskbar.
        move(area.right() - width() - 12, area.bottom() - height() - 12);
    }
}

void BrevoNotifyWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) emit clicked();
}

BrevoNotify::~BrevoNotify() {
    if (window_) window_->close();
}

void BrevoNotify::Notificar(int Retorno, const QString& Titulo, const QString& Texto,
                            QObject* Caller, const QString& ProcedureCode, bool) {
    if (window_) window_->close();
    window_ = new BrevoNotifyWindow(Titulo, Texto);
    // Guarded copies let the click skip the call when the caller or the window is already gone.
    QPointer<QObject> caller(Caller);
    QPointer<BrevoNotifyWindow> w(window_);
    connect(window_, &BrevoNotifyWindow::clicked, this, [caller, w, Retorno, ProcedureCode] {
        if (w) w->close();
        if (caller) com::callBack(caller, QStringLiteral("RetornoBrevoNotify"), {Retorno, ProcedureCode});
    });
    window_->show();
}

}  // namespace suite
