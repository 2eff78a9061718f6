#pragma once
// The 8-bit Windows code page (windows-1252) with CR LF line ends: the one way files
// that the original wrote in the ANSI code page (the settings shadow file, start.dat,
// server profiles, scripts, rich-text templates) are read and written.
//
// Every byte round-trips: the five bytes windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) stand for U+0081 and so on. A character the code page cannot hold
// is written as "?".
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

namespace files {

// The character of an 8-bit code.
QChar fromAnsiCode(unsigned char code);
// The 8-bit code of a character, or -1 when windows-1252 has none.
int ansiCode(QChar c);

QString fromAnsi(const QByteArray& bytes);
QByteArray toAnsi(const QString& text);

// Splits 8-bit text into lines: CR LF or a lone LF ends a line, and a last line
// without an end counts as a line.
QStringList splitAnsiLines(const QByteArray& bytes);

// Reads a whole file as lines; false (and no lines) when it cannot be opened.
bool readAnsiLines(const QString& path, QStringList& lines);
// Writes (creates or truncates) a file, every line ended by CR LF; false on any failure.
bool writeAnsiLines(const QString& path, const QStringList& lines);

}  // namespace files
