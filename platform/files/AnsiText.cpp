/*
 * Converts between windows-1252 bytes and QString one byte per character, and splits and joins CR
 * LF lines. Bytes 0x80 to 0x9F go through kHigh and every other byte maps to the code point of the
 * same value; ansiCode() reverses this with the same identity ranges plus the highCodes() hash.
 * readAnsiLines() and writeAnsiLines() wrap splitAnsiLines() and replaceFile() for whole files.
 */
#include "platform/files/AnsiText.h"

#include <QFile>
#include <QHash>

namespace files {
namespace {

// 0x80..0x9F of windows-1252; the undefined five keep their C1 code point.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The reverse of kHigh, for the characters outside Latin-1.
const QHash<char16_t, unsigned char>& highCodes() {
    // Built once, on first use, by a function-local static whose initialisation C++ makes
    // thread-safe.
    static const QHash<char16_t, unsigned char> table = [] {
        QHash<char16_t, unsigned char> t;
        for (int i = 0; i < 32; ++i) t.insert(kHigh[i], static_cast<unsigned char>(0x80 + i));
        return t;
    }();
    return table;
}

}  // namespace

QChar fromAnsiCode(unsigned char code) {
    // The byte minus 0x80 indexes kHigh: 0x80 reads kHigh[0] and 0x9F reads kHigh[31].
    if (code >= 0x80 && code < 0xA0) return QChar(kHigh[code - 0x80]);
    return QChar(static_cast<char16_t>(code));
}

int ansiCode(QChar c) {
    const char16_t u = c.unicode();
    // ASCII and 0xA0 to 0xFF map to themselves; C1 code points and anything above 0xFF are looked
    // up in the hash, and one that is not there gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    const auto& high = highCodes();
    const auto it = high.constFind(u);
    return it == high.constEnd() ? -1 : *it;
}

QString fromAnsi(const QByteArray& bytes) {
    QString text;
    // Every character fromAnsiCode() returns is a single UTF-16 unit, so the text has exactly one
    // character per byte.
    text.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        text[i] = fromAnsiCode(static_cast<unsigned char>(bytes[i]));
    return text;
}

QByteArray toAnsi(const QString& text) {
    QByteArray bytes;
    bytes.resize(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each UTF-16 unit is converted on its own, so a character outside the basic plane, a
        // surrogate pair, becomes two '?' bytes.
        const int code = ansiCode(text[i]);
        bytes[i] = static_cast<char>(code < 0 ? '?' : code);
    }
    return bytes;
}

QStringList splitAnsiLines(const QByteArray& bytes, QList<qsizetype>* overlong) {
    QStringList lines;
    if (overlong) overlong->clear();
    qsizetype start = 0;
    while (start < bytes.size()) {
        // Only LF splits lines, so a lone CR stays inside a line. A final LF does not add an empty
        // line: "a\r\nb\n" gives "a" and "b", and empty input gives no lines.
        qsizetype end = bytes.indexOf('\n', start);
        const bool ended = end >= 0;
        if (!ended) end = bytes.size();
        qsizetype len = end - start;
        // The CR is dropped only before an LF; a last line without an LF keeps its trailing CR.
        if (ended && len > 0 && bytes[end - 1] == '\r') --len;
        // Measured after the CR is dropped, so the line end never counts toward the limit.
        if (len > MaxLineBytes) {
            if (overlong) overlong->append(lines.size());
            lines << QString();
        } else {
            lines << fromAnsi(bytes.mid(start, len));
        }
        start = end + 1;
    }
    return lines;
}

bool readAnsiLines(const QString& path, QStringList& lines, QList<qsizetype>* overlong) {
    lines.clear();
    if (overlong) overlong->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    lines = splitAnsiLines(bytes, overlong);
    return true;
}

bool writeAnsiLines(const QString& path, const QStringList& lines, WriteError* error,
                    const QString& temporaryStem) {
    QByteArray bytes;
    // Every line, the last included, gets CR LF, so splitAnsiLines() of the written bytes gives
    // the same lines back.
    for (const QString& line : lines) bytes += toAnsi(line) + "\r\n";
    return replaceFile(path, bytes, error, temporaryStem);
}

}  // namespace files
