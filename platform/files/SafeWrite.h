#pragma once
// The one way a file is written whole: into a new temporary file in the same folder
// (mode as Modes.h gives it), flushed and synced to the disk, then renamed over the old
// file. A reader sees the old file or the new one, never half of one; a failure (a full
// disk, a folder that refuses) leaves the old file as it was and says why.
#include <QByteArray>
#include <QString>

#include "platform/error/Error.h"

namespace files {

struct WriteError {
    int code = 0;  // errno
    QString text;  // its description
};

// Replaces (or creates) `path` with `bytes`; its folder must exist. The temporary file is
// "<temporaryStem>.<process id>.<n>", by default "<path>.tmp.<process id>.<n>", so
// that writers in different processes never share one. False on any failure.
bool replaceFile(const QString& path, const QByteArray& bytes, WriteError* error = nullptr,
                 const QString& temporaryStem = QString());

// The error to raise for a failed write of `path`: 61 "Disk full" when the disk is
// full, else 75 "Path/File access error", the file's name and the reason appended.
err::Error writeError(const QString& path, const WriteError& error);

namespace testing {
// Every later write of a file named `fileName` (no folder) stops after `bytes` bytes,
// failing as a full disk does; an empty name ends it.
void failWritesAfter(const QString& fileName, qint64 bytes);
}  // namespace testing

}  // namespace files
