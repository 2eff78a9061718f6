#pragma once
// Is a file there and does it hold something; does a folder take a new file.
// Neither raises nor reports: every failure is a False answer.
#include <QString>

namespace sm {

// True when the file opens for reading and its first line is not empty.
bool FileExist(const QString& path);
// True when a probe file "TempXPTOTovel.txt" can be created, written, closed and
// deleted in the folder (a path without a trailing separator).
bool FolderWritable(const QString& folder);

}  // namespace sm
