/*
 * Shows a fixed-size warning dialog when the data server cannot be reached, and records in
 * TryAgain whether the user asked to connect again. The constructor lays out an icon, three texts
 * and the buttons. showEvent centres the dialog on the primary screen each time it appears, and
 * changeEvent raises it whenever it becomes active. Both buttons end in close(). closeEvent turns
 * the first close into a hide, so the caller can still read TryAgain, and deletes the dialog only
 * when it is closed while already hidden.
 */
#include "Shared_Modules/frmSQLServer.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// Sizes are given in twips and divided by this to get pixels.
constexpr int kTwipsPerPixel = 15;
}

frmSQLServer::frmSQLServer(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmSQLServer"));
    setWindowTitle(QStringLiteral("Ligação ao Servidor de Dados (SQL)"));
    // 6225 x 2070 twips become 415 x 138 pixels by integer division; layouts cannot resize the
    // dialog beyond this.
    setFixedSize(6225 / kTwipsPerPixel, 2070 / kTwipsPerPixel);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(QStringLiteral("Problemas na ligação ao servidor de dados."), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* line1 = new QLabel(
        QStringLiteral("Possivelmente o servidor SQL está desligado ou inacessível."), this);
    line1->setObjectName(QStringLiteral("Label2"));
    line1->setWordWrap(true);
    auto* line2 = new QLabel(
        QStringLiteral("Certifique-se de que o respectivo servidor está ligado, e depois tente "
                       "forçar a ligação carregando em 'Ligar ao servidor SQL'."),
        this);
    line2->setObjectName(QStringLiteral("Label3"));
    line2->setWordWrap(true);

    cmdLigar_ = new QPushButton(QStringLiteral("&Ligar ao servidor SQL"), this);
    cmdLigar_->setObjectName(QStringLiteral("cmdLigar"));
    cmdSair_ = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair_->setObjectName(QStringLiteral("cmdSair"));
    // Starts hidden, so only the connect button is on screen; when shown, its click sets TryAgain
    // to false before closing.
    cmdSair_->setVisible(false);
    connect(cmdLigar_, &QPushButton::clicked, this, &frmSQLServer::cmdLigar_Click);
    connect(cmdSair_, &QPushButton::clicked, this, &frmSQLServer::cmdSair_Click);

    // The window keeps its fixed size: narrow margins leave the texts room to show whole.
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(title);
    text->addWidget(line1);
    text->addWidget(line2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSair_);
    buttons->addWidget(cmdLigar_);
    text->addLayout(buttons);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(6);
    row->addWidget(picture);
    row->addLayout(text, 1);
}

void frmSQLServer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres on the screen's available area; with no primary screen the dialog stays where the
    // window system placed it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmSQLServer::changeEvent(QEvent* event) {
    // Kept above other windows whenever it becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) raise();
    QDialog::changeEvent(event);
}

void frmSQLServer::closeEvent(QCloseEvent* event) {
    if (isVisible()) {
        // The first close only hides the dialog; its caller still reads TryAgain.
        event->ignore();
        hide();
        return;
    }
    // Reached when the dialog is closed while already hidden: the close is accepted and the dialog
    // deleted later, so its pointer must not be used after that.
    event->accept();
    deleteLater();
}

void frmSQLServer::cmdLigar_Click() {
    // Disabled so a second click cannot repeat the request; it stays disabled if the same dialog
    // is shown again.
    cmdLigar_->setEnabled(false);
    TryAgain = true;
    close();
}

void frmSQLServer::cmdSair_Click() {
    TryAgain = false;
    close();
}
