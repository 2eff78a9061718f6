#pragma once
// Who may read what the system keeps: no file it makes is open to other accounts.
//
// A new file is 0600, or 0660 in a folder shared through a group (setgid and group
// writable, as an administrator makes /var/lib/contabilidade: new files there take the
// folder's group). A folder the system makes is 0700, or 02770 under a shared folder.
// An existing file the system opens loses every permission beyond those.
#include <QString>
#include <sys/types.h>

namespace files {

// True for a folder shared through a group: setgid and group-writable.
bool isSharedFolder(const QString& folder);
// The mode of a new file in `folder`: 0660 when the folder is shared, else 0600.
mode_t newFileMode(const QString& folder);
// Makes a folder and every missing folder above it, each 0700 (02770 under a shared
// folder). Existing folders stay as they are. False when the folder is not there after.
bool makeFolder(const QString& path);
// Creates an empty file with newFileMode() of its folder (the folder made first when
// missing); an existing file is only tightened, and `existed` says so. False when there
// is no file after.
bool createFile(const QString& path, bool* existed = nullptr);
// Takes from an existing file of this account every permission beyond newFileMode() of
// its folder. Links, folders and other accounts' files are left alone.
void tighten(const QString& path);

}  // namespace files
