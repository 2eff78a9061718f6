// PENDING: the statement, once the rich-text template routines are on main.
#include "subaccounts/frmMain.h"

namespace subaccounts {

QString frmMain::DoReport(QString&) { return QStringLiteral("False"); }

}  // namespace subaccounts
