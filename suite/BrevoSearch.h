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
#include <optional>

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
    // program's account. False when a setting is missing or the login is refused, quietly
    // (the caller decides); a refused login changes nothing but the refusal's words, which
    // a list asked for without a connection tells. Any other failure to open (the server
    // not reached or held off, the server or the database at its connection limit, the
    // program's account refused, the database missing) is told once, as a lost link, and
    // answers False; a list asked for afterwards tries to open it again.
    Q_INVOKABLE bool Login(const QString& User = QString(), const QString& Password = QString());
    Q_INVOKABLE QVariant Pesquisar(const QVariant& CodigoPesquisa = QVariant(),
                                   const QVariant& ComClasse = QVariant(),
                                   const QVariant& ProgIDClasse = QVariant());
    // The list call (ComClasse True): opens the list window for the search code, the class
    // that opens a listed record and the filter (StrWhere, an SQL condition on the code's
    // view; empty lists all), and returns while it stays open.
    // The pick call (ComClasse omitted or False): shows the same list modally and answers
    // the chosen row's key as a whole number, or 0 when nothing was chosen.
    // Without the component's connection no list is shown as read: it is opened again
    // with what Login was given (the server may be back), and a list that still cannot
    // be read is told once, in its own words, or in the refusal's words of a refused
    // Login; the pick call then answers 0.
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
    // What a Login was given, kept until the component's connection opens.
    struct Opening {
        QString user, password;  // as Login was given them (the password scrambled)
        ado::ConnectionValues program;
        bool proven = false;  // the user's own login was accepted
    };
    // Proves the user when not yet proven, then opens the component's connection. False
    // when the user is refused (its words kept); any other failure is kept for a later
    // try and thrown as the lost link of a read. Within an action that already told a
    // lost link nothing is tried, so that one click never waits twice.
    bool open(Opening opening);
    // The component's connection, opened again when Login could not open it; without one,
    // the lost link of a read (in the refusal's words of a refused Login).
    ado::Connection& connection();
    // False when a lost link cut the list's read (told in its box): nothing of it is
    // shown as its rows.
    bool fillList(QWidget* window, const QString& code, const QVariant& where);
    QVariant pick(const QString& code, const QVariant& where);
    void openRow(QTreeWidgetItem* item);
    void newRecord();

    QString user_;
    QString password_;
    std::unique_ptr<ado::Connection> connection_;
    std::optional<Opening> opening_;  // a Login whose opens failed but for a refused user
    QString refusal_;                 // why the last refused Login was refused

    QPointer<QWidget> listWindow_;
    // The object that opened the last double-clicked row (or the last new record): its
    // window lives while it does.
    com::Object opened_;
};

}  // namespace suite
