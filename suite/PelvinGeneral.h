#pragma once
// Stand-in for the suite's communications component "Pelvin.General" (class
// {E699BAFC-A0DB-4E97-A1AB-129C177224A6}). Registo opens a small read-only window of
// the communication it is given (its row as field name -> value); NovoRegisto opens an
// empty one for a new communication. When such a window closes, the caller object is
// called back with RemoteKey(id, 0), failures ignored. The windows go with the object.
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
    ~PelvinGeneral() override;

    // True when a user name was given; the password is kept as it came.
    Q_INVOKABLE bool Login(const QString& User = QString(), const QString& Password = QString());
    Q_INVOKABLE void Registo(const QVariant& Recordset, const QVariant& ID, const QVariant& Arg3 = QVariant(),
                             const QVariant& Arg4 = QVariant(), QObject* Caller = nullptr);
    Q_INVOKABLE void NovoRegisto(const QVariant& Table = QVariant(), const QVariant& PKey = QVariant(),
                                 const QVariant& Contacto_ID = QVariant(), QObject* Caller = nullptr);

    QString user() const { return user_; }
    // The window of the last call (tests); null once closed.
    QWidget* window() const { return window_; }

private:
    QWidget* openWindow(const QString& title, const QString& subject, const QString& message,
                        const QVariant& id, QObject* caller);

    QString user_;
    QString password_;
    QPointer<QWidget> window_;
};

}  // namespace suite
