#pragma once
// Stand-in for the suite's new-version checker "UpgradeChecker.General". VerificarVersao
// answers on the call-back object a moment after the call returns: NotNovaVersao_Alert
// ("no new version") unless the setting RespostaVersao under
// "HKEY_LOCAL_MACHINE\SOFTWARE\Quendra\Shared\Upgrade" (or, for tests, the environment
// variable CONTAB_UPGRADE_ANSWER) says otherwise:
// "nova" answers NovaVersao_Alert, "nenhuma" never answers (the caller's time-out runs).
// IniciarUpgrade only keeps the version it was given: there is no updater here.
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace suite {

class UpgradeChecker : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // `Callback` holds the object to answer; it is handed back unchanged.
    Q_INVOKABLE void VerificarVersao(QVariant& Callback, int Modo = 0);
    Q_INVOKABLE void IniciarUpgrade(int Versao);

    // The last version IniciarUpgrade was given in this process (0 for none).
    static int lastUpgradeVersion();
};

}  // namespace suite
