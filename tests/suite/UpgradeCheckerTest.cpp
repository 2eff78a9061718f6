// The new-version checker stand-in answers "no new version" unless its setting says
// otherwise.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLibrary>

#include "Shared_Modules/modRegistry.h"
#include "platform/com/Com.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Takes the checker's answer as a call to one of its invokable methods and records which one was
// called.
class Answers : public QObject {
    Q_OBJECT
public:
    QStringList heard;
    Q_INVOKABLE void NovaVersao_Alert() { heard << "nova"; }
    Q_INVOKABLE void NotNovaVersao_Alert() { heard << "nenhuma nova"; }
};

// Stores `setting` under RespostaVersao, asks a new checker, then runs five rounds of events so
// the deferred answer can arrive.
QStringList ask(const QString& setting) {
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\Upgrade");
    sm::DefinirValorString(key, QStringLiteral("RespostaVersao"), setting, false);
    com::Object checker = com::createObject(QStringLiteral("UpgradeChecker.General"));
    Answers answers;
    // The receiver goes in as a QObject* wrapped in a QVariant; the second argument is 0.
    QVariantList args{QVariant::fromValue<QObject*>(&answers), 0};
    com::call(checker.get(), QStringLiteral("VerificarVersao"), args);
    EXPECT_TRUE(answers.heard.isEmpty());  // the answer comes after the call returns
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    return answers.heard;
}

TEST(UpgradeChecker, AnswersBySetting) {
    // Unset before the cases, so that every case runs with this variable absent.
    qunsetenv("CONTAB_UPGRADE_ANSWER");
    struct Case {
        const char* setting;
        QStringList heard;
    } cases[] = {{"", {"nenhuma nova"}},
                 {"qualquer", {"nenhuma nova"}},
                 {"nova", {"nova"}},
                 {" NOVA ", {"nova"}},
                 {"nenhuma", {}}};
    // The setting is streamed with a failure, so a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(ask(QString::fromUtf8(c.setting)), c.heard) << c.setting;
}

}  // namespace

#include "UpgradeCheckerTest.moc"
