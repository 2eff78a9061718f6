#include "suite/UpgradeChecker.h"

#include <QTimer>

#include "Shared_Modules/modRegistry.h"
#include "platform/com/Com.h"

namespace suite {
namespace {
int& lastVersion() {
    static int v = 0;
    return v;
}
}  // namespace

void UpgradeChecker::VerificarVersao(QVariant& Callback, int) {
    QObject* target = Callback.value<QObject*>();
    if (!target) return;
    // The answer is "no new version" unless the setting RespostaVersao under the shared
    // upgrade key (or, for tests, CONTAB_UPGRADE_ANSWER) says "nova" or "nenhuma".
    QString answer = qEnvironmentVariable("CONTAB_UPGRADE_ANSWER");
    if (answer.isEmpty())
        answer = sm::ObterValorString(
                     QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\Upgrade"),
                     QStringLiteral("RespostaVersao"), QVariant(), false)
                     .toString();
    answer = answer.trimmed().toLower();
    if (answer == QLatin1String("nenhuma")) return;
    const QString member = answer == QLatin1String("nova") ? QStringLiteral("NovaVersao_Alert")
                                                          : QStringLiteral("NotNovaVersao_Alert");
    // The answer comes after the call has returned, as the real checker's does.
    QPointer<QObject> guard(target);
    QTimer::singleShot(0, target, [guard, member] {
        if (guard) com::callBack(guard, member);
    });
}

void UpgradeChecker::IniciarUpgrade(int Versao) { lastVersion() = Versao; }

int UpgradeChecker::lastUpgradeVersion() { return lastVersion(); }

}  // namespace suite
