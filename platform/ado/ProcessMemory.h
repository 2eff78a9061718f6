#pragma once
// Memory that every copy of this layer in the process shares: every library links its
// own copy, so what they share lives on a hidden object of the application (gone with
// the process), found by its name.
#include <QObject>
#include <QString>

namespace ado {

// The hidden object `name`, made at first use; null off the application's thread or
// without an application.
QObject* processMemory(const QString& name);

// A number every copy of this layer shares under `name` (0 until set); off the
// application's thread, or without an application, this copy's own.
qint64 processNumber(const QString& name);
void setProcessNumber(const QString& name, qint64 value);

}  // namespace ado
