// The library's one export: its object factory.
#include "platform/com/Com.h"
#include "subaccounts/General.h"
#include "subaccounts/frmMain.h"

COM_EXPORT QObject* ComCreateObject(const char* progId) {
    if (QString::fromUtf8(progId).compare(QStringLiteral("ZUR_VuvUdedez.General"), Qt::CaseInsensitive) == 0)
        return new subaccounts::General;
    return nullptr;
}
