// The UI trace as a trial that drives the program from outside reads it: every box with its
// text and how it was answered, the keys it dropped, never a text typed into it nor a letter
// typed.
#include <gtest/gtest.h>

#include <QFile>
#include <QInputDialog>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/ui/Boxes.h"
#include "platform/ui/Trace.h"
#include "tests/support/Keyboard.h"

namespace {

TEST(Trace, TellsEachBoxAndHowItWasAnswered) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("trace.txt");
    qputenv("CONTAB_UI_TRACE", QFile::encodeName(file));
    QObject* tracer = ui::InstallTrace(false);
    qunsetenv("CONTAB_UI_TRACE");
    ASSERT_NE(tracer, nullptr);
    ui::script::clear();

    // On the screen: a Return typed before it showed and a letter typed right after are
    // dropped, a Return typed once it was read answers.
    ui::script::showOnScreen(3000);
    ui::script::answer(ui::No);
    testsupport::TypeIntoNextBox({{-1, Qt::Key_Return}, {100, Qt::Key_M}, {ui::kSettleMs + 300, Qt::Key_Return}});
    EXPECT_EQ(ui::MessageBox("tem a certeza que deseja continuar com a abertura?", ui::YesNo + ui::Question,
                             "Abertura do Exercício"),
              ui::Yes);
    ui::script::showOnScreen(0);
    // On the screen with a masked field: a letter typed before it showed, letters typed
    // into it and a Return typed too soon.
    testsupport::TypeIntoNextBox({{-1, Qt::Key_Q},
                                  {0, Qt::Key_Z},
                                  {60, Qt::Key_X},
                                  {120, Qt::Key_Return},
                                  {ui::kSettleMs + 300, Qt::Key_J},
                                  {ui::kSettleMs + 360, Qt::Key_Return}});
    const std::unique_ptr<QInputDialog> masked = ui::NewInputBox("Digite a password:", "Acesso", "", true);
    EXPECT_EQ(ui::WaitForAnswer(*masked).result, QDialog::Accepted);
    EXPECT_EQ(masked->textValue().toStdString(), "zxj");
    // Not on the screen: scripted, and with no one to answer.
    ui::script::answer("1234");
    ui::InputBox("Digite a password:", "Acesso", "", true);
    ui::MessageBox("Abertura de contas concluído com sucesso!\nFim.", ui::Information, "Abertura do Exercício");
    delete tracer;

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString all = QString::fromUtf8(f.readAll());
    const QStringList lines = all.split('\n', Qt::SkipEmptyParts);
    // A letter is never named: it may be a letter of an access code typed ahead.
    const QStringList expected{
        "key dropped\tAbertura do Exercício\tReturn\tbefore it showed",
        "window\t\tAbertura do Exercício",
        "box shown\tAbertura do Exercício\ttem a certeza que deseja continuar com a abertura\\?",
        "key dropped\tAbertura do Exercício\t\\*\t\\d+ ms",
        "box\tAbertura do Exercício\ttem a certeza que deseja continuar com a abertura\\?\tSim\tkey Return\t\\d+ ms",
        "key dropped\tAcesso\t\\*\tbefore it showed",
        "window\t\tAcesso",
        "box shown\tAcesso\tDigite a password:",
        "key dropped\tAcesso\tReturn\t\\d+ ms",
        "box\tAcesso\tDigite a password:\tOK\tscripted",
        "box\tAbertura do Exercício\tAbertura de contas concluído com sucesso!\\\\nFim.\tOK\tunattended",
    };
    ASSERT_EQ(lines.size(), expected.size()) << all.toStdString();
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(expected[i])).match(lines[i]).hasMatch())
            << lines[i].toStdString();
    // What is typed into a box stays out of the trace.
    EXPECT_FALSE(all.contains("1234"));
    for (const QString& line : lines)
        for (const QString& field : line.split('\t'))
            EXPECT_FALSE(QStringList({"m", "q", "z", "x", "j"}).contains(field, Qt::CaseInsensitive))
                << line.toStdString();
}

}  // namespace
