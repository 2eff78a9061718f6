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
    QString text;  // its description (ReasonText)
};

// Why a file could not be written, in Portuguese, as the system's boxes tell it: "não é
// uma pasta", "sem permissão para gravar na pasta", "disco cheio", "a pasta não existe",
// "o ficheiro está em uso", ...; the system's number for any other reason. Never the
// machine's own text, which follows its language.
QString ReasonText(int code);

// Replaces (or creates) `path` with `bytes`; its folder must exist. The temporary file is
// "<temporaryStem>.<process id>.<n>", by default "<path>.tmp.<process id>.<n>", so
// that writers in different processes never share one. False on any failure.
bool replaceFile(const QString& path, const QByteArray& bytes, WriteError* error = nullptr,
                 const QString& temporaryStem = QString());

// The same for a file written piece by piece, too big to be held whole: the pieces go
// into the temporary file (gathered into writes of about 1 MiB) and nothing reaches
// `path` until commit(). A writer dropped or aborted before commit() leaves the old file
// as it was and no temporary file behind.
class ReplacingFile {
public:
    explicit ReplacingFile(const QString& path, const QString& temporaryStem = QString());
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Creates the temporary file; `path`'s folder must exist. False on failure.
    bool open(WriteError* error = nullptr);
    // Appends; false once anything has failed (the failure is told by commit()).
    bool write(const QByteArray& bytes);
    // Writes what is gathered, syncs, renames over `path`. False on any failure, the
    // temporary file then removed.
    bool commit(WriteError* error = nullptr);
    // Removes the temporary file; the old file stays.
    void abort();
    // The temporary file while it is open; empty before open() and after the end.
    const QString& temporaryPath() const { return temporary_; }
    // The default stem of the temporary files of `path`: "<path>.tmp".
    static QString defaultStem(const QString& path);

private:
    bool flush();

    QString path_, stem_, temporary_;
    int fd_ = -1;
    int code_ = 0;          // errno of the first failure
    qint64 written_ = 0;    // bytes handed to the disk so far
    qint64 allowed_ = -1;   // bytes a test lets reach the disk; -1 for all
    QByteArray pending_;
};

// Whether a writer of this process has `temporaryPath` open (between open() and
// commit() or abort()).
bool isBeingWritten(const QString& temporaryPath);

// The error to raise for a failed write of `path`: 61 "Disco cheio" when the disk is
// full, else 75 "Erro de acesso ao caminho ou ficheiro", the file's name and the reason
// appended.
err::Error writeError(const QString& path, const WriteError& error);

namespace testing {
// Every later write of a file named `fileName` (no folder) stops after `bytes` bytes,
// failing as a full disk does; an empty name ends it.
void failWritesAfter(const QString& fileName, qint64 bytes);
// Every later write of a file into `folder` fails as a folder without write permission
// makes it fail (EACCES); an empty folder ends it.
void refuseNewFilesIn(const QString& folder);
}  // namespace testing

}  // namespace files
