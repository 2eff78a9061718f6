#include "platform/ado/ProcessMemory.h"

#include <QCoreApplication>
#include <QThread>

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

}  // namespace ado
