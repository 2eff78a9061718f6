// The reports library's one entry point: a new object of its class by programmatic
// identifier (any letter case), or nullptr. The caller owns the object.
#include <QObject>
#include <QString>

#include "platform/com/Com.h"
#include "reports/General.h"

COM_EXPORT QObject* ComCreateObject(const char* progId) {
    if (!progId) return nullptr;
    const QString wanted = QString::fromUtf8(progId).trimmed();
    if (wanted.compare(QLatin1String("ZUR_Mapas.General"), Qt::CaseInsensitive) == 0) return new mapas::General();
    return nullptr;
}
