#pragma once
// Every Connection has its own QtSql connection name.
#include <QString>

namespace ado {
QString uniqueConnectionName();
}
