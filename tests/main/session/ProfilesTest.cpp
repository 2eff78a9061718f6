// Server profiles: the file format and its reading rule, the login window's list and
// applying a profile to the settings store.
#include <QComboBox>

#include "main/session/modProfiles.h"
#include "tests/main/session/SessionFixture.h"

namespace sessiontest {
namespace {

// Checks server profiles, files named <name>.rom in the program folder. profiles::Write and
// profiles::Read must agree on the thirteen keys from profiles::Keys(), and CopyToSettings applies
// a profile's lines to the settings branch set by RegistryServer. The login window's FXServidor
// lists the profiles, followed by the current-settings entry, and Label4_Click applies the profile
// chosen there. writeProfile writes lines straight to disk, so tests can craft files that Write
// would never produce.
class ProfilesTest : public SessionTest {
protected:
    void writeProfile(const QString& file, const QStringList& lines) {
        // The file is written with files::writeAnsiLines, bypassing profiles::Write and its checks
        // on names and values.
        ASSERT_TRUE(files::writeAnsiLines(programFolder + QLatin1Char('/') + file, lines));
    }
    // Returns the combo's items in their display order.
    QStringList listed(session::frmLogin* w) {
        QStringList out;
        for (int i = 0; i < w->FXServidor->count(); ++i) out.append(w->FXServidor->itemText(i));
        return out;
    }
};

TEST_F(ProfilesTest, WriterAndReaderAgreeOnTheThirteenLines) {
    QStringList values;
    // Each value holds a "=" of its own, to check that the reader splits only at the first one.
    for (int i = 0; i < 13; ++i) values.append(QStringLiteral("valor %1 = com igual").arg(i));
    profiles::Write(QStringLiteral("Sede"), values);
    QList<QPair<QString, QString>> lines;
    ASSERT_TRUE(profiles::Read(QStringLiteral("Sede"), lines));
    ASSERT_EQ(lines.size(), 13);
    for (int i = 0; i < 13; ++i) {
        // Read pairs the lines with profiles::Keys() in order.
        EXPECT_EQ(lines[i].first, profiles::Keys()[i]);
        EXPECT_EQ(lines[i].second, values[i]);  // everything after the first "="
    }
    // A name with a path part is refused: Write throws err::Error, and FilePath gives an empty
    // path for "a/b".
    EXPECT_THROW(profiles::Write(QStringLiteral("../fora"), values), err::Error);
    EXPECT_TRUE(profiles::FilePath(QStringLiteral("a/b")).isEmpty());
}

TEST_F(ProfilesTest, ReadingRuleSkipsOtherKeysAndTheLastLineWins) {
    writeProfile(QStringLiteral("Filial.rom"),
                 {QStringLiteral("dtUser=primeiro"), QStringLiteral("DTUSER=maiusculas"),
                  QStringLiteral("comentario"), QStringLiteral("dtUser=segundo"),
                  QStringLiteral("dtFriendlyName=Antigo"), QStringLiteral("Password=x=y")});
    // RegistryServer "ZUR" chooses the settings branch the profile is copied into.
    session::Session().RegistryServer = QStringLiteral("ZUR");
    profiles::CopyToSettings(QStringLiteral("Filial"), false);
    const QString zur = key(QStringLiteral("ZUR"));
    // Keys match case-sensitively, so DTUSER and the line without "=" are skipped; of the two
    // dtUser lines, the later one, "segundo", wins.
    EXPECT_EQ(setting(QStringLiteral("dtUser"), zur).toString(), QStringLiteral("segundo"));
    // Password goes to the branch's Upgrade sub-key and keeps everything after the first "=",
    // which gives "x=y".
    EXPECT_EQ(setting(QStringLiteral("Password"), zur + QStringLiteral("\\Upgrade")).toString(),
              QStringLiteral("x=y"));
    // dtFriendlyName is copied only when the second argument is true.
    EXPECT_FALSE(setting(QStringLiteral("dtFriendlyName"), zur).isValid());
    profiles::CopyToSettings(QStringLiteral("Filial"), true);
    EXPECT_EQ(setting(QStringLiteral("dtFriendlyName"), zur).toString(), QStringLiteral("Antigo"));
    profiles::CopyToSettings(QStringLiteral("NaoExiste"), true);  // nothing, no error
}

TEST_F(ProfilesTest, ListShowsProfilesThenTheCurrentSettingsAndSelectsTheOneInUse) {
    writeProfile(QStringLiteral("Sede.rom"), {QStringLiteral("dtUser=a")});
    writeProfile(QStringLiteral("Filial.rom"), {QStringLiteral("dtUser=b")});
    writeProfile(QStringLiteral("Norte.ROM"), {QStringLiteral("dtUser=c")});
    const QString current = QStringLiteral("(Usar as definições actuais)");

    // No dtFriendlyName (an empty one reads the same): the current settings are in use.
    session::frmLogin* w = session::frmLogin::Instance();
    // Profiles are listed by name in alphabetical order, the .ROM file included, and the
    // current-settings entry comes last.
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("Filial"), QStringLiteral("Norte"),
                                      QStringLiteral("Sede"), current}));
    EXPECT_EQ(w->FXServidor->currentText(), current);

    struct Case {
        const char* inUse;
        const char* selected;
    };
    // dtFriendlyName selects its profile only on an exact match. "sede" differs in case, and
    // "Norte" (from the Norte.ROM file) is listed but not selected; both fall back to the
    // current-settings entry.
    const Case cases[] = {{"Sede", "Sede"}, {"sede", "(Usar as definições actuais)"},
                          {"Norte", "(Usar as definições actuais)"}};
    for (const Case& c : cases) {
        set(QStringLiteral("dtFriendlyName"), QString::fromUtf8(c.inUse));
        // Refilling rebuilds the list without duplicating any item.
        w->FillServidores();
        EXPECT_EQ(listed(w), (QStringList{QStringLiteral("Filial"), QStringLiteral("Norte"),
                                          QStringLiteral("Sede"), current}));
        EXPECT_EQ(w->FXServidor->currentText(), QString::fromUtf8(c.selected)) << c.inUse;
    }
    // A profile whose extension is in capitals is read when chosen.
    QList<QPair<QString, QString>> lines;
    ASSERT_TRUE(profiles::Read(QStringLiteral("Norte"), lines));
    EXPECT_EQ(lines.value(0).second, QStringLiteral("c"));
}

TEST_F(ProfilesTest, LogonSettingsLinkAppliesTheChosenProfileWithItsName) {
    writeProfile(QStringLiteral("Sede.rom"),
                 {QStringLiteral("dtDataSource=sede:5432"), QStringLiteral("dtFriendlyName=Sede")});
    set(QStringLiteral("dtFriendlyName"), QStringLiteral("Sede"));
    session::frmLogin* w = session::frmLogin::Instance();
    ASSERT_EQ(w->FXServidor->currentText(), QStringLiteral("Sede"));
    // Label4_Click applies the profile chosen in FXServidor, and the profile's own friendly name
    // is stored with it.
    w->Label4_Click();
    EXPECT_EQ(setting(QStringLiteral("dtDataSource")).toString(), QStringLiteral("sede:5432"));
    EXPECT_EQ(setting(QStringLiteral("dtFriendlyName")).toString(), QStringLiteral("Sede"));
}

}  // namespace
}  // namespace sessiontest
