// A module library as far as the login goes: its General class with the module login
// contract over its own module session.
#include "Shared_Modules/modLogin.h"
#include "Shared_Modules/modSession.h"
#include "benchmarks/login/BenchPrepare.h"

namespace {

class General : public sm::ModuleGeneral {
    Q_OBJECT
};

void reset() {
    sm::ModuleSession& m = sm::Module();
    m.SqlServer.close();
    m.LoggedIn = false;
    m.SessionUser.clear();
    m.SessionPassword.clear();
}

bool loggedIn(QObject*) { return sm::IsLoggedIn() && sm::Module().SqlServer.isOpen(); }

}  // namespace

COM_EXPORT QObject* ComCreateObject(const char* progId) {
    if (QString::fromUtf8(progId) == QStringLiteral(DELIVERABLE_NAME ".General")) return new General;
    return nullptr;
}

LOGIN_BENCH_PREPARE(reset, loggedIn)

#include "ModuleDeliverable.moc"
