// Whole-file writes: a new file renamed over the old one, so that a failure (here a
// full disk, injected through the file layer) never leaves a file cut short.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <functional>

#include "platform/files/AnsiText.h"
#include "platform/files/SafeWrite.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Returns "<missing>" when the file cannot be opened, so a missing file compares differently from
// an empty one.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll();
}

// Each test gets a fresh temporary folder, which QTemporaryDir removes when destroyed. TearDown
// clears any injected write failure so it cannot reach the next test.
class SafeWrite : public testing::Test {
protected:
    void SetUp() override { dir = std::make_unique<QTemporaryDir>(testenv::root() + "/safe-XXXXXX"); }
    void TearDown() override { files::testing::failWritesAfter(QString(), 0); }
    QString path(const char* name) const { return dir->path() + '/' + name; }
    // Hidden is included so that a leftover temporary file shows up in the listing even if its
    // name is hidden.
    QStringList entries() const { return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden); }
    std::unique_ptr<QTemporaryDir> dir;
};

// Why a write failed is told in Portuguese, never in the machine's own words: a folder
// that is a file, a folder that refuses, a folder that is not there, a full disk.
TEST_F(SafeWrite, TheReasonOfAFailureIsTold) {
    // This plain file becomes the parent "folder" in the first case.
    ASSERT_TRUE(files::replaceFile(path("ficheiro"), "x"));
    const struct {
        const char* what;
        QString target;
        std::function<void()> fault;
        const char* told;
    } cases[] = {
        {"a folder that is a file", path("ficheiro") + "/Balanco.xlsx", [] {},
         "Erro de acesso ao caminho ou ficheiro (Balanco.xlsx: não é uma pasta)"},
        {"a folder that refuses", path("Balanco.xlsx"), [this] { files::testing::refuseNewFilesIn(dir->path()); },
         "Erro de acesso ao caminho ou ficheiro (Balanco.xlsx: sem permissão para gravar na pasta)"},
        {"no folder", path("falta") + "/Balanco.xlsx", [] {}, "Erro de acesso ao caminho ou ficheiro (Balanco.xlsx: a pasta não existe)"},
        {"a full disk", path("Balanco.xlsx"), [] { files::testing::failWritesAfter("Balanco.xlsx", 0); },
         "Disco cheio (Balanco.xlsx: disco cheio)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each fault is injected before the write. Both injections are reset right after the
        // failed write, before the message is built, so the message comes only from the captured
        // error.
        c.fault();
        files::WriteError error;
        EXPECT_FALSE(files::replaceFile(c.target, "conteúdo", &error));
        files::testing::refuseNewFilesIn(QString());
        files::testing::failWritesAfter(QString(), 0);
        // The message names only the target's file name, not its folder, followed by a reason for
        // the captured error.
        EXPECT_EQ(files::writeError(c.target, error).description(), QString::fromUtf8(c.told));
    }
    // An error code with no known reason falls back to a generic text that carries the number.
    EXPECT_EQ(files::ReasonText(12345), QStringLiteral("erro 12345 do sistema"));
}

TEST_F(SafeWrite, ReplacesTheWholeFile) {
    const QString file = path("start.dat");
    ASSERT_TRUE(files::replaceFile(file, "primeiro\r\n"));
    ASSERT_TRUE(files::replaceFile(file, "x"));
    EXPECT_EQ(readBytes(file), "x");
    // Only the target is listed, so the content went in under another name that the rename has
    // removed.
    EXPECT_EQ(entries(), QStringList{"start.dat"});  // no temporary file left behind
}

TEST_F(SafeWrite, AFullDiskLeavesTheOldFileWholeAndSaysWhy) {
    struct Case {
        const char* name;
        bool existed;
        qint64 allowed;
    } cases[] = {
        {"old file, nothing written", true, 0},
        {"old file, cut at 4096 bytes", true, 4096},
        {"no file before", false, 10},
    };
    const QByteArray content(10000, 'n');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("start.dat");
        QFile::remove(file);
        if (c.existed) ASSERT_TRUE(files::replaceFile(file, "velho\r\n"));
        // The named file may take c.allowed bytes, and after that writes fail with ENOSPC. With
        // 4096 allowed of 10000, the write is cut partway.
        files::testing::failWritesAfter("start.dat", c.allowed);
        files::WriteError error;
        EXPECT_FALSE(files::replaceFile(file, content, &error));
        EXPECT_EQ(error.code, ENOSPC);
        // The old content survives whole because only the temporary file was cut. With no old
        // file, nothing is left at all.
        EXPECT_EQ(readBytes(file), c.existed ? QByteArray("velho\r\n") : QByteArray("<missing>"));
        EXPECT_EQ(entries(), c.existed ? QStringList{"start.dat"} : QStringList{});
        const err::Error e = files::writeError(file, error);
        // A full disk maps to error number 61 in the err layer.
        EXPECT_EQ(e.number(), 61);
        EXPECT_TRUE(e.description().startsWith("Disco cheio (start.dat: ")) << e.description().toStdString();
        files::testing::failWritesAfter(QString(), 0);
        // Other files, and this one once the disk has room again, are written.
        EXPECT_TRUE(files::replaceFile(path("other.dat"), content));
        EXPECT_TRUE(files::replaceFile(file, content));
        EXPECT_EQ(readBytes(file), content);
        QFile::remove(path("other.dat"));
    }
}

// A file written piece by piece: the pieces reach the temporary file as they come (the
// old file untouched meanwhile), and nothing is left of a write that fails or is dropped.
TEST_F(SafeWrite, PieceByPieceTheOldFileStaysUntilTheCommit) {
    const QString file = path("Diario.doc");
    ASSERT_TRUE(files::replaceFile(file, "velho\r\n"));
    const QByteArray piece(64 * 1024, 'p');
    {
        // ReplacingFile writes into a temporary file shown by temporaryPath, and commit renames it
        // over the target. After the commit, temporaryPath is empty.
        files::ReplacingFile out(file);
        ASSERT_TRUE(out.open());
        for (int i = 0; i < 48; ++i) ASSERT_TRUE(out.write(piece));  // 3 MiB
        // At least 2 MiB of the 3 MiB is already in the temporary file before the commit, so the
        // pieces are not held in memory until the end.
        EXPECT_GE(QFileInfo(out.temporaryPath()).size(), 2 * 1024 * 1024);
        EXPECT_EQ(readBytes(file), "velho\r\n");
        ASSERT_TRUE(out.commit());
        EXPECT_TRUE(out.temporaryPath().isEmpty());
    }
    EXPECT_EQ(readBytes(file).size(), 48 * piece.size());
    EXPECT_EQ(entries(), QStringList{"Diario.doc"});

    struct Case {
        const char* name;
        qint64 allowed;  // -1: the writer is dropped before its commit
    } cases[] = {{"the disk full after 1.5 MiB", 3 * 512 * 1024}, {"nothing reaches the disk", 0}, {"dropped", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(files::replaceFile(file, "velho\r\n"));
        if (c.allowed >= 0) files::testing::failWritesAfter("Diario.doc", c.allowed);
        {
            files::ReplacingFile out(file);
            ASSERT_TRUE(out.open());
            bool failedOnTheWay = false;
            // The loop goes on writing after a failure, and the || keeps failedOnTheWay true once
            // any write has failed.
            for (int i = 0; i < 48; ++i) failedOnTheWay = !out.write(piece) || failedOnTheWay;
            // In the dropped case commit is never called, and leaving the scope must discard the
            // temporary file.
            if (c.allowed >= 0) {
                EXPECT_TRUE(failedOnTheWay);
                files::WriteError error;
                EXPECT_FALSE(out.commit(&error));
                EXPECT_EQ(error.code, ENOSPC);
            }
        }
        files::testing::failWritesAfter(QString(), 0);
        EXPECT_EQ(readBytes(file), "velho\r\n");
        EXPECT_EQ(entries(), QStringList{"Diario.doc"});
    }
}

// The limit is MaxLineBytes per line, line end not counted. A longer line comes out empty in its
// place and its index goes into overlong, so the other lines keep their positions.
TEST(AnsiLines, ALineLongerThan64KiBIsRefusedInItsPlace) {
    const QByteArray longest(files::MaxLineBytes, 'a');
    const QByteArray tooLong(files::MaxLineBytes + 1, 'b');
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
        QList<qsizetype> overlong;
    } cases[] = {
        {"64 KiB exactly", "x\r\n" + longest + "\r\ny\r\n", {"x", QString::fromLatin1(longest), "y"}, {}},
        {"one byte more", "x\r\n" + tooLong + "\r\ny\r\n", {"x", "", "y"}, {1}},
        {"the line end not counted", longest + "\r\n", {QString::fromLatin1(longest)}, {}},
        {"last line without end", "x\n" + tooLong, {"x", ""}, {1}},
        {"two of them", tooLong + "\n" + tooLong + "\n", {"", ""}, {0, 1}},
    };
    for (const Case& c : cases) {
        QList<qsizetype> overlong;
        EXPECT_EQ(files::splitAnsiLines(c.bytes, &overlong), c.lines) << c.name;
        EXPECT_EQ(overlong, c.overlong) << c.name;
    }
    // The same through a file.
    const QString file = testenv::root() + "/long.dat";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("a\r\n" + tooLong + "\r\nb\r\n");
    f.close();
    QStringList lines;
    QList<qsizetype> overlong;
    // readAnsiLines passes on the same overlong report and still returns true.
    ASSERT_TRUE(files::readAnsiLines(file, lines, &overlong));
    EXPECT_EQ(lines, (QStringList{"a", "", "b"}));
    EXPECT_EQ(overlong, QList<qsizetype>{1});
}

}  // namespace
