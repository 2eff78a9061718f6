#pragma once
// Paths of the shell's special folders, by their numbers.
#include <QString>

namespace sm {

constexpr int CSIDL_DESKTOP = 0x00;
constexpr int CSIDL_COMMON_APPDATA = 0x23;

// The folder's path without surrounding blanks; the empty text for any folder this
// platform has no path for.
QString GetSpecialFolder(int csidl);

}  // namespace sm
