// A module whose members meet a lost link: one inside its own guard, one with none; and
// what its copy of the database layer shares with the process.
#include "Shared_Modules/modErrors.h"
#include "platform/ado/Errors.h"
#include "platform/ado/ProcessMemory.h"
#include "platform/com/Com.h"

namespace {

class General : public QObject {
    Q_OBJECT
public:
    // Its own guard, the outermost of this library's copy.
    Q_INVOKABLE bool Guarded() {
        return sm::guarded(sm::ErrorContext{QStringLiteral("Brevo Software"), QStringLiteral("Teste"),
                                            QStringLiteral("General")},
                           QStringLiteral("Guarded"), false, [] () -> bool { throw ado::notReadError(); });
    }
    // No guard: the lost link goes on to the caller.
    Q_INVOKABLE bool Unguarded() { throw ado::notReadError(); }
    // Whether this library's copy knows a lost link was told in this action.
    Q_INVOKABLE bool Told() { return sm::LostLinkTold(); }
    // A number this library's copy of the database layer keeps for the whole process.
    Q_INVOKABLE qlonglong Number(const QString& name) { return ado::processNumber(name); }
    Q_INVOKABLE void SetNumber(const QString& name, qlonglong value) { ado::setProcessNumber(name, value); }
};

}  // namespace

COM_EXPORT QObject* ComCreateObject(const char* progId) {
    if (QString::fromUtf8(progId) == QStringLiteral("GuardTest.General")) return new General;
    return nullptr;
}

#include "GuardLibrary.moc"
