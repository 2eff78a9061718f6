/*
 * Starts a separate server by running the repository's pg-server.sh through bash and reads back
 * the folder, port and administrator password that the script prints one per line. The destructor
 * stops the server through the same script.
 */
#include "tests/support/PrivateServer.h"

#include <QProcess>
#include <QStringList>

namespace testdb {

PrivateServer::PrivateServer(const QString& settings) {
    QProcess start;
    start.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("source \"$1/scripts/pg-server.sh\" >/dev/null && pg_start \"$2\" && printf '%s\\n%s\\n%s\\n' "
                                "\"$PG_DIR\" \"$CONTAB_TEST_PG_PORT\" \"$CONTAB_TEST_PG_ADMIN_PASSWORD\""),
                 QStringLiteral("_"), QStringLiteral(SOURCE_DIR), settings});
    // Waits up to two minutes for the start.
    start.waitForFinished(120000);
    const QStringList out = QString::fromLocal8Bit(start.readAllStandardOutput()).split(QLatin1Char('\n'));
    // Kept even when starting fails, so the destructor still stops whatever was started there.
    if (!out.isEmpty()) folder_ = out[0];
    if (start.exitCode() != 0 || out.size() < 3 || out[1].isEmpty()) {
        unavailable_ = QStringLiteral("No private server could be started here: ") +
                       QString::fromLocal8Bit(start.readAllStandardError());
        return;
    }
    admin_.dataSource = QStringLiteral("127.0.0.1:") + out[1];
    // Both the catalog and the user are postgres.
    admin_.initialCatalog = admin_.user = QStringLiteral("postgres");
    admin_.password = out[2];
}

PrivateServer::~PrivateServer() {
    if (folder_.isEmpty()) return;
    // Stops the server as the postgres user when the tests run as root.
    QProcess::execute(QStringLiteral("bash"),
                      {QStringLiteral("-c"),
                       QStringLiteral("source \"$1/scripts/pg-server.sh\"; PG_DIR=\"$2\"; PG_AS=(); "
                                      "[ \"$(id -u)\" -eq 0 ] && PG_AS=(runuser -u postgres --); pg_stop"),
                       QStringLiteral("_"), QStringLiteral(SOURCE_DIR), folder_});
}

}  // namespace testdb
