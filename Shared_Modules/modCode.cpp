#include "Shared_Modules/modCode.h"

#include <QDateTime>

#include "Shared_Modules/modSession.h"

namespace sm {

QVariant ServerDate() {
    try {
        const QDateTime now = Module().SqlServer.serverDate();
        return now.isValid() ? QVariant(now) : QVariant();
    } catch (...) {
        return {};
    }
}

bool InTransaction() {
    ado::Connection& cn = Module().SqlServer;
    if (cn.state() != ado::State::Open) return false;
    // The connection keeps the server's transaction count itself.
    return cn.transactionDepth() > 0;
}

}  // namespace sm
