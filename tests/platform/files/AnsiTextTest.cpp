/*
 * Tests the 8-bit text layer. It maps each byte to one character and back, and turns characters
 * outside the code page into '?'. It splits byte buffers into lines on CRLF or LF, and writes and
 * reads whole files of lines that end in CRLF. The file tests work under testenv::root().
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/files/AnsiText.h"
#include "tests/support/TestEnvironment.h"

namespace {

// When the file cannot be opened, readAll gives an empty array, so a comparison with the expected
// bytes fails instead of crashing.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// ASSERT_TRUE in a void helper only returns from the helper on failure, so the calling test keeps
// running.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// All 256 byte values map to one character each, the undefined ones included, so toAnsi restores
// the exact bytes and ansiCode(text[b]) gives back b.
TEST(AnsiText, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    const QString text = files::fromAnsi(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(files::toAnsi(text), all);
    for (int b = 0; b < 256; ++b) EXPECT_EQ(files::ansiCode(text[b]), b) << b;
}

// Each case checks both directions: fromAnsiCode from byte to character, and ansiCode from
// character to byte. 0x41 shows that ASCII maps to itself.
TEST(AnsiText, CodePageCharacters) {
    struct Case {
        unsigned char code;
        char16_t unicode;
    } cases[] = {
        {0x80, u'€'}, {0xE7, u'ç'}, {0xC3, u'Ã'}, {0xBA, u'º'}, {0xAA, u'ª'},
        {0x8A, u'Š'}, {0x9F, u'Ÿ'}, {0x96, u'–'}, {0x93, u'“'}, {0x41, u'A'},
        // The five bytes the code page leaves undefined keep their own code point.
        {0x81, 0x81}, {0x8D, 0x8D}, {0x8F, 0x8F}, {0x90, 0x90}, {0x9D, 0x9D},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files::fromAnsiCode(c.code).unicode(), c.unicode) << int(c.code);
        EXPECT_EQ(files::ansiCode(QChar(c.unicode)), c.code) << int(c.code);
    }
}

TEST(AnsiText, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    for (char16_t u : std::initializer_list<char16_t>{u'ş', u'Ω', u'€' + 1, 0x80, 0x9F}) {
        EXPECT_EQ(files::ansiCode(QChar(u)), -1) << int(u);
    }
    EXPECT_EQ(files::toAnsi(QStringLiteral("aşb€")), QByteArray("a?b\x80"));
    EXPECT_EQ(files::toAnsi(QString::fromUtf8("\xF0\x9F\x98\x80")), QByteArray("??"));
}

// Lines end at LF, and only a single CR right before an LF is dropped. A final line end adds no
// empty line, and empty input gives no lines. For example "a\r\r\n" loses only its last CR and
// gives "a\r".
TEST(AnsiText, SplitsLines) {
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"empty", QByteArray(), {}},
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"lone lf", "a\nb\n", {"a", "b"}},
        {"mixed", "a\r\nb\nc", {"a", "b", "c"}},
        {"last line without end", "a\r\nb", {"a", "b"}},
        {"blank lines kept", "\r\na\r\n\r\n", {"", "a", ""}},
        {"cr inside a line stays", "a\rb\r\n", {"a\rb"}},
        {"only one cr dropped", "a\r\r\n", {"a\r"}},
        {"8-bit text", "\xE7\x80\r\n", {QStringLiteral("ç€")}},
    };
    for (const Case& c : cases) EXPECT_EQ(files::splitAnsiLines(c.bytes), c.lines) << c.name;
}

// Every line ends in CRLF, the last one included. The ş becomes '?' on write, so reading back
// gives '?' and not the original character.
TEST(AnsiText, WritesCrLfAndReadsBack) {
    const QString path = testenv::root() + "/lines.txt";
    const QStringList lines{QStringLiteral("Conta=ç"), QString(), QStringLiteral("€ 10,00 ş")};
    ASSERT_TRUE(files::writeAnsiLines(path, lines));
    EXPECT_EQ(readBytes(path), QByteArray("Conta=\xE7\r\n\r\n\x80 10,00 ?\r\n"));
    QStringList back;
    ASSERT_TRUE(files::readAnsiLines(path, back));
    EXPECT_EQ(back, (QStringList{QStringLiteral("Conta=ç"), QString(), QStringLiteral("€ 10,00 ?")}));

    // Rewriting truncates what was there.
    ASSERT_TRUE(files::writeAnsiLines(path, {QStringLiteral("x")}));
    EXPECT_EQ(readBytes(path), QByteArray("x\r\n"));
}

// Every byte except CR and LF survives a read followed by a write, so one line carries all 254
// bytes unchanged.
TEST(AnsiText, ReadingAWholeByteRangeLosesNothing) {
    const QString path = testenv::root() + "/binary.txt";
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != '\n' && b != '\r') all.append(static_cast<char>(b));
    writeBytes(path, all + "\r\n");
    QStringList lines;
    ASSERT_TRUE(files::readAnsiLines(path, lines));
    ASSERT_EQ(lines.size(), 1);
    ASSERT_TRUE(files::writeAnsiLines(path, lines));
    EXPECT_EQ(readBytes(path), all + "\r\n");
}

// A failed read still clears the output list, so the stale entry is gone. A folder is refused both
// for reading and for writing, and a path under a missing folder fails even with no lines to
// write.
TEST(AnsiText, FailuresAreFalse) {
    QStringList lines{QStringLiteral("stale")};
    EXPECT_FALSE(files::readAnsiLines(testenv::root() + "/missing.txt", lines));
    EXPECT_TRUE(lines.isEmpty());
    QDir(testenv::root()).mkpath("a-folder");
    EXPECT_FALSE(files::readAnsiLines(testenv::root() + "/a-folder", lines));
    EXPECT_FALSE(files::writeAnsiLines(testenv::root() + "/a-folder", {QStringLiteral("x")}));
    EXPECT_FALSE(files::writeAnsiLines(testenv::root() + "/no/such/folder/f.txt", {}));
}

}  // namespace
