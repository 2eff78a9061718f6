/*
 * Answers two file-system questions by trying the operation itself: reading a file's first line,
 * and creating, writing and deleting a probe file.
 */
#include "Shared_Modules/modFileExist.h"

#include <QFile>
#include <QFileInfo>

namespace sm {

bool FileExist(const QString& path) {
    if (path.isEmpty() || QFileInfo(path).isDir()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray line = file.readLine();
    // Line endings are stripped first, so a file whose first line is just "\r\n" counts as absent.
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return !line.isEmpty();
}

bool FolderWritable(const QString& folder) {
    QFile probe(folder + QStringLiteral("/TempXPTOTovel.txt"));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray line("TESTE\r\n");
    bool ok = probe.write(line) == line.size();
    probe.close();
    // The error is read after close(), which flushes the written bytes.
    ok = ok && probe.error() == QFileDevice::NoError;
    // Never leave the probe behind, whatever failed.
    return probe.remove() && ok;
}

}  // namespace sm
