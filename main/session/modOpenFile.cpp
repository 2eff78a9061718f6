/*
 * Shows the open-file dialog through a request record with fixed buffers. OpenFileName builds an
 * MSAOF request with a NUL-separated filter. MSA_GetOpenFileName copies the request into an
 * OpenFileRecord with MSAOF_to_OF and shows it with ShowOpenDialog, which turns the record into a
 * ui::FileRequest and writes the chosen path back into NUL-padded buffers. OF_to_MSAOF then copies
 * the answer into the request. Each public step runs under guarded with the modComDlg error
 * context.
 */
#include "main/session/modOpenFile.h"

#include <QFileInfo>

#include "Shared_Modules/modErrors.h"
#include "platform/ui/Boxes.h"

namespace comdlg {
namespace {

const sm::ErrorContext Errors{QStringLiteral("Common Dialogs"), QStringLiteral("Common Dialogs"),
                              QStringLiteral("modComDlg")};
const QChar Nul(u'\0');

QString padded(const QString& text) {
    // Cuts the text to 512 characters or pads it with NULs up to 512: a 10-character name gets 502
    // NULs.
    return text.left(BufferSize) + QString(BufferSize - qMin(int(text.size()), BufferSize), Nul);
}

// Everything before the first NUL, or the whole text when there is none.
QString beforeNul(const QString& text) { return text.left(text.indexOf(Nul) < 0 ? text.size() : text.indexOf(Nul)); }

// The NUL-separated pairs as the ui service's filter text. "*.*" matches every file,
// with or without an extension, as the callers' filters mean it.
QString qtFilter(const QString& filter) {
    const QStringList parts = filter.split(Nul);
    QStringList pairs;
    // An empty description, such as the one from the closing double NUL, ends the list, and an
    // unpaired trailing part is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty()) break;
        QString pattern = parts[i + 1];
        pattern.replace(QLatin1String("*.*"), QLatin1String("*"));
        // Semicolon-separated patterns become space-separated, the form a Qt filter uses.
        pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
        pairs << QStringLiteral("%1 (%2)").arg(parts[i], pattern);
    }
    return pairs.join(QLatin1String(";;"));
}

}  // namespace

QString MSA_CreateFilterString(const QStringList& texts) {
    return sm::guarded(Errors, QStringLiteral("MSA_CreateFilterString"), QString(), [&] {
        if (texts.isEmpty()) return QString();
        QString s;
        for (const QString& t : texts) s += t + Nul;
        if (texts.size() % 2 == 1) s += QStringLiteral("*.*") + Nul;
        // For {"All Files"}, this gives All Files, *.*, *.*, *.* each NUL-ended plus a closing
        // NUL. qtFilter reads that as "All Files (*);;*.* (*)".
        if (!texts.contains(QStringLiteral("*.*"))) s += QStringLiteral("*.*") + Nul + QStringLiteral("*.*") + Nul;
        return s + Nul;
    });
}

void MSAOF_to_OF(const MSAOF& request, OpenFileRecord& record) {
    sm::guarded(Errors, QStringLiteral("MSAOF_to_OF"), [&] {
        // Resetting first keeps no field from an earlier dialog.
        record = OpenFileRecord();
        record.structSize = 76;
        record.filter = request.strFilter.isEmpty()
                            ? MSA_CreateFilterString({QStringLiteral("All Files")})
                            : request.strFilter;
        record.filterIndex = request.nFilterIndex;
        record.file = padded(request.strInitialFile);
        // One character of each buffer is kept for the terminating NUL, leaving 511.
        record.maxFile = BufferSize - 1;
        record.fileTitle = QString(BufferSize, Nul);
        record.maxFileTitle = BufferSize - 1;
        record.initialDir = request.strInitialDir;
        record.title = request.strDialogTitle;
        record.flags = request.flags;
        record.defExt = request.strDefaultExtension;
    });
}

void OF_to_MSAOF(const OpenFileRecord& record, MSAOF& request) {
    sm::guarded(Errors, QStringLiteral("OF_to_MSAOF"), [&] {
        request.strFullPathReturned = beforeNul(record.file);
        // Copied with its padding NULs, unlike the full path.
        request.strFileNameReturned = record.fileTitle;
        request.nFileOffset = record.fileOffset;
        request.nFileExtension = record.fileExtension;
    });
}

int ShowOpenDialog(OpenFileRecord& record) {
    ui::FileRequest r;
    r.title = record.title;
    r.folder = record.initialDir;
    r.fileName = beforeNul(record.file);
    r.filter = qtFilter(record.filter);
    r.defaultSuffix = record.defExt;
    const QString path = ui::OpenFileName(r);
    // A path longer than the buffer does not fit: the dialog fails.
    if (path.isEmpty() || path.size() > record.maxFile) return 0;
    const QString name = QFileInfo(path).fileName();
    // A file name over 511 characters fails the dialog the same way.
    if (name.size() > record.maxFileTitle) return 0;
    record.file = padded(path);
    record.fileTitle = padded(name);
    // Both offsets are 0-based. "/tmp/a.txt" gives fileOffset 5 and fileExtension 7, and a name
    // without a dot gives the path length.
    record.fileOffset = qint16(path.size() - name.size());
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    record.fileExtension = qint16(dot < 0 ? path.size() : record.fileOffset + dot + 1);
    return 1;
}

bool MSA_GetOpenFileName(MSAOF& request) {
    return sm::guarded(Errors, QStringLiteral("MSA_GetOpenFileName"), false, [&] {
        OpenFileRecord record;
        MSAOF_to_OF(request, record);
        if (ShowOpenDialog(record) == 0) return false;
        OF_to_MSAOF(record, request);
        return true;
    });
}

QString OpenFileName(const QString& initialDir, const QString& title,
                     const QString& filterDescription, const QString& filterPattern) {
    return sm::guarded(Errors, QStringLiteral("OpenFileName"), QString(), [&] {
        MSAOF request;
        request.strInitialDir = initialDir;
        request.strDialogTitle = title;
        request.strFilter = MSA_CreateFilterString({filterDescription, filterPattern});
        // The result is not checked: after a cancel or failure strFullPathReturned keeps its empty
        // default, so an empty string comes back.
        MSA_GetOpenFileName(request);
        return request.strFullPathReturned.trimmed();
    });
}

}  // namespace comdlg
