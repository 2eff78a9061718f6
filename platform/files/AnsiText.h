#pragma once
// The 8-bit Windows code page (windows-1252) with CR LF line ends: the one way the
// files stored in that code page (the settings shadow file, start.dat, server
// profiles, scripts, rich-text templates) are read and written.
//
// Every byte round-trips: the five bytes windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for U+0081 and so on. A character the code page cannot hold
// is written as "?".
#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/files/SafeWrite.h"

namespace files {

// The longest line a settings file may hold (start.dat, server profiles, the settings
// shadow file): 64 KiB, line end not counted.
constexpr qsizetype MaxLineBytes = 64 * 1024;

// The character of an 8-bit code.
QChar fromAnsiCode(unsigned char code);
// The 8-bit code of a character, or -1 when windows-1252 has none.
int ansiCode(QChar c);

QString fromAnsi(const QByteArray& bytes);
QByteArray toAnsi(const QString& text);

// Splits 8-bit text into lines: CR LF or a lone LF ends a line, and a last line
// without an end counts as a line. A line longer than MaxLineBytes is refused: it
// stays in its place as an empty line and its number (from 0) goes to `overlong`.
QStringList splitAnsiLines(const QByteArray& bytes, QList<qsizetype>* overlong = nullptr);

// Reads a whole file as lines (as splitAnsiLines); false (and no lines) when it cannot
// be opened or read.
bool readAnsiLines(const QString& path, QStringList& lines, QList<qsizetype>* overlong = nullptr);
// Writes a whole file, every line ended by CR LF, through replaceFile(): on any failure
// the old file stays and the answer is false.
bool writeAnsiLines(const QString& path, const QStringList& lines, WriteError* error = nullptr,
                    const QString& temporaryStem = QString());

}  // namespace files
