/*
 * Keeps the user and password given to Login and shows a documents window holding an empty list.
 * The window is built on the first AbrirDefault, reused by later calls while it exists, and
 * deleted with the object.
 */
#include "suite/BrevoDocumentos.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace suite {

BrevoDocumentos::~BrevoDocumentos() { delete window_.data(); }

bool BrevoDocumentos::Login(const QString& User, const QString& Password) {
    // An empty user answers false and keeps the earlier user and password.
    if (User.isEmpty()) return false;
    user_ = User;
    password_ = Password;
    return true;
}

void BrevoDocumentos::AbrirDefault() {
    if (!window_) {
        auto* w = new QWidget();
        w->setObjectName(QStringLiteral("frmDocumentos"));
        w->setWindowTitle(QStringLiteral("Documentos"));
        auto* layout = new QVBoxLayout(w);
        auto* list = new QListWidget(w);
        list->setObjectName(QStringLiteral("ListView1"));
        layout->addWidget(list);
        window_ = w;
    }
    window_->show();
    window_->raise();
}

}  // namespace suite
