// The open-file dialog and the server set-up wizard's "Procurar".
#include <gtest/gtest.h>

#include "main/session/frmStartUP.h"
#include "main/session/modOpenFile.h"
#include "tests/main/firstrun/FirstRunFixture.h"

namespace {
using namespace firstrun;

// Turns the readable form into the real one: each '|' becomes NUL, so "A|*.*||" is A, NUL, *.*,
// NUL, NUL.
QString nul(const char* text) {
    QString s = QString::fromUtf8(text);
    s.replace(QLatin1Char('|'), QChar(u'\0'));
    return s;
}

TEST(OpenFileTest, FilterStrings) {
    const struct {
        QStringList texts;
        const char* expected;  // "|" stands for NUL
    } cases[] = {
        {{}, ""},
        {{"Todos os ficheiros", "*.*"}, "Todos os ficheiros|*.*||"},
        {{"All Files"}, "All Files|*.*|*.*|*.*||"},
        {{"Documentos", "*.doc"}, "Documentos|*.doc|*.*|*.*||"},
        {{"Documentos", "*.doc", "Todos", "*.*"}, "Documentos|*.doc|Todos|*.*||"},
        {{"Documentos", "*.DOC", "Outros"}, "Documentos|*.DOC|Outros|*.*|*.*|*.*||"},
    };
    // As the cases show, an empty list gives an empty string. A description without a pattern gets
    // "*.*". A list that does not end with a given "*.*" pattern gets an extra "*.*", "*.*" pair.
    // The whole string ends in an extra NUL.
    for (const auto& c : cases)
        EXPECT_EQ(comdlg::MSA_CreateFilterString(c.texts), nul(c.expected)) << c.texts.join(',').toStdString();
}

TEST(OpenFileTest, ChosenPathCancelAndBufferLimit) {
    ui::script::clear();
    // The spaces around the answer are trimmed from the returned path.
    ui::script::answer(QStringLiteral("  /dados/Modelos/Balancete.doc "));
    EXPECT_EQ(comdlg::OpenFileName(QStringLiteral("/dados"), QStringLiteral("Título"),
                                   QStringLiteral("Todos os ficheiros"), QStringLiteral("*.*")),
              QStringLiteral("/dados/Modelos/Balancete.doc"));
    ASSERT_EQ(ui::script::shown().size(), 1);
    EXPECT_EQ(ui::script::shown()[0].kind, QStringLiteral("OpenFile"));
    EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Título"));
    // The dialog's initial folder is recorded as the shown text.
    EXPECT_EQ(ui::script::shown()[0].text, QStringLiteral("/dados"));

    // A null answer is a cancelled dialog, and it gives an empty path.
    ui::script::answer(QVariant());  // cancelled
    EXPECT_EQ(comdlg::OpenFileName(QStringLiteral("/"), QStringLiteral("T"), QStringLiteral("A"),
                                   QStringLiteral("*.*")),
              QString());

    // A slash and 510 letters make 511 characters, the longest answer that comes back whole.
    const QString fits = QLatin1Char('/') + QString(510, QLatin1Char('a'));
    ui::script::answer(fits);
    EXPECT_EQ(comdlg::OpenFileName(QStringLiteral("/"), QStringLiteral("T"), QStringLiteral("A"),
                                   QStringLiteral("*.*")).size(),
              511);
    ui::script::answer(fits + QLatin1Char('b'));  // 512 characters: the dialog fails
    EXPECT_EQ(comdlg::OpenFileName(QStringLiteral("/"), QStringLiteral("T"), QStringLiteral("A"),
                                   QStringLiteral("*.*")),
              QString());
}

TEST(OpenFileTest, AnswerRecordOffsets) {
    ui::script::clear();
    ui::script::answer(QStringLiteral("/dados/Balancete.doc"));
    comdlg::MSAOF request;
    ASSERT_TRUE(comdlg::MSA_GetOpenFileName(request));
    EXPECT_EQ(request.strFullPathReturned, QStringLiteral("/dados/Balancete.doc"));
    // "/dados/" is 7 characters, so the name starts at index 7; "/dados/Balancete." is 17, so the
    // extension starts at index 17.
    EXPECT_EQ(request.nFileOffset, 7);
    EXPECT_EQ(request.nFileExtension, 17);
    // The name buffer is padded to BufferSize, with the file name first and a NUL after it.
    EXPECT_EQ(request.strFileNameReturned.size(), comdlg::BufferSize);
    EXPECT_TRUE(request.strFileNameReturned.startsWith(QStringLiteral("Balancete.doc") + QChar(u'\0')));
}

class ProcurarTest : public FirstRunTest {};

TEST_F(ProcurarTest, TakesTheChosenFilesFolder) {
    const struct {
        QVariant answer;
        const char* expected;
    } cases[] = {
        {QStringLiteral("/dados/Modelos/Balancete.doc"), "/dados/Modelos"},
        {QStringLiteral("C:\\Modelos\\Balancete.doc"), "C:\\Modelos"},
        {QStringLiteral("C:\\Modelos/sub\\x/Diario.doc"), "C:\\Modelos/sub\\x"},
        {QStringLiteral("/a.doc"), ""},
        {QVariant(), "antes"},  // cancelled: the field keeps its text
    };
    for (const auto& c : cases) {
        // A new window for each case, so each starts from a field that holds "antes".
        auto* w = new frmStartUP;
        field(w, "FXTemplates")->setText(QStringLiteral("antes"));
        ui::script::clear();
        ui::script::answer(c.answer);
        // Command4 opens one dialog. The field takes the path up to its last '/' or '\', whichever
        // comes later: "C:\Modelos/sub\x/Diario.doc" gives "C:\Modelos/sub\x". A file in the root
        // gives an empty folder.
        click(w, "Command4");
        EXPECT_EQ(field(w, "FXTemplates")->text(), QString::fromUtf8(c.expected))
            << c.answer.toString().toStdString();
        ASSERT_EQ(ui::script::shown().size(), 1);
        EXPECT_EQ(ui::script::shown()[0].title, QStringLiteral("Template de Impressão"));
        delete w;
    }
}

}  // namespace
