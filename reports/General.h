#pragma once
// The reports library's class "ZUR_Mapas.General": the module login, which also loads
// the report windows hidden, and the members that show them.
#include <QPointer>

#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLogin.h"

namespace mapas {

class frmBalancete;

class General : public sm::ModuleGeneral {
    Q_OBJECT
public:
    explicit General(QObject* parent = nullptr);
    ~General() override;

    Q_INVOKABLE bool Login(QString User = {}, QString Password = {}) override;
    Q_INVOKABLE void ShowBalancete();
    Q_INVOKABLE void ShowBalanco();
    Q_INVOKABLE void ShowDiario();
    Q_INVOKABLE void ShowLumet();

    // This object's trial-balance window while it is loaded (for tests).
    frmBalancete* BalanceteWindow() const;

    static sm::ErrorContext Errors();

private:
    // Creates and loads the window when the object has none or it was closed.
    frmBalancete* loadBalancete();

    QPointer<frmBalancete> balancete_;
};

}  // namespace mapas
