/*
 * Tests the key-based scrambler. Each character's code is added to the code of the key character
 * at the same position, with the key repeating along the text; sums that land on reserved codes
 * become single-letter escapes, and unscrambling reverses this. A global environment fixes the
 * machine serial through an environment variable before any test runs, because EncriptSerial uses
 * that serial as its key and keeps it once read. Cases check round trips of every printable
 * windows-1252 character at every key position, worked sums, escapes, empty texts, how keys come
 * from drives, failure results and thrown errors, and the lines written to the error log.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>

#include "Shared_Modules/modEncriptSerial.h"
#include "platform/error/Error.h"
#include "platform/files/AnsiText.h"
#include "platform/paths/Paths.h"

// Makes gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using sm::DencriptSerial;
using sm::EncriptSerial;
using sm::Scrambler;
using sm::ScrambleWithKey;
using sm::UnscrambleWithKey;

// The machine's number is fixed before the scrambler first reads (and keeps) its key.
constexpr char kSerial[] = "-1583741202";
// Registered at static initialisation, so its SetUp runs before every test in the program.
class FixedSerial : public testing::Environment {
    void SetUp() override { qputenv("CONTAB_VOLUME_SERIAL", kSerial); }
};
testing::Environment* const g_serial = testing::AddGlobalTestEnvironment(new FixedSerial);

// Every character a user can type: the printable characters of windows-1252.
QString printable() {
    // Covers 0x20 to 0xFF, leaving out 0x7F and the five codes windows-1252 leaves undefined: 224
    // codes minus 6 gives the 218 checked below.
    QString s;
    for (int c = 0x20; c <= 0xFF; ++c) {
        if (c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) continue;
        s += files::fromAnsiCode(static_cast<unsigned char>(c));
    }
    return s;
}

// Keys of different lengths and both ends of the 32-bit range, plus single-character keys.
const char* const kKeys[] = {"0", "-1583741202", "2147483647", "-2147483648", "123", "9", "-"};

TEST(Scrambler, EveryPrintableCharacterRoundTripsAtEveryKeyPosition) {
    const QString all = printable();
    ASSERT_EQ(all.size(), 218);
    // Codes that must never appear in scrambled output.
    const QSet<int> reserved{0x00, 0x09, 0x0A, 0x0D, 0x1A, 0x20, 0x22, 0x27};
    for (const char* key : kKeys) {
        const int length = static_cast<int>(qstrlen(key));
        // Prefixing `shift` x's moves each character across every key position.
        for (int shift = 0; shift < length; ++shift) {
            const QString text = QString(shift, QLatin1Char('x')) + all;
            const QString scrambled = ScrambleWithKey(text, key);
            ASSERT_EQ(scrambled.size(), text.size()) << key;
            for (QChar c : scrambled) {
                // A negative code would mean the output character is outside the code page.
                ASSERT_GE(files::ansiCode(c), 0) << key;
                ASSERT_FALSE(reserved.contains(files::ansiCode(c))) << key << " " << int(c.unicode());
            }
            ASSERT_EQ(UnscrambleWithKey(scrambled, key), text) << key << " shift " << shift;
        }
    }
}

TEST(Scrambler, PortuguesePasswordsComeBack) {
    for (const QString& password :
         {QStringLiteral("Conceição"), QStringLiteral("€ 100,00"), QStringLiteral("nº 1ª"),
          QStringLiteral("àáâãçéêíóôõú"), QStringLiteral("ÀÁÂÃÇÉÊÍÓÔÕÚ"), QStringLiteral(" espaços "),
          QStringLiteral("aspas \" e ' apóstrofo"), QStringLiteral("ÿÿÿÿÿÿÿÿÿÿÿÿÿ")}) {
        const QString scrambled = EncriptSerial(password);
        ASSERT_EQ(scrambled.size(), password.size()) << password.toStdString();
        EXPECT_NE(scrambled, password);
        EXPECT_EQ(DencriptSerial(scrambled), password);
        EXPECT_EQ(DencriptSerial(scrambled, Scrambler::MainProgram), password);
    }
}

// For this text every sum stays below 256 and avoids reserved codes, so the plain sum rule holds;
// the key repeats through i % key.size().
TEST(Scrambler, AsciiSumsStayAsTheyWere) {
    // Below 256 and not reserved, a character's scrambled code is its code plus the key's.
    const QString text = QStringLiteral("Segredo2024!");
    const QString key = QString::fromLatin1(kSerial);
    const QString scrambled = EncriptSerial(text);
    for (int i = 0; i < text.size(); ++i)
        EXPECT_EQ(files::ansiCode(scrambled[i]), text[i].unicode() + key[i % key.size()].unicode()) << i;
}

// With key "0" (48), each input's sum wraps to a reserved code. For example, 0xD9 is 217, and 217
// + 48 = 265; 265 & 0xFF = 9. That input becomes escape 'B'.
TEST(Scrambler, ReservedSumsBecomeTheirEscapes) {
    // Key "0" (48): the sums wrap around past 255 for these characters.
    struct Case {
        char16_t input;
        int sum;
        char escape;
    } cases[] = {
        {u'Ð', 0x00, 'A'}, {0xD9, 0x09, 'B'}, {u'Ú', 0x0A, 'C'}, {u'Ý', 0x0D, 'D'},
        {u'ê', 0x1A, 'E'}, {u'ð', 0x20, 'F'}, {u'ò', 0x22, 'G'}, {u'÷', 0x27, 'H'},
    };
    for (const Case& c : cases) {
        // Confirms each case's premise before checking its escape.
        ASSERT_EQ((files::ansiCode(QChar(c.input)) + '0') & 0xFF, c.sum);
        EXPECT_EQ(ScrambleWithKey(QString(QChar(c.input)), "0"), QString(QLatin1Char(c.escape)));
        EXPECT_EQ(UnscrambleWithKey(QString(QLatin1Char(c.escape)), "0"), QString(QChar(c.input)));
    }
}

TEST(Scrambler, TheKeyRepeatsAlongTheText) {
    const QString key = "123";
    const QString scrambled = ScrambleWithKey(QString(7, QLatin1Char('a')), key);
    // "a" (97) plus "1", "2", "3" (49, 50, 51), over and over.
    EXPECT_EQ(scrambled, files::fromAnsi("\x92\x93\x94\x92\x93\x94\x92"));
}

// Empty text scrambles and unscrambles to empty in both builds.
TEST(Scrambler, EmptyTexts) {
    EXPECT_EQ(EncriptSerial(QString()), QString());
    EXPECT_EQ(DencriptSerial(QString()), QString());
    EXPECT_EQ(DencriptSerial(QString(), Scrambler::MainProgram), QString());
}

// The serial comes from the environment variable fixed above. The drive is matched after spaces
// with any case and trailing path, and drives with no serial give "0", which still works as a key.
TEST(Scrambler, TheKeyIsTheSerialNumberOfDriveC) {
    EXPECT_EQ(sm::GetSerialNumber(), kSerial);
    EXPECT_EQ(sm::ObterInfoDrive("C"), kSerial);
    EXPECT_EQ(sm::ObterInfoDrive("  c:\\Windows"), kSerial);
    // Drives that cannot be queried give 0, which still scrambles.
    EXPECT_EQ(sm::ObterInfoDrive("D"), "0");
    EXPECT_EQ(sm::ObterInfoDrive(""), "0");
    EXPECT_EQ(UnscrambleWithKey(ScrambleWithKey("Conceição", "0"), "0"), "Conceição");
    EXPECT_EQ(EncriptSerial("abc"), ScrambleWithKey("abc", kSerial));
}

// Keys that differ in sign or a single digit must give different text and must not unscramble the
// original.
TEST(Scrambler, AnotherMachineGivesAnotherText) {
    const QString here = ScrambleWithKey("segredo", "-1583741202");
    for (const char* other : {"1583741202", "-1583841202", "0", "2147483647"}) {
        const QString there = ScrambleWithKey("segredo", other);
        EXPECT_NE(here, there) << other;
        EXPECT_NE(UnscrambleWithKey(here, other), "segredo") << other;
    }
}

// 'A' - '-' is 65 - 45 = 20, so that character plus the key's first '-' sums to 'A', an escape
// letter. EncriptSerial then returns empty, while ScrambleWithKey throws; 0x11 + 48 is also 65.
TEST(Scrambler, Failures) {
    // A control character whose sum lands on an escape cannot be scrambled.
    const QChar landsOnEscape(static_cast<char16_t>('A' - '-'));  // first key character "-"
    EXPECT_EQ(EncriptSerial(QString(landsOnEscape) + "abc"), QString());
    EXPECT_THROW(ScrambleWithKey(QString(QChar(0x11)), "0"), err::Error);
    // Texts no scramble produced: a reserved sum or a character outside the code page.
    for (const QString& bad : {QStringLiteral("ab cd"), QStringLiteral("a\tb"), QStringLiteral("a'b"),
                               QStringLiteral("aşb")}) {
        // The default build returns "#####" for a bad text; the MainProgram build returns empty.
        EXPECT_EQ(DencriptSerial(bad), "#####") << bad.toStdString();
        EXPECT_EQ(DencriptSerial(bad, Scrambler::MainProgram), QString()) << bad.toStdString();
    }
    // Keys must be 1 to 30 characters.
    EXPECT_THROW(ScrambleWithKey("a", ""), err::Error);
    EXPECT_THROW(UnscrambleWithKey("a", QString(31, QLatin1Char('1'))), err::Error);
    EXPECT_EQ(ScrambleWithKey("a", QString(30, QLatin1Char('1'))), files::fromAnsi("\x92"));
}

// The log is removed first so only these two failures are in it. Each build writes its own line
// shape, and split leaves a trailing empty element, which gives 3.
TEST(Scrambler, FailuresAreReportedByTheBuildsRules) {
    const QString log = paths::commonDataFolder() + "/Tovel Software/Errors.log";
    QFile::remove(log);
    EXPECT_EQ(DencriptSerial("a b"), "#####");
    EXPECT_EQ(DencriptSerial("a b", Scrambler::MainProgram), QString());
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith(
        "\tSistema de Segurança\tBrevo Software Modules\tmodEncriptSerial\tDencriptSerial\t"
        "Error Number = 5 | Description = Chamada de procedimento ou argumento inválido"))
        << lines[0].constData();
    EXPECT_TRUE(lines[1].endsWith(
        "\tEncriptSerial\tEncriptSerial\tmodEncriptSerial\tDencriptSerial\t"
        "Chamada de procedimento ou argumento inválido"))
        << lines[1].constData();
}

}  // namespace
