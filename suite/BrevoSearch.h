#pragma once
// Stand-in for the suite's search-list component "Brevo_Search.General" (class
// {0EF40DCD-A326-4089-BD73-DA59703AA12F}). Login keeps the user and the scrambled
// password it is given; Pesquisar lists nothing yet.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace suite {

class BrevoSearch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BrevoSearch() override;

    // True when a user name was given; the password travels scrambled and is kept so.
    Q_INVOKABLE bool Login(const QString& User = QString(), const QString& Password = QString());
    Q_INVOKABLE QVariant Pesquisar(const QVariant& CodigoPesquisa = QVariant(),
                                   const QVariant& ComClasse = QVariant(),
                                   const QVariant& ProgIDClasse = QVariant());
    // The list call: opens the list window for the search code, the class that opens a
    // listed record and the filter (StrWhere), and returns while it stays open.
    Q_INVOKABLE QVariant Pesquisar(const QVariant& CodigoPesquisa, const QVariant& ComClasse,
                                   const QVariant& ProgIDClasse, const QVariant& Arg4,
                                   const QVariant& StrWhere, const QVariant& Flag6,
                                   const QVariant& Flag7, QObject* Caller,
                                   const QVariant& clCurrentIndex, const QVariant& clCurrentObject,
                                   const QVariant& clLast_Related_ID);
    // The list window of the last list call (null before it).
    QWidget* listWindow() const { return listWindow_; }

    QString user() const { return user_; }
    QString password() const { return password_; }

private:
    QString user_;
    QString password_;
    QPointer<QWidget> listWindow_;
};

}  // namespace suite
