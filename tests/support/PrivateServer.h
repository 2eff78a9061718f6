#pragma once
// A PostgreSQL server of the test's own, started by scripts/pg-server.sh in a temporary
// folder of its own (beside the tests' server, which it never touches) and stopped and
// removed with the object: for a test that changes what the whole server does (its
// language, its number of connections).
#include <QString>

#include "platform/ado/Connection.h"

namespace testdb {

class PrivateServer {
public:
    // `settings`: the server's own, as its command line takes them ("-c name=value ...").
    explicit PrivateServer(const QString& settings = QString());
    ~PrivateServer();
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // Why no server could be started here; empty when it runs.
    const QString& unavailable() const { return unavailable_; }
    // Its administrator, on the postgres database.
    const ado::ConnectionValues& admin() const { return admin_; }

private:
    QString folder_, unavailable_;
    ado::ConnectionValues admin_;
};

}  // namespace testdb
