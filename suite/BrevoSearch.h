#pragma once
// Stand-in for the suite's search-list component "Brevo_Search.General" (class
// {0EF40DCD-A326-4089-BD73-DA59703AA12F}). Login proves the user and opens the
// component's own connection with the program's database settings, found as every
// suite component finds them (Shared\PEQ's DataServer names the program's branch).
// Pesquisar lists the rows of the search code's view that meet the caller's condition;
// a double click opens the row through the class the caller named, and "Novo" asks that
// class for a new record, with the search object as the caller of its window. Called
// without a class (ComClasse not True) it lets the user pick one row and answers its key.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "platform/ado/Connection.h"
#include "platform/com/Com.h"

class QTreeWidgetItem;

namespace suite {

class BrevoSearch : public QObject {
    Q_OBJECT
    // The list window's handle: a record window opened from "Novo" belongs to it.
    Q_PROPERTY(QVariant hwnd READ hwnd)
public:
    using QObject::QObject;
    ~BrevoSearch() override;

    // Proves the user (password scrambled) and opens the component's connection with the
    // program's account. False when a setting is missing or the login is refused; a
    // refused login changes nothing.
    Q_INVOKABLE bool Login(const QString& User = QString(), const QString& Password = QString());
    Q_INVOKABLE QVariant Pesquisar(const QVariant& CodigoPesquisa = QVariant(),
                                   const QVariant& ComClasse = QVariant(),
                                   const QVariant& ProgIDClasse = QVariant());
    // The list call (ComClasse True): opens the list window for the search code, the class
    // that opens a listed record and the filter (StrWhere, an SQL condition on the code's
    // view; empty lists all), and returns while it stays open.
    // The pick call (ComClasse omitted or False): shows the same list modally and answers
    // the chosen row's key as a whole number, or 0 when nothing was chosen.
    Q_INVOKABLE QVariant Pesquisar(const QVariant& CodigoPesquisa, const QVariant& ComClasse,
                                   const QVariant& ProgIDClasse, const QVariant& Arg4,
                                   const QVariant& StrWhere, const QVariant& Flag6,
                                   const QVariant& Flag7, QObject* Caller,
                                   const QVariant& clCurrentIndex, const QVariant& clCurrentObject,
                                   const QVariant& clLast_Related_ID);
    // The list window of the last list call (null before it).
    QWidget* listWindow() const { return listWindow_; }
    QVariant hwnd() const;
    // A record window opened from the list has closed: the list is read again.
    Q_INVOKABLE void RemoteKey(const QVariant& ID = QVariant(), const QVariant& Code = QVariant());

    QString user() const { return user_; }
    QString password() const { return password_; }

private:
    // False when a lost link cut the list's read (told in its box): nothing of it is
    // shown as its rows.
    bool fillList(QWidget* window, const QString& code, const QVariant& where);
    QVariant pick(const QString& code, const QVariant& where);
    void openRow(QTreeWidgetItem* item);
    void newRecord();

    QString user_;
    QString password_;
    std::unique_ptr<ado::Connection> connection_;
    QPointer<QWidget> listWindow_;
    // The object that opened the last double-clicked row (or the last new record): its
    // window lives while it does.
    com::Object opened_;
};

}  // namespace suite
