#pragma once
// Stand-in for the suite's documents component "Brevo_Documentos.General": Login keeps
// the user; AbrirDefault opens the documents window, an empty list titled "Documentos".
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace suite {

class BrevoDocumentos : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BrevoDocumentos() override;

    Q_INVOKABLE bool Login(const QString& User = QString(), const QString& Password = QString());
    Q_INVOKABLE void AbrirDefault();

    QString user() const { return user_; }
    QWidget* window() const { return window_; }

private:
    QString user_;
    QString password_;
    QPointer<QWidget> window_;
};

}  // namespace suite
