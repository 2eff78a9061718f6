#pragma once
// Stand-in for the suite's search-list component "Brevo_Search.General" (class
// {0EF40DCD-A326-4089-BD73-DA59703AA12F}). Login keeps the user and the scrambled
// password it is given; Pesquisar lists nothing yet.
#include <QObject>
#include <QString>
#include <QVariant>

namespace suite {

class BrevoSearch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // True when a user name was given; the password travels scrambled and is kept so.
    Q_INVOKABLE bool Login(const QString& User = QString(), const QString& Password = QString());
    Q_INVOKABLE QVariant Pesquisar(const QVariant& CodigoPesquisa = QVariant(),
                                   const QVariant& ComClasse = QVariant(),
                                   const QVariant& ProgIDClasse = QVariant());

    QString user() const { return user_; }
    QString password() const { return password_; }

private:
    QString user_;
    QString password_;
};

}  // namespace suite
