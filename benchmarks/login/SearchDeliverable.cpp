// The search component as far as the login goes: its own class, in a library of its own.
#include "benchmarks/login/BenchPrepare.h"
#include "suite/BrevoSearch.h"

namespace {
void reset() {}  // each login creates its search objects afresh
bool loggedIn(QObject* o) { return !static_cast<suite::BrevoSearch*>(o)->user().isEmpty(); }
}  // namespace

COM_EXPORT QObject* ComCreateObject(const char* progId) {
    if (QString::fromUtf8(progId) == QStringLiteral("Brevo_Search.General")) return new suite::BrevoSearch;
    return nullptr;
}

LOGIN_BENCH_PREPARE(reset, loggedIn)
