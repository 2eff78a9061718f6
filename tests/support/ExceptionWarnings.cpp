/*
 * Installs a Qt message handler that copies each message mentioning an exception, in English or
 * Portuguese and in any case, into a mutex-guarded list, then passes every message on to the
 * handler that was installed before; take() empties that list.
 */
#include "tests/support/ExceptionWarnings.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace exceptionwarnings {

namespace {
QMutex g_mutex;
QStringList g_seen;
QtMessageHandler g_next = nullptr;

void watch(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("exception"), Qt::CaseInsensitive) ||
        message.contains(QStringLiteral("exceção"), Qt::CaseInsensitive)) {
        const QMutexLocker lock(&g_mutex);
        g_seen << message;
    }
    if (g_next) g_next(type, context, message);
}
}  // namespace

void install() { g_next = qInstallMessageHandler(watch); }

QStringList take() {
    const QMutexLocker lock(&g_mutex);
    QStringList seen;
    seen.swap(g_seen);
    return seen;
}

}  // namespace exceptionwarnings
