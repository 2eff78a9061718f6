// A library as every deliverable is one: General classes over its own module session.
#include "Shared_Modules/modLogin.h"
#include "Shared_Modules/modSession.h"
#include "platform/com/Com.h"

namespace {

class General : public sm::ModuleGeneral {
    Q_OBJECT
    // Read by name by the tests.
    Q_PROPERTY(bool LoggedIn READ LoggedIn)
    Q_PROPERTY(QString SessionUser READ SessionUser)
    Q_PROPERTY(bool Connected READ Connected)
public:
    bool LoggedIn() const { return sm::Module().LoggedIn; }
    QString SessionUser() const { return sm::Module().SessionUser; }
    bool Connected() const { return sm::Module().SqlServer.isOpen(); }

    // True when the shared connection answers a query.
    Q_INVOKABLE bool Query() {
        try {
            return !sm::Module().SqlServer.openRecordset(QStringLiteral("SELECT 1 AS um")).eof();
        } catch (...) {
            return false;
        }
    }

    // A member behind the gate: true when it did its work.
    Q_INVOKABLE bool Show() {
        if (!sm::IsLoggedIn()) return false;
        return true;
    }
};

class GeneralDetails : public General {
    Q_OBJECT
};

}  // namespace

COM_EXPORT QObject* ComCreateObject(const char* progId) {
    const QString id = QString::fromUtf8(progId);
    if (id == QStringLiteral(LIBRARY_NAME ".General")) return new General;
    if (id == QStringLiteral(LIBRARY_NAME ".GeneralDetails")) return new GeneralDetails;
    return nullptr;
}

#include "LoginLibrary.moc"
