#pragma once
// Stand-in for the suite's communications component "Pelvin.General" (class
// {E699BAFC-A0DB-4E97-A1AB-129C177224A6}). Registo opens a read-only window of the
// communication it is given (its row as field name -> value); NovoRegisto opens a window
// where a new communication is typed (subject, message, due date and time, state,
// permission codes) and saved into tbContactos_Comunicacoes, received by the logged-in
// user, with the program's database account found through Shared\ucPelvin (or PEQ).
// The caller object is called back with RemoteKey(id, 0), failures ignored: after a save
// with the new id, and when a window closes. Windows outlive the object that opened them
// and free themselves when closed.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace suite {

class PelvinGeneral : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Keeps the user for every object of the process (as a login does); true when a
    // user name was given.
    Q_INVOKABLE bool Login(const QString& User = QString(), const QString& Password = QString());
    Q_INVOKABLE void Registo(const QVariant& Recordset, const QVariant& ID, const QVariant& Arg3 = QVariant(),
                             const QVariant& Arg4 = QVariant(), QObject* Caller = nullptr);
    Q_INVOKABLE void NovoRegisto(const QVariant& Table = QVariant(), const QVariant& PKey = QVariant(),
                                 const QVariant& Contacto_ID = QVariant(), QObject* Caller = nullptr);

    // The user of the last Login in this process; before any, the program's last logon.
    static QString user();
    // The window of this object's last call (tests); null once closed.
    QWidget* window() const { return window_; }

private:
    QPointer<QWidget> window_;
};

}  // namespace suite
