#include "suite/UpgradeChecker.h"

#include <QTimer>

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
    const QString answer = qEnvironmentVariable("CONTAB_UPGRADE_ANSWER").trimmed().toLower();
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
