// Rich-text templates: replacing placeholders, writing plain text as RTF, the repeated
// row, and reading and saving the documents.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modRtfTemplate.h"
#include "Shared_Modules/modSession.h"
#include "platform/error/Error.h"
#include "platform/files/AnsiText.h"
#include "platform/files/SafeWrite.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Boxes.h"

using sm::RtfTemplate;

namespace {

// Runs f and gives the number of the err::Error it throws, or 0 when it returns normally. Any
// other exception passes through, so a test can compare error numbers in one expression.
long errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const err::Error& e) {
        return e.number();
    }
    return 0;
}

// Matching ignores case, so <<codigo>> finds <<CODIGO>> and é finds É. It scans from the left and
// consumes each match: in "aaa" the first "aa" becomes "b", and the lone "a" left cannot match,
// giving "ba". An empty find text or an empty source comes back unchanged.
TEST(StringReplace, EveryOccurrenceAnyCaseFromTheLeft) {
    const struct {
        const char* source;
        const char* find;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"abcABC", "b", "x", "axcAxC"},
        {"aaa", "aa", "b", "ba"},
        {"aXa", "a", "aa", "aaXaa"},           // what is put in is not searched again
        {"<<a>>-<<A>>", "<<a>>", "", " - "},   // an empty replacement is one blank
        {"abc", "", "x", "abc"},
        {"", "a", "x", ""},
        {"Saldo <<CODIGO>>", "<<codigo>>", "11", "Saldo 11"},
        {"Conta ç É", "é", "e", "Conta ç e"},
    };
    // The message names the source and the find text so a failing row of the table can be told
    // apart.
    for (const auto& c : cases)
        EXPECT_EQ(sm::StringReplace(QString::fromUtf8(c.source), QString::fromUtf8(c.find),
                                    QString::fromUtf8(c.replacement)),
                  QString::fromUtf8(c.expected))
            << c.source << " / " << c.find;
    // A number is turned into its text before replacing; "12.5" holds no comma, so it comes back
    // as it was.
    EXPECT_EQ(sm::StringReplace(12.5, QStringLiteral(","), QStringLiteral(".")), QStringLiteral("12.5"));
    // A null QVariant is not taken as empty text: it raises error 94.
    EXPECT_EQ(errorOf([] { sm::StringReplace(QVariant(), QStringLiteral("a"), QStringLiteral("b")); }), 94);
}

TEST(StringRTF, PlainTextAsTheBodyOfADocument) {
    const struct {
        const char* text;
        const char* rtf;
    } cases[] = {
        {"Caixa 1", "Caixa 1"},
        {"{chave} a\\b", "\\{chave\\} a\\\\b"},
        {"Depósitos à ordem", "Dep\\'f3sitos \\'e0 ordem"},
        {"€ 5", "\\'80 5"},
        {"<<descrit>>", "\\'3c\\'3cdescrit>>"},  // no value can become a placeholder
        {"a\r\nb\nc\rd", "a\\par b\\par c\\par d"},
        {"a\tb", "a\\tab b"},
        {"Ωmega", "\\u937?mega"},
        {"\xef\xbf\xbd", "\\u-3?"},               // above 0x7FFF: a negative number
        {"\xf0\x9f\x98\x80", "\\u-10179?\\u-8704?"}, // beyond the basic plane: two halves
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sm::StringRTF(QString::fromUtf8(c.text)), QString::fromUtf8(c.rtf)) << c.text;
}

// A template with a caption row and a detail row in one table, totals below.
const char* const kTable =
    "{\\rtf1 <<titulo>>\\par\r\n"
    "\\trowd\\cellx100 <<cap1>>\\cell\\row\r\n"
    "\\trowd\\cellx100 <<codigo>> <<valor>>\\cell\\row\r\n"
    "\\pard Total <<total>>\\par}";

// Cuts the detail row found by <<codigo>>, puts one filled copy per code in order, then fills the
// caption. The caption row lies outside the block, so a Replace after the rows still reaches it;
// <<titulo>> and <<total>> are left as they are.
QString filled(RtfTemplate& doc, const QStringList& codes) {
    const sm::RowBlock block = doc.CutRowBlock({QStringLiteral("<<codigo>>")});
    for (const QString& code : codes)
        doc.PutRow(RtfTemplate::FillRow(block, {{QStringLiteral("<<codigo>>"), code},
                                                 {QStringLiteral("<<valor>>"), QStringLiteral("v") + code}}));
    doc.Replace(QStringLiteral("<<cap1>>"), QStringLiteral("Conta"));
    return doc.Text();
}

TEST(RtfTemplate, TheDetailRowStandsOncePerRecordInOrderTheCaptionRowOnce) {
    RtfTemplate doc;
    doc.SetText(QString::fromLatin1(kTable));
    // Each record gets the block's \trowd...\cell body with both placeholders replaced, so code
    // "12" gives "12 v12".
    EXPECT_EQ(filled(doc, {"11", "12", "2"}),
              QStringLiteral("{\\rtf1 <<titulo>>\\par\r\n"
                             "\\trowd\\cellx100 Conta\\cell\\row\r\n"
                             "\\trowd\\cellx100 11 v11\\cell\\row\r\n"
                             "\\trowd\\cellx100 12 v12\\cell\\row\r\n"
                             "\\trowd\\cellx100 2 v2\\cell\\row\r\n"
                             "\\pard Total <<total>>\\par}"));
}

// Locators are tried in list order and matched without regard to case, and the first one present
// decides. The block runs from the "\row" before it to just before the next "\row", so it starts
// with the end marker of the row above. "<<codigo>>" does not occur inside "<<codigo_descrit>>",
// so that case is decided by the second locator. The "\row" marker itself must match exactly, so
// "\Row" is not one.
TEST(RtfTemplate, CutsTheBlockOfTheFirstLocatorThatOccurs) {
    const struct {
        const char* text;
        QStringList locators;
        const char* block;  // nullptr: no block
    } cases[] = {
        {kTable, {"<<codigo>>"}, "\\row\r\n\\trowd\\cellx100 <<codigo>> <<valor>>\\cell"},
        {kTable, {"<<nenhum>>", "<<CODIGO>>"}, "\\row\r\n\\trowd\\cellx100 <<codigo>> <<valor>>\\cell"},
        // The first locator found decides even when a later one stands earlier.
        {kTable, {"<<valor>>", "<<cap1>>"}, "\\row\r\n\\trowd\\cellx100 <<codigo>> <<valor>>\\cell"},
        {kTable, {"<<titulo>>"}, nullptr},  // no row marker before it
        {kTable, {"<<total>>"}, nullptr},   // none after it
        {kTable, {"<<nenhum>>"}, nullptr},
        {"\\row <<codigo_descrit>>\\row", {"<<codigo>>", "<<codigo_descrit>>"}, "\\row <<codigo_descrit>>"},
        {"\\Row <<codigo>>\\row", {"<<codigo>>"}, nullptr},  // the marker's case counts
    };
    for (const auto& c : cases) {
        RtfTemplate doc;
        doc.SetText(QString::fromLatin1(c.text));
        const sm::RowBlock b = doc.CutRowBlock(c.locators);
        // A block is valid exactly when the table expects one.
        EXPECT_EQ(b.isValid(), c.block != nullptr) << c.text;
        if (c.block) EXPECT_EQ(b.text, QString::fromLatin1(c.block)) << c.text;
    }
}

// After the cut the template row still stands in the text, so Blank turns each placeholder into
// one blank. "\cellx100 <<codigo>> <<valor>>\cell" becomes "\cellx100", four spaces (the two
// original ones plus two blanks) and "\cell".
TEST(RtfTemplate, WithoutRecordsTheRowStaysOnceWithBlanks) {
    RtfTemplate doc;
    doc.SetText(QString::fromLatin1(kTable));
    doc.CutRowBlock({QStringLiteral("<<codigo>>")});
    doc.Blank({QStringLiteral("<<codigo>>"), QStringLiteral("<<valor>>")});
    EXPECT_TRUE(doc.Text().contains(QStringLiteral("\\trowd\\cellx100    \\cell\\row\r\n\\pard")));
    // Rows put in afterwards still replace the row as it now stands.
    doc.PutRow(QStringLiteral("\\row X"));
    // Only the caption row's \trowd remains: the first PutRow replaced the blanked row's whole
    // block span with "\row X". That text now sits between "<<cap1>>\cell" and the template's
    // closing "\row".
    EXPECT_EQ(doc.Text().count(QStringLiteral("\\trowd")), 1);
    EXPECT_TRUE(doc.Text().contains(QStringLiteral("<<cap1>>\\cell\\row X\\row\r\n\\pard")));
}

// Replacements between PutRow calls do not move where later rows go: here one lengthens the text
// before the rows and one changes text after them. An empty value, as for <<valor>>, becomes a
// blank, giving "1" and two spaces. BlankRow blanks every listed placeholder, giving four spaces
// just as Blank does.
TEST(RtfTemplate, ReplacingTheWholeDocumentKeepsThePlaceOfTheRows) {
    RtfTemplate doc;
    doc.SetText(QString::fromLatin1(kTable));
    const sm::RowBlock block = doc.CutRowBlock({QStringLiteral("<<codigo>>")});
    doc.Replace(QStringLiteral("<<titulo>>"), QStringLiteral("Um título bem mais comprido"));
    doc.PutRow(RtfTemplate::FillRow(block, {{QStringLiteral("<<codigo>>"), QStringLiteral("1")},
                                             {QStringLiteral("<<valor>>"), QString()}}));
    doc.Replace(QStringLiteral("<<total>>"), QStringLiteral("9"));
    doc.PutRow(RtfTemplate::BlankRow(block, {QStringLiteral("<<codigo>>"), QStringLiteral("<<valor>>")}));
    EXPECT_EQ(doc.Text(), QStringLiteral("{\\rtf1 Um título bem mais comprido\\par\r\n"
                                         "\\trowd\\cellx100 <<cap1>>\\cell\\row\r\n"
                                         "\\trowd\\cellx100 1  \\cell\\row\r\n"
                                         "\\trowd\\cellx100    \\cell\\row\r\n"
                                         "\\pard Total 9\\par}"));
}

TEST(RtfTemplate, ManyRowsAreSplicedInOnce) {
    RtfTemplate doc;
    doc.SetText(QString::fromLatin1(kTable));
    const sm::RowBlock block = doc.CutRowBlock({QStringLiteral("<<codigo>>")});
    for (int i = 0; i < 20000; ++i)
        doc.PutRow(RtfTemplate::FillRow(block, {{QStringLiteral("<<codigo>>"), QString::number(i)},
                                                 {QStringLiteral("<<valor>>"), QString()}}));
    // Every put row begins with the "\row" that closes the row above, so 20000 rows plus the
    // template's closing "\row" give 20001.
    EXPECT_EQ(doc.Text().count(QStringLiteral("\\row")), 20001);
    // The last row, number 19999, stands directly before the totals paragraph.
    EXPECT_TRUE(doc.Text().contains(QStringLiteral("cellx100 19999  \\cell\\row\r\n\\pard")));
}

// Each test starts with no scripted message boxes and no registry branch chosen. The Templates
// setting of the Contabilidade branch points at the test's own temporary folder.
class TemplateFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ui::script::clear();
        sm::Module().RegistryServer.clear();
        setTemplates(dir.path());
    }
    // The branch is cleared again so a branch chosen here does not reach later tests.
    void TearDown() override { sm::Module().RegistryServer.clear(); }
    static void setTemplates(const QString& folder) {
        ASSERT_TRUE(sm::DefinirValorString(sm::SettingsKey(QStringLiteral("Contabilidade")),
                                           QStringLiteral("Templates"), folder));
    }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    QTemporaryDir dir;
};

TEST_F(TemplateFiles, ReadsTheTemplateOfTheTemplatesFolderInWindows1252) {
    // 0xE9 is é in Windows-1252. The literal is split because a following "b" would otherwise be
    // read as part of the hex escape.
    write(QStringLiteral("Modelo.doc"), QByteArray("{\\rtf1 D\xe9" "bito <<x>>}"));
    RtfTemplate doc;
    ASSERT_TRUE(doc.ReadTemplate(QStringLiteral("Modelo.doc")));
    EXPECT_EQ(doc.Text(), QString::fromUtf8("{\\rtf1 Débito <<x>>}"));
    // Reading records the branch where the Templates setting was found.
    EXPECT_EQ(sm::Module().RegistryServer, QStringLiteral("Contabilidade"));
    // A file missing from the folder raises error 53 rather than returning false, and no box is
    // shown for it.
    EXPECT_EQ(errorOf([&] { doc.ReadTemplate(QStringLiteral("Outro.doc")); }), 53);
    EXPECT_TRUE(ui::script::shown().isEmpty());
}

TEST_F(TemplateFiles, AnEmptyTemplatesSettingIsToldAMissingOneFails) {
    // Empty in the registry (an empty text in the shadow file reads as no text there).
    ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Quendra\\Contabilidade")));
    // The setting exists but is empty: it is written empty here and again through setTemplates.
    ASSERT_TRUE(sm::DefinirValorString(sm::SettingsKey(QStringLiteral("Contabilidade")), QStringLiteral("Templates"),
                                       QString(), true));
    setTemplates(QString());
    RtfTemplate doc;
    // An empty setting is told to the user in one information box with an OK button, and
    // ReadTemplate returns false.
    EXPECT_FALSE(doc.ReadTemplate(QStringLiteral("Modelo.doc")));
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].text,
              QString::fromUtf8("Erro nas definições do Registry, não está definida a string de Templates."));
    EXPECT_EQ(ui::script::shown()[0].buttons, ui::OKOnly | ui::Information);
    // A branch that lacks the setting altogether raises error 94 instead of showing a box.
    sm::Module().RegistryServer = QStringLiteral("OutroRamo");  // a branch without the setting
    EXPECT_EQ(errorOf([&] { doc.ReadTemplate(QStringLiteral("Modelo.doc")); }), 94);
}

TEST_F(TemplateFiles, SavesInWindows1252EndingWithCrLf) {
    RtfTemplate doc;
    doc.SetText(QString::fromUtf8("{\\rtf1 Crédito}"));
    const QString out = dir.filePath(QStringLiteral("Saida.doc"));
    // Save returns the path it wrote. The text is encoded in Windows-1252 and a CR LF is added at
    // the end.
    EXPECT_EQ(doc.Save(out), out);
    EXPECT_EQ(read(QStringLiteral("Saida.doc")), QByteArray("{\\rtf1 Cr\xe9" "dito}\r\n"));
    // No other file is left in the folder after a successful save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left
}

TEST_F(TemplateFiles, ADocumentInUseIsNotWrittenAndTheOldOneStays) {
    write(QStringLiteral("Saida.doc"), "velho");
    RtfTemplate doc;
    doc.SetText(QStringLiteral("novo"));
    const QString out = dir.filePath(QStringLiteral("Saida.doc"));
    // Open in the office suite: its lock file beside it.
    write(QStringLiteral(".~lock.Saida.doc#"), "lock");
    // A lock file named ".~lock.<name>#" beside the target makes Save refuse with
    // PermissionDenied, leaving the old content.
    EXPECT_EQ(errorOf([&] { doc.Save(out); }), sm::PermissionDenied);
    EXPECT_EQ(read(QStringLiteral("Saida.doc")), QByteArray("velho"));
    QFile::remove(dir.filePath(QStringLiteral(".~lock.Saida.doc#")));
    // A full disk.
    files::testing::failWritesAfter(QStringLiteral("Saida.doc"), 2);
    // With the injected write failure for Saida.doc, Save raises 61 and the old content stays. The
    // injection is reset right after so later writes are not affected.
    EXPECT_EQ(errorOf([&] { doc.Save(out); }), 61);
    files::testing::failWritesAfter(QString(), 0);
    EXPECT_EQ(read(QStringLiteral("Saida.doc")), QByteArray("velho"));
    // A refused write.
    ASSERT_EQ(chmod(QFile::encodeName(dir.filePath(QStringLiteral("Saida.doc"))).constData(), 0444), 0);
    // When file modes are not enforced, as for a privileged user, a read-only file stays writable
    // and the check cannot be made.
    if (QFileInfo(out).isWritable()) GTEST_SKIP() << "Running with rights that ignore file modes.";
    // A read-only target also gives PermissionDenied and keeps the old content.
    EXPECT_EQ(errorOf([&] { doc.Save(out); }), sm::PermissionDenied);
    EXPECT_EQ(read(QStringLiteral("Saida.doc")), QByteArray("velho"));
}

// A document written as its rows come is the document that the same steps make whole in
// memory, replacements after the rows included; the rows are in its temporary file while
// it is being made, and the old file stays until it is finished.
TEST_F(TemplateFiles, WrittenAsRowsComeItIsTheSameDocument) {
    // The values applied after the rows are a blank for <<valor>> where rows kept it, the caption,
    // and <<TOTAL>>, which matches <<total>> because matching ignores case.
    const sm::FieldValues finishing = {{QStringLiteral("<<valor>>"), QString()},
                                       {QStringLiteral("<<cap1>>"), QString::fromUtf8("Conta")},
                                       {QStringLiteral("<<TOTAL>>"), QStringLiteral("9")}};
    // With no codes the template row stays as it is. A template lacking "\row" gets no block cut
    // at all, and both ways must still agree.
    struct Case {
        const char* what;
        const char* text;
        QStringList codes;       // one row each
        bool leaveValue;         // the rows keep <<valor>> for the replacements after them
    } cases[] = {
        {"rows", kTable, {"1", "22", "Crédito"}, false},
        {"rows that keep a placeholder", kTable, {"1", "2"}, true},
        {"no row: the template's row stays", kTable, {}, true},
        {"no place for rows", "{\\rtf1 <<codigo>> <<TOTAL>>}", {"1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds one document either way. The whole way replaces the finishing values in memory
        // after the rows. The streamed way hands them to WriteAsRowsCome, which is called after
        // the block is cut and before any row is put.
        auto make = [&](RtfTemplate& doc, const QString& out, bool asRowsCome) {
            doc.SetText(QString::fromUtf8(c.text));
            doc.Replace(QStringLiteral("<<titulo>>"), QString::fromUtf8("Título"));
            const sm::RowBlock block = doc.CutRowBlock({QStringLiteral("<<codigo>>")});
            if (asRowsCome) doc.WriteAsRowsCome(out, finishing);
            for (const QString& code : c.codes) {
                sm::FieldValues values{{QStringLiteral("<<codigo>>"), code}};
                if (!c.leaveValue) values.append({QStringLiteral("<<valor>>"), QStringLiteral("v") + code});
                doc.PutRow(RtfTemplate::FillRow(block, values));
            }
            if (!asRowsCome)
                for (const auto& f : finishing) doc.Replace(f.first, f.second);
            return doc.Save(out);
        };
        RtfTemplate whole, streamed;
        make(whole, dir.filePath(QStringLiteral("Inteiro.doc")), false);
        const QString out = dir.filePath(QStringLiteral("Saida.doc"));
        EXPECT_EQ(make(streamed, out, true), out);
        // The streamed file must equal the whole one byte for byte.
        EXPECT_EQ(read(QStringLiteral("Saida.doc")), read(QStringLiteral("Inteiro.doc")));
    }
    // After all cases only the two outputs remain, so no temporary file outlives a finished
    // document.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("Inteiro.doc"), QStringLiteral("Saida.doc")}));

    // Many rows: they reach the temporary file as they come, none held in the document.
    write(QStringLiteral("Saida.doc"), "velho");
    RtfTemplate doc;
    doc.SetText(QString::fromLatin1(kTable));
    const sm::RowBlock block = doc.CutRowBlock({QStringLiteral("<<codigo>>")});
    const QString out = dir.filePath(QStringLiteral("Saida.doc"));
    doc.WriteAsRowsCome(out, finishing);
    // One row of about 1000 characters, put 4000 times.
    const QString row = RtfTemplate::FillRow(block, {{QStringLiteral("<<codigo>>"), QString(1000, QLatin1Char('x'))}});
    for (int i = 0; i < 4000; ++i) doc.PutRow(row);  // about 4 MB
    const QStringList temporary =
        QDir(dir.path()).entryList({QStringLiteral("Saida.doc.tmp.*")}, QDir::Files | QDir::Hidden);
    // While rows are put, exactly one temporary exists, named after the target plus ".tmp.", and
    // it already holds over 3 MB. Meanwhile the document text stays under 200 characters and
    // Saida.doc still holds the old content.
    ASSERT_EQ(temporary.size(), 1);
    EXPECT_GE(QFileInfo(dir.filePath(temporary[0])).size(), 3 * 1000 * 1000);
    EXPECT_LT(doc.Text().size(), 200);
    EXPECT_EQ(read(QStringLiteral("Saida.doc")), QByteArray("velho"));
    doc.Save(out);
    // Save finishes it: 4000 rows plus the closing "\row".
    EXPECT_EQ(read(QStringLiteral("Saida.doc")).count("\\row"), 4001);
}

// Written as its rows come, a document still open is refused before anything is written,
// and a full disk on the way leaves the old one and no temporary file.
TEST_F(TemplateFiles, WrittenAsRowsComeAFailureLeavesTheOldDocument) {
    write(QStringLiteral("Saida.doc"), "velho");
    const QString out = dir.filePath(QStringLiteral("Saida.doc"));
    write(QStringLiteral(".~lock.Saida.doc#"), "lock");
    RtfTemplate open;
    open.SetText(QString::fromLatin1(kTable));
    open.CutRowBlock({QStringLiteral("<<codigo>>")});
    // The lock is checked as WriteAsRowsCome starts, so it throws before any row is put.
    EXPECT_EQ(errorOf([&] { open.WriteAsRowsCome(out, {}); }), sm::PermissionDenied);
    QFile::remove(dir.filePath(QStringLiteral(".~lock.Saida.doc#")));

    // The injected failure strikes partway through about 3 MB of rows. Save reports it, not the
    // PutRow calls, which errorOf does not wrap.
    files::testing::failWritesAfter(QStringLiteral("Saida.doc"), 1000);
    RtfTemplate doc;
    doc.SetText(QString::fromLatin1(kTable));
    const sm::RowBlock block = doc.CutRowBlock({QStringLiteral("<<codigo>>")});
    doc.WriteAsRowsCome(out, {});
    for (int i = 0; i < 3000; ++i)
        doc.PutRow(RtfTemplate::FillRow(block, {{QStringLiteral("<<codigo>>"), QString(1000, QLatin1Char('x'))}}));
    EXPECT_EQ(errorOf([&] { doc.Save(out); }), 61);
    files::testing::failWritesAfter(QString(), 0);
    EXPECT_EQ(read(QStringLiteral("Saida.doc")), QByteArray("velho"));
    // The failed save leaves the old file and removes its temporary.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("Saida.doc")}));
}

}  // namespace
