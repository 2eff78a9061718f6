#pragma once
// The open-file dialog (module "modComDlg"): one call that shows the dialog with an
// initial folder, a title and one filter pair and gives back the chosen path. The
// dialog itself is the ui service's; this module keeps the request and answer records
// and their buffer limits.
#include <QString>
#include <QStringList>

namespace comdlg {

// The request record.
struct MSAOF {
    QString strFilter;            // as built by MSA_CreateFilterString; empty: the default
    qint32 nFilterIndex = 0;
    QString strInitialDir;
    QString strInitialFile;
    QString strDialogTitle;
    QString strDefaultExtension;
    qint32 flags = 0;
    QString strFullPathReturned;  // cut at its first NUL
    QString strFileNameReturned;  // the whole file-title buffer, NULs included
    qint16 nFileOffset = 0;
    qint16 nFileExtension = 0;
};

// The record the dialog works on: fixed buffers of 512 characters, 511 usable.
struct OpenFileRecord {
    qint32 structSize = 0;
    QString filter;
    qint32 filterIndex = 0;
    QString file;       // initial file, NUL-padded; the chosen path on return
    qint32 maxFile = 0;
    QString fileTitle;  // NUL-padded; the chosen file name on return
    qint32 maxFileTitle = 0;
    QString initialDir;
    QString title;
    qint32 flags = 0;
    QString defExt;
    qint16 fileOffset = 0;
    qint16 fileExtension = 0;
};

constexpr int BufferSize = 512;

// The chosen full path, trimmed; empty when cancelled or when the dialog failed.
QString OpenFileName(const QString& initialDir, const QString& title,
                     const QString& filterDescription, const QString& filterPattern);
// Descriptions and patterns in turn, each followed by NUL, closed by one more NUL; a
// lone description gets "*.*", and a list without "*.*" gets a further "*.*" pair.
QString MSA_CreateFilterString(const QStringList& texts);
// True when the user chose a file; the answer is then copied into the request.
bool MSA_GetOpenFileName(MSAOF& request);
void MSAOF_to_OF(const MSAOF& request, OpenFileRecord& record);
void OF_to_MSAOF(const OpenFileRecord& record, MSAOF& request);

// The dialog over the record: nonzero when a path was chosen and fits the buffer.
int ShowOpenDialog(OpenFileRecord& record);

}  // namespace comdlg
