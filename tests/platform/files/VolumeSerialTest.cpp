/*
 * Checks that files::volumeSerialNumber answers only for drive C, taking any CONTAB_VOLUME_SERIAL
 * override, and that files::serialFromMachineIdFile folds a machine-id file into 32 bits.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/files/VolumeSerial.h"
#include "tests/support/TestEnvironment.h"

namespace {

class VolumeSerial : public testing::Test {
protected:
    // Clearing the override stops it reaching later tests, such as TheMachineNumberIsStable.
    void TearDown() override { qunsetenv("CONTAB_VOLUME_SERIAL"); }
};

// Truncate stops a shorter id keeping the previous one's tail.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST_F(VolumeSerial, OverriddenByTheEnvironment) {
    struct Case {
        const char* env;
        qint32 serial;
    } cases[] = {
        {"123456", 123456},        {"-1583741202", -1583741202},
        {"0", 0},                  {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN}, {"4294967295", -1},  // the unsigned form of -1
        {" 42 ", 42},              {"4294967296", 0},   // out of range: cannot be queried
        {"abc", 0},
    };
    for (const Case& c : cases) {
        qputenv("CONTAB_VOLUME_SERIAL", c.env);
        // Text is trimmed and read as 32 bits: 4294967295 wraps to -1, and unparsable text gives
        // 0.
        EXPECT_EQ(files::volumeSerialNumber(QLatin1Char('C')), c.serial) << c.env;
        EXPECT_EQ(files::volumeSerialNumber(QLatin1Char('c')), c.serial) << c.env;
    }
}

TEST_F(VolumeSerial, OnlyDriveCHasANumber) {
    qputenv("CONTAB_VOLUME_SERIAL", "77");
    for (QChar letter : {QChar(u'D'), QChar(u'A'), QChar(u' '), QChar()})
        EXPECT_EQ(files::volumeSerialNumber(letter), 0);
}

// With no override, two reads of the machine's number must agree.
TEST_F(VolumeSerial, TheMachineNumberIsStable) {
    const qint32 first = files::volumeSerialNumber(QLatin1Char('C'));
    EXPECT_EQ(files::volumeSerialNumber(QLatin1Char('C')), first);
}

TEST_F(VolumeSerial, FoldsTheMachineId) {
    const QString path = testenv::root() + "/machine-id";
    struct Case {
        QByteArray id;
        qint32 serial;
    } cases[] = {
        {"0000000100000002000000040000000\x38\n", 0x0000000F},
        {"ffffffff00000000000000000000000f\n", static_cast<qint32>(0xFFFFFFF0u)},
        {"12345678\n", 0x12345678},
        {"\n", 0},                      // empty: unavailable
        {"not-hex-at-all-here\n", 0},
    };
    // The expected values fit an exclusive-or of the id's 32-bit hex words: ffffffff with 0000000f
    // gives FFFFFFF0.
    for (const Case& c : cases) {
        writeFile(path, c.id);
        EXPECT_EQ(files::serialFromMachineIdFile(path), c.serial) << c.id.constData();
    }
    // A missing file gives 0, as an empty one does.
    EXPECT_EQ(files::serialFromMachineIdFile(testenv::root() + "/no-such-id"), 0);
}

}  // namespace
