/*
 * Looks up the paths of the two supported shell folder numbers; any other number gives the empty
 * text.
 */
#include "Shared_Modules/modDirectorios.h"

#include "platform/paths/Paths.h"

namespace sm {

QString GetSpecialFolder(int csidl) {
    switch (csidl) {
    case CSIDL_COMMON_APPDATA: return paths::commonDataFolder().trimmed();
    case CSIDL_DESKTOP: return paths::desktopFolder().trimmed();
    default: return QString();
    }
}

}  // namespace sm
