// The library's one entry point: a new object of the class it serves, by programmatic
// identifier (any letter case), or nullptr. The caller owns the object.
#include <QString>

#include "layouts/General.h"
#include "platform/com/Com.h"

COM_EXPORT QObject* ComCreateObject(const char* progId) {
    if (!progId) return nullptr;
    const QString wanted = QString::fromUtf8(progId).trimmed();
    if (wanted.compare(QLatin1String(LAYOUTS_NS::Build.progId), Qt::CaseInsensitive) == 0)
        return new LAYOUTS_NS::General;
    return nullptr;
}
