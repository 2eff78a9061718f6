#include "suite/PelvinGeneral.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariantMap>

#include "platform/ui/RtfText.h"
#include "platform/com/Com.h"

namespace suite {
namespace {

// Calls the caller back when the window closes.
class CommunicationWindow : public QWidget {
public:
    CommunicationWindow(QObject* caller, QVariant id) : caller_(caller), id_(std::move(id)) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        if (caller_) com::callBack(caller_, QStringLiteral("RemoteKey"), QVariantList{id_, 0});
        QWidget::closeEvent(e);
    }

private:
    QPointer<QObject> caller_;
    QVariant id_;
};

}  // namespace

PelvinGeneral::~PelvinGeneral() { delete window_.data(); }

bool PelvinGeneral::Login(const QString& User, const QString& Password) {
    if (User.isEmpty()) return false;
    user_ = User;
    password_ = Password;
    return true;
}

QWidget* PelvinGeneral::openWindow(const QString& title, const QString& subject, const QString& message,
                                   const QVariant& id, QObject* caller) {
    delete window_.data();
    auto* w = new CommunicationWindow(caller, id);
    w->setObjectName(QStringLiteral("frmComunicacao"));
    w->setWindowTitle(title);
    auto* layout = new QVBoxLayout(w);
    auto* assunto = new QLineEdit(subject, w);
    assunto->setObjectName(QStringLiteral("FXAssunto"));
    assunto->setReadOnly(true);
    // The message's text alone: nothing in it is run or followed.
    auto* mensagem = new QPlainTextEdit(ui::RtfToPlainText(message), w);
    mensagem->setObjectName(QStringLiteral("FXMensagem"));
    mensagem->setReadOnly(true);
    layout->addWidget(new QLabel(QStringLiteral("Assunto:"), w));
    layout->addWidget(assunto);
    layout->addWidget(mensagem);
    window_ = w;
    w->show();
    return w;
}

void PelvinGeneral::Registo(const QVariant& Recordset, const QVariant& ID, const QVariant&, const QVariant&,
                            QObject* Caller) {
    const QVariantMap row = Recordset.toMap();
    QString subject, message;
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (it.key().compare(QLatin1String("assunto"), Qt::CaseInsensitive) == 0) subject = it.value().toString();
        if (it.key().compare(QLatin1String("mensagem"), Qt::CaseInsensitive) == 0) message = it.value().toString();
    }
    openWindow(QStringLiteral("Comunicação nº ") + ID.toString(), subject, message, ID, Caller);
}

void PelvinGeneral::NovoRegisto(const QVariant&, const QVariant&, const QVariant&, QObject* Caller) {
    openWindow(QStringLiteral("Novo Assunto Pendente"), QString(), QString(), 0, Caller);
}

}  // namespace suite
