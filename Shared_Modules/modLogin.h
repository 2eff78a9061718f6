#pragma once
// The module login contract: the `RegistryServer` property and the `Login` member that
// every library's `General` class carries. The state lives in this library's session
// (modSession.h), so every object of every class of the library shares it.
#include <QObject>
#include <QString>
#include <functional>

namespace sm {

// Proves `user` (with the scrambled password) on a connection of its own and opens the
// library's shared connection with the program's account. True when the library is
// logged in afterwards. A missing setting, a refused login or an unreachable server give
// False and change nothing. `beforeLoggedIn` runs just before the library counts as
// logged in (a library that must prepare windows hidden); its failure is passed over.
bool ModuleLogin(const QString& user, const QString& scrambledPassword,
                 const std::function<void()>& beforeLoggedIn = {});

// The gate of every other public member: `if (!sm::IsLoggedIn()) return;`
bool IsLoggedIn();

// Base of a library's `General` class: the two members of the contract over the
// library-wide state.
class ModuleGeneral : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString RegistryServer READ RegistryServer WRITE setRegistryServer)
public:
    using QObject::QObject;

    QString RegistryServer() const;
    void setRegistryServer(const QString& value);

    // User and Password are optional; the password travels scrambled.
    Q_INVOKABLE virtual bool Login(QString User = {}, QString Password = {});
};

}  // namespace sm
