#pragma once
// The reports library's class "ZUR_Mapas.General": the module login, which also loads
// the report windows hidden, and the members that show them.
#include <QPointer>

#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLogin.h"

namespace mapas {

class frmBalancete;
class frmBalanco;
class frmDiario;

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

    // This object's windows while they are loaded (for tests).
    frmBalancete* BalanceteWindow() const;
    frmDiario* DiarioWindow() const;
    frmBalanco* BalancoWindow() const;
    frmBalanco* LumetWindow() const;

    static sm::ErrorContext Errors();
    static sm::ErrorContext Opening(const QString& title);

private:
    // Creates and loads the window when the object has none or it was closed.
    frmBalancete* loadBalancete();
    frmDiario* loadDiario();
    frmBalanco* loadBalanco();
    frmBalanco* loadLumet();

    QPointer<frmBalancete> balancete_;
    QPointer<frmDiario> diario_;
    QPointer<frmBalanco> balanco_;
    QPointer<frmBalanco> lumet_;
};

}  // namespace mapas
