#include "platform/ado/ProcessMemory.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QVariant>

namespace ado {

QObject* processMemory(const QString& name) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    QObject* holder = app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly);
    if (!holder) {
        holder = new QObject(app);
        holder->setObjectName(name);
    }
    return holder;
}

namespace {
// This copy's own numbers, for the threads other than the application's, several of which
// may open connections at once.
QMutex g_localMutex;
QHash<QString, qint64>& localNumbers() {
    static QHash<QString, qint64> values;
    return values;
}

// The shared numbers' holder, found once by this copy of the layer (every statement reads
// a few of them); null off the application's thread.
QObject* sharedNumbers() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    static QPointer<QObject> holder;  // touched on the application's thread alone
    if (!holder) holder = processMemory(QStringLiteral("ado-numbers"));
    return holder;
}
}  // namespace

qint64 processNumber(const QString& name) {
    if (QObject* shared = sharedNumbers()) return shared->property(name.toUtf8().constData()).toLongLong();
    const QMutexLocker lock(&g_localMutex);
    return localNumbers().value(name);
}

void setProcessNumber(const QString& name, qint64 value) {
    if (QObject* shared = sharedNumbers())
        shared->setProperty(name.toUtf8().constData(), value);
    else {
        const QMutexLocker lock(&g_localMutex);
        localNumbers().insert(name, value);
    }
}

}  // namespace ado
