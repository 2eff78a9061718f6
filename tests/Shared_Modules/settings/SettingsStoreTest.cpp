/*
 * Tests of the settings store's string reads and writes. ObterValorString looks in the shadow file
 * first, then the registry, then a Default, and follows "SREF=" redirections only in registry
 * values. DefinirValorString writes to the shadow file, or to the registry when told to or when
 * the shadow folder is unusable. FormatarChave splits a key text into a root handle and a subkey,
 * and shows a format message for texts it rejects. Each test works through the fixture's key,
 * subKey, regSet, writeShadow and shadowBytes helpers, and through show, which renders a result as
 * quoted text or "Null".
 */
#include "tests/Shared_Modules/settings/SettingsFixture.h"

#include "platform/error/Error.h"

namespace {

using sm::DefinirValorString;
using sm::ObterValorString;

// --- Reading ---------------------------------------------------------------------------

TEST_F(SettingsStore, ReadsTheShadowFileFirstThenTheRegistryThenDefault) {
    // With no shadow line yet, the read reaches the registry value.
    regSet(subKey, "dtUser", "do registo");
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "\"do registo\"");
    // A shadow line is "key:name=value" in Latin-1 ending in CRLF, and once present it wins over
    // the registry.
    writeShadow((key + ":dtUser=da sombra\r\n").toLatin1());
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "\"da sombra\"");
    // The fourth argument set to true reads the registry only, so the shadow line is skipped.
    EXPECT_EQ(show(ObterValorString(key, "dtUser", QVariant(), true)), "\"do registo\"");
    // A setting found nowhere, with no Default, reads as Null.
    EXPECT_EQ(show(ObterValorString(key, "dtPassword")), "Null");
}

TEST_F(SettingsStore, DefaultIsReturnedAndRecordedOnlyWhenNotNull) {
    // The shadow file must exist for a Default to be recorded in it.
    writeShadow("");
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "Null");
    // A Null Default leaves the file as it was.
    EXPECT_EQ(shadowBytes(), QByteArray());
    EXPECT_EQ(show(ObterValorString(key, "dtUser", QStringLiteral("sa"))), "\"sa\"");
    // A non-null Default that was returned is appended as a shadow line.
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=sa\r\n").toLatin1());
    // Written even when reading the registry only.
    EXPECT_EQ(show(ObterValorString(key, "Outro", 7, true)), "\"7\"");
    EXPECT_TRUE(shadowBytes().endsWith(":Outro=7\r\n"));
    // Without a shadow file the default is still returned; nothing is created.
    QFile::remove(shadow());
    EXPECT_EQ(show(ObterValorString(key, "dtUser", QStringLiteral("x"))), "\"x\"");
    EXPECT_FALSE(QFile::exists(shadow()));
}

TEST_F(SettingsStore, ALongerValueNameIsAnotherSetting) {
    regSet(subKey, "dtUser", "registo");
    // "dtUserX" must not match "dtUser", so a line only matches when '=' follows the name at once.
    writeShadow((key + ":dtUserX=outro\r\n").toLatin1());
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "\"registo\"");
    ASSERT_TRUE(DefinirValorString(key, "dtUser", "novo"));
    // The write finds no matching line, so it appends one and leaves the dtUserX line in place.
    EXPECT_EQ(shadowBytes(), (key + ":dtUserX=outro\r\n" + key + ":dtUser=novo\r\n").toLatin1());
}

TEST_F(SettingsStore, AnEmptyShadowValueReadsAsAbsent) {
    // An empty value is still written as a line with nothing after '='.
    ASSERT_TRUE(DefinirValorString(key, "dtUser", ""));
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=\r\n").toLatin1());
    // The empty line reads as absent, so the lookup goes on to the registry and then to the
    // Default.
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "Null");
    regSet(subKey, "dtUser", "registo");
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "\"registo\"");
    // Reading never rewrites or removes the empty line.
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=\r\n").toLatin1());
    // A Default takes the empty line's place.
    EXPECT_EQ(show(ObterValorString(key, "outro", QStringLiteral("omissão"))), "\"omissão\"");
}

// Each case pairs a stored registry text with what a read gives back.
TEST_F(SettingsStore, RegistryValuesKeepTrailingBlanksOnly) {
    struct Case {
        const char* stored;
        const char* read;
    } cases[] = {
        {"  palavra  ", "palavra  "}, {"", ""},  {"   ", ""},
        {"a", "a"},                    {"\tx ", "\tx "},
    };
    for (const Case& c : cases) {
        regSet(subKey, "v", c.stored);
        // On a failure the stored text is printed in quotes, so blank cases stay visible.
        EXPECT_EQ(show(ObterValorString(key, "v")), show(QString(c.read))) << '"' << c.stored << '"';
    }
}

TEST_F(SettingsStore, ThreeThousandFiveHundredCharacters) {
    // 3499 characters is the longest registry value that still reads back.
    const QString fits(3499, QLatin1Char('a'));
    const QString tooLong(3500, QLatin1Char('b'));
    regSet(subKey, "fits", fits);
    regSet(subKey, "long", tooLong);
    EXPECT_EQ(ObterValorString(key, "fits").toString(), fits);
    // At 3500 characters the value counts as missing, so a Default, when given, is returned
    // instead.
    EXPECT_EQ(show(ObterValorString(key, "long")), "Null");
    EXPECT_EQ(show(ObterValorString(key, "long", "omissão")), "\"omissão\"");
    // The shadow file has no such limit.
    ASSERT_TRUE(DefinirValorString(key, "sombra", tooLong));
    EXPECT_EQ(ObterValorString(key, "sombra").toString(), tooLong);
}

// --- Redirections ----------------------------------------------------------------------

TEST_F(SettingsStore, RegistryRedirectionsAreFollowed) {
    // The chain runs A to B to C, crossing from HKEY_LOCAL_MACHINE to HKEY_CURRENT_USER.
    const QString b = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\B";
    const QString c = "HKEY_CURRENT_USER\\SOFTWARE\\C";
    regSet(subKey, "v", "SREF=" + b);
    regSet("SOFTWARE\\Quendra\\B", "v", "SREF=" + c);
    // Only the last key holds a plain value, and that value is the result.
    regSet("SOFTWARE\\C", "v", "destino", reg::HKEY_CURRENT_USER);
    EXPECT_EQ(show(ObterValorString(key, "v")), "\"destino\"");

    // The last target lacks the value: missing, so Default.
    regSet(subKey, "w", "SREF=" + b);
    regSet("SOFTWARE\\Quendra\\B", "w", "SREF=" + c);
    EXPECT_EQ(show(ObterValorString(key, "w", "omissão")), "\"omissão\"");
    // A target key that does not exist: the same.
    regSet(subKey, "x", "SREF=HKEY_LOCAL_MACHINE\\SOFTWARE\\Nada");
    EXPECT_EQ(show(ObterValorString(key, "x")), "Null");
    // A target whose root is unknown: the empty text, no Default.
    regSet(subKey, "y", "SREF=HKEY_NADA\\SOFTWARE");
    // An unknown root gives the empty text even though a Default is passed, unlike a missing
    // target.
    EXPECT_EQ(show(ObterValorString(key, "y", "omissão")), "\"\"");
    // Only "SREF=" in that case starts a redirection.
    regSet(subKey, "z", "sref=" + c);
    EXPECT_EQ(show(ObterValorString(key, "z")), show("sref=" + c));
}

TEST_F(SettingsStore, ShadowValuesAreNeverFollowed) {
    const QString target = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Alvo";
    regSet("SOFTWARE\\Alvo", "v", "alvo");
    // A shadow value that looks like a redirection is stored and returned literally.
    ASSERT_TRUE(DefinirValorString(key, "v", "SREF=" + target));
    EXPECT_EQ(show(ObterValorString(key, "v")), show("SREF=" + target));
    // A registry-only read ignores that line and finds nothing in the registry.
    EXPECT_EQ(show(ObterValorString(key, "v", QVariant(), true)), "Null");
}

TEST_F(SettingsStore, RedirectionLoopsEndAsMissing) {
    // Loop detection must catch a key pointing at itself, a two-key cycle, and a cycle closed
    // through a key text that differs only in case.
    const QString a = key;
    const QString b = "HKEY_LOCAL_MACHINE\\SOFTWARE\\B";
    regSet(subKey, "self", "SREF=" + a);                      // A -> A
    regSet(subKey, "pair", "SREF=" + b);                      // A -> B -> A
    regSet("SOFTWARE\\B", "pair", "SREF=" + a);
    regSet(subKey, "case", "SREF=" + b);                      // A -> B -> a (same key)
    regSet("SOFTWARE\\B", "case", "SREF=" + a.toUpper());
    for (const char* name : {"self", "pair", "case"})
        EXPECT_EQ(show(ObterValorString(key, name, "omissão")), "\"omissão\"") << name;

    // A long chain without a loop: 32 hops are followed, more are not.
    for (int i = 0; i < 40; ++i) {
        // Each key Ki points to K(i+1) for i from 0 to 39.
        const QString next = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Cadeia\\K%1").arg(i + 1);
        regSet(QStringLiteral("SOFTWARE\\Cadeia\\K%1").arg(i), "c", "SREF=" + next);
    }
    // Overwriting K32's redirection with a plain value ends the chain after 32 hops.
    regSet("SOFTWARE\\Cadeia\\K32", "c", "fim 32");
    regSet("SOFTWARE\\Cadeia\\K33", "c", "fim 33");
    EXPECT_EQ(show(ObterValorString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Cadeia\\K0", "c")), "\"fim 32\"");
    EXPECT_EQ(show(ObterValorString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Cadeia\\K0", "c", "x")), "\"fim 32\"");
    // With K32 pointing on to K33, reaching the value takes 33 hops, one past the limit, so the
    // Default comes back.
    regSet("SOFTWARE\\Cadeia\\K32", "c", "SREF=HKEY_LOCAL_MACHINE\\SOFTWARE\\Cadeia\\K33");
    EXPECT_EQ(show(ObterValorString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Cadeia\\K0", "c", "x")), "\"x\"");
}

// --- Key texts -------------------------------------------------------------------------

TEST_F(SettingsStore, KeyTexts) {
    // A root of 0 means the text was rejected or its root is unknown, and the subkey is only
    // checked when the root is non-zero.
    struct Case {
        const char* key;
        bool message;        // "Formato Incorrecto:" shown
        reg::Handle root;    // what FormatarChave gives
        const char* subKey;
    } cases[] = {
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\", true, 0, ""},
        {"hkey_local_machine\\SOFTWARE\\Quendra", true, 0, ""},
        {"SOFTWARE\\Quendra", true, 0, ""},
        {"", true, 0, ""},
        {"HKEY", true, 0, ""},
        {"HKEY_LOCAL_MACHINE", false, reg::HKEY_LOCAL_MACHINE, ""},
        {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra", false, reg::HKEY_LOCAL_MACHINE, "SOFTWARE\\Quendra"},
        {"HKEY_CURRENT_USER\\a\\b", false, reg::HKEY_CURRENT_USER, "a\\b"},
        {"HKEY_Local_Machine\\SOFTWARE", false, 0, "SOFTWARE"},
        {"HKEY_LOCAL_MACHINEX\\SOFTWARE", false, 0, "SOFTWARE"},
        {"HKEY_\\SOFTWARE", false, 0, "SOFTWARE"},
    };
    for (const Case& c : cases) {
        const sm::ChaveFormatada f = sm::FormatarChave(c.key);
        EXPECT_EQ(f.hKey, c.root) << c.key;
        if (c.root) EXPECT_EQ(f.SubKey, QString(c.subKey)) << c.key;
        const QStringList shown = messages();
        EXPECT_EQ(shown.size(), c.message ? 1 : 0) << c.key;
        if (c.message && !shown.isEmpty())
            EXPECT_EQ(shown.first(), "Formato Incorrecto:\n\n" + QString(c.key));
    }
}

// Whether a key text is rejected or has an unknown root, both read routines answer the empty text.
TEST_F(SettingsStore, RejectedKeysAndUnknownRootsGiveTheEmptyText) {
    writeShadow("");
    for (const char* k : {"HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\", "hkey_local_machine\\SOFTWARE",
                          "HKEY_LOCAL_MACHINEX\\SOFTWARE\\Quendra\\Contabilidade"}) {
        EXPECT_EQ(show(ObterValorString(k, "dtUser", "omissão")), "\"\"") << k;
        EXPECT_EQ(show(sm::ValorString(k, "dtUser")), "\"\"") << k;
        // A rejected text shows one message per read call, two in all, while the unknown root
        // shows none.
        EXPECT_EQ(messages().size(), QString(k).startsWith("HKEY_") && !QString(k).endsWith('\\') ? 0 : 2);
    }
    // The Default is never recorded for such keys, even though the shadow file exists.
    EXPECT_EQ(shadowBytes(), QByteArray());  // Default never recorded
    // With the shadow file unusable, no registry write either.
    blockShadowFolder();
    // Both key texts are unusable, so the registry fallback has nowhere to write.
    EXPECT_FALSE(DefinirValorString("HKEY_LOCAL_MACHINEX\\SOFTWARE\\Quendra\\Contabilidade", "v", "x"));
    EXPECT_FALSE(DefinirValorString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Contabilidade\\", "v", "x"));
}

TEST_F(SettingsStore, RootKeyAloneAddressesItsOwnValues) {
    reg::Handle k = 0;
    // An empty subkey opens the root key itself, so values can live directly under it.
    ASSERT_EQ(reg::openKey(reg::HKEY_LOCAL_MACHINE, QString(), reg::Access::Write, k), reg::Success);
    ASSERT_EQ(reg::setString(k, "topo", "raiz"), reg::Success);
    reg::closeKey(k);
    EXPECT_EQ(show(ObterValorString("HKEY_LOCAL_MACHINE", "topo")), "\"raiz\"");
    blockShadowFolder();
    // With the shadow folder blocked, the write goes to the root's own registry value.
    EXPECT_TRUE(DefinirValorString("HKEY_LOCAL_MACHINE", "topo", "mudou"));
    EXPECT_EQ(show(sm::ValorString("HKEY_LOCAL_MACHINE", "topo")), "\"mudou\"");
}

TEST_F(SettingsStore, KeysDifferingInCaseAreOneRegistryKeyButTwoShadowSettings) {
    const QString lower = "HKEY_LOCAL_MACHINE\\software\\quendra\\contabilidade";
    regSet(subKey, "v", "registo");
    // Registry keys match regardless of case, so the lowercase text reads the same key.
    EXPECT_EQ(show(ObterValorString(lower, "v")), "\"registo\"");
    ASSERT_TRUE(DefinirValorString(key, "v", "maiúsculas"));
    ASSERT_TRUE(DefinirValorString(lower, "v", "minúsculas"));
    EXPECT_EQ(show(ObterValorString(key, "v")), "\"maiúsculas\"");
    EXPECT_EQ(show(ObterValorString(lower, "v")), "\"minúsculas\"");
    // Shadow key texts are compared exactly, so each spelling gets its own line.
    EXPECT_EQ(shadowBytes().count("\r\n"), 2);
}

// --- Writing ---------------------------------------------------------------------------

TEST_F(SettingsStore, WritesGoToTheShadowFileAndLeaveTheRegistryAlone) {
    regSet(subKey, "dtUser", "antigo");
    ASSERT_TRUE(DefinirValorString(key, "dtUser", "novo"));
    // A shadow write leaves the registry value untouched.
    EXPECT_EQ(regGet(subKey, "dtUser"), "antigo");
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "\"novo\"");
    // RegistryOnly goes straight to the registry.
    ASSERT_TRUE(DefinirValorString(key, "dtUser", "só registo", true));
    EXPECT_EQ(regGet(subKey, "dtUser"), "só registo");
    // The registry-only write is hidden from a normal read by the existing shadow line.
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "\"novo\"");
}

TEST_F(SettingsStore, WithoutAUsableShadowFolderWritesGoToExistingRegistryKeys) {
    blockShadowFolder();
    EXPECT_FALSE(sm::VerificarRegShadow());
    EXPECT_TRUE(DefinirValorString(key, "dtUser", "registo"));
    EXPECT_EQ(regGet(subKey, "dtUser"), "registo");
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "\"registo\"");
    // No key is ever created.
    EXPECT_FALSE(DefinirValorString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Nova", "v", "x"));
    EXPECT_EQ(regGet("SOFTWARE\\Quendra\\Nova", "v"), "<none>");
    // A refused registry gives False too.
    reg::setReadOnly(true);
    EXPECT_FALSE(DefinirValorString(key, "dtUser", "outra"));
    EXPECT_EQ(regGet(subKey, "dtUser"), "registo");
}

TEST_F(SettingsStore, AMissingCommonDataFolderIsCreatedOnFirstWrite) {
    // Removing the whole common folder checks that the first write recreates both the folder and
    // the shadow file.
    QDir(common()).removeRecursively();
    EXPECT_TRUE(DefinirValorString(key, "dtUser", "sa"));
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=sa\r\n").toLatin1());
}

TEST_F(SettingsStore, ValuesWithLineBreaksAreRefusedAndReported) {
    writeShadow((key + ":dtUser=sa\r\n").toLatin1());
    regSet(subKey, "nota", "antiga");
    // This value, if stored, would add a second line setting dtPassword.
    const QString forged = "x\r\n" + key + ":dtPassword=forjada";
    EXPECT_FALSE(sm::GravarRegShadow(key, "dtUser", forged));
    EXPECT_EQ(shadowBytes(), (key + ":dtUser=sa\r\n").toLatin1());
    // The write answers failure: no fallback to the registry, where the shadow file's line
    // would hide the value anyway.
    for (const QString& value : {forged, QStringLiteral("a\nb"), QStringLiteral("a\rb")}) {
        EXPECT_FALSE(DefinirValorString(key, "dtUser", value));
        EXPECT_FALSE(DefinirValorString(key, "nota", value));
    }
    EXPECT_EQ(regGet(subKey, "nota"), "antiga");
    EXPECT_EQ(show(ObterValorString(key, "dtUser")), "\"sa\"");
    EXPECT_EQ(show(ObterValorString(key, "dtPassword")), "Null");
    QFile log(common() + "/Tovel Software/Errors.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray reports = log.readAll();
    // The refusal is logged as error 5 under DefinirValorString.
    EXPECT_TRUE(reports.contains("\tmodRegistry\tDefinirValorString\tError Number = 5 | Description = A line "
                                 "break in the setting "))
        << reports.constData();
    // The rejected value itself never appears in the log.
    EXPECT_FALSE(reports.contains("forjada"));
}

TEST_F(SettingsStore, FailuresInTheStoreAreReported) {
    const QString log = common() + "/Tovel Software/Errors.log";
    // The message hook throws in place of showing a message, so a failure inside FormatarChave can
    // be observed.
    sm::ShowFormatMessage = [](const QString&) { throw err::Error(70, "Permission denied"); };
    EXPECT_EQ(sm::FormatarChave("HKEY_LOCAL_MACHINE\\").hKey, 0u);
    sm::ShowFormatMessage = [](const QString&) { throw err::Error(3709, "closed"); };
    // The rejected key text "x" still answers the empty text while the hook throws 3709.
    EXPECT_EQ(show(ObterValorString("x", "v", "d")), "\"\"");
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting on '\n' gives the one report line plus the empty text after its final line end.
    ASSERT_EQ(lines.size(), 2);  // one report and the final line end; 3709 is not reported
    EXPECT_TRUE(lines[0].endsWith(
        "\tBrevo Software\tBrevo Software Modules\tmodRegistry\tFormatarChave\t"
        "Error Number = 70 | Description = Permission denied"))
        << lines[0].constData();
}

}  // namespace
