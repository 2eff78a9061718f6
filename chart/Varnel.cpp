// The library's one export: its object factory.
#include "chart/General.h"
#include "platform/com/Com.h"

COM_EXPORT QObject* ComCreateObject(const char* progId) {
    if (QString::fromUtf8(progId).compare(QStringLiteral("Varnel.General"), Qt::CaseInsensitive) == 0)
        return new chart::General;
    return nullptr;
}
