// The UI trace as a trial that drives the program from outside reads it: every box with its
// text and how it was answered, the keys it dropped, never a text typed into it nor a letter
// typed, and no key at all of a masked box (an access code).
#include <gtest/gtest.h>

#include <QFile>
#include <QInputDialog>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/ui/Boxes.h"
#include "platform/ui/Trace.h"
#include "tests/support/Keyboard.h"

namespace {

constexpr int Before = -1;                 // typed before the box was on the screen
constexpr int Read = ui::kSettleMs + 300;  // typed once the box has been read

// A trace written into a file of its own while it lives.
class TraceFile {
public:
    TraceFile() {
        EXPECT_TRUE(dir_.isValid());
        qputenv("CONTAB_UI_TRACE", QFile::encodeName(dir_.filePath("trace.txt")));
        tracer_ = ui::InstallTrace(false);
        qunsetenv("CONTAB_UI_TRACE");
        EXPECT_NE(tracer_, nullptr);
    }
    ~TraceFile() { delete tracer_; }

    // Stops the trace; its whole text.
    QString read() {
        delete tracer_;
        tracer_ = nullptr;
        QFile f(dir_.filePath("trace.txt"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

private:
    QTemporaryDir dir_;
    QObject* tracer_ = nullptr;
};

// Each line of the trace matches the pattern of its place, and no field of any line is one
// of `typed` (letters or texts typed, which may be an access code).
void ExpectLines(const QString& all, const QStringList& expected, const QStringList& typed) {
    const QStringList lines = all.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), expected.size()) << all.toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(expected[i])).match(lines[i]).hasMatch())
            << lines[i].toStdString();
    for (const QString& line : lines)
        for (const QString& field : line.split('\t'))
            EXPECT_FALSE(typed.contains(field, Qt::CaseInsensitive)) << line.toStdString();
}

TEST(Trace, TellsEachBoxAndHowItWasAnswered) {
    TraceFile trace;
    ui::script::clear();
    // On the screen: a Return typed before it showed and a letter typed right after are
    // dropped, a Return typed once it was read answers.
    ui::script::showOnScreen(3000);
    ui::script::answer(ui::No);
    testsupport::TypeIntoNextBox({{Before, Qt::Key_Return}, {100, Qt::Key_M}, {Read, Qt::Key_Return}});
    EXPECT_EQ(ui::MessageBox("tem a certeza que deseja continuar com a abertura?", ui::YesNo + ui::Question,
                             "Abertura do Exercício"),
              ui::Yes);
    ui::script::showOnScreen(0);
    // Not on the screen: scripted, and with no one to answer.
    ui::script::answer("1234");
    ui::InputBox("Digite a password:", "Acesso", "", true);
    ui::MessageBox("Abertura de contas concluído com sucesso!\nFim.", ui::Information, "Abertura do Exercício");
    ui::script::clear();

    // A letter is never named: it may be a letter of an access code typed ahead.
    ExpectLines(trace.read(),
                {
                    "key dropped\tAbertura do Exercício\tReturn\tbefore it showed",
                    "window\t\tAbertura do Exercício",
                    "box shown\tAbertura do Exercício\ttem a certeza que deseja continuar com a abertura\\?",
                    "key dropped\tAbertura do Exercício\t\\*\t\\d+ ms",
                    "box\tAbertura do Exercício\ttem a certeza que deseja continuar com a abertura\\?\tSim\tkey "
                    "Return\t\\d+ ms",
                    "box\tAcesso\tDigite a password:\tOK\tscripted",
                    "box\tAbertura do Exercício\tAbertura de contas concluído com sucesso!\\\\nFim.\tOK\tunattended",
                },
                {"m", "1234"});
}

// The keys that reached a box, how many and when, with Shift and Backspace named, would
// tell the length of an access code typed into a masked box and its corrections: a masked
// box tells only that it showed and how it was answered. The same keys into a box that is
// not masked are told as ever. Letters, Shift and Backspace before the box was on the
// screen (dropped), letters, Shift and Backspace right after (taken), a Return too soon
// (dropped), a letter and Shift once read, and the Return that answers.
TEST(Trace, AMaskedBoxTellsNoKeyDroppedOrTaken) {
    const std::vector<testsupport::KeyAt> keys{
        {Before, Qt::Key_Q},  {Before, Qt::Key_Shift}, {Before, Qt::Key_Backspace}, {0, Qt::Key_Z},
        {60, Qt::Key_Shift},  {100, Qt::Key_X},        {160, Qt::Key_Backspace},    {220, Qt::Key_Y},
        {280, Qt::Key_Return}, {Read, Qt::Key_J},       {Read + 60, Qt::Key_Shift},  {Read + 120, Qt::Key_Return},
    };
    const struct {
        bool masked;
        const char* title;
        const char* prompt;
        QStringList lines;
    } cases[] = {
        {true,
         "Alteração de Documento de Sistema",
         "Digite a password:",
         {
             "window\t\tAlteração de Documento de Sistema",
             "box shown\tAlteração de Documento de Sistema\tDigite a password:",
             "box\tAlteração de Documento de Sistema\tDigite a password:\tOK\tkey Return\t\\d+ ms",
         }},
        {false,
         "ID de Registo",
         "introduza o nº de sério relacionado:",
         {
             "key dropped\tID de Registo\t\\*\tbefore it showed",
             // Shift as the key sequence names it, with the modifier it sets
             "key dropped\tID de Registo\t(Shift\\+)?Shift\tbefore it showed",
             "key dropped\tID de Registo\tBackspace\tbefore it showed",
             "window\t\tID de Registo",
             "box shown\tID de Registo\tintroduza o nº de sério relacionado:",
             "key dropped\tID de Registo\tReturn\t\\d+ ms",
             "box\tID de Registo\tintroduza o nº de sério relacionado:\tOK\tkey Return\t\\d+ ms",
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TraceFile trace;
        ui::script::clear();
        // On the screen; the queued text only if no key answered it.
        ui::script::showOnScreen(3000);
        ui::script::answer("nunca");
        testsupport::TypeIntoNextBox(keys);
        EXPECT_EQ(ui::InputBox(c.prompt, c.title, "", c.masked).toStdString(), "zyj");
        ui::script::showOnScreen(0);
        ui::script::clear();
        ExpectLines(trace.read(), c.lines, {"q", "z", "x", "y", "j", "zyj", "nunca"});
        QTest::qWait(100);  // no key of this case left for the next
    }
}

}  // namespace
