#include "reports/General.h"

#include "platform/ui/Boxes.h"
#include "reports/frmBalancete.h"

namespace mapas {

sm::ErrorContext General::Errors() {
    sm::ErrorContext ctx{QStringLiteral("Empresas"), QStringLiteral("Empresa"), QStringLiteral("General")};
    ctx.numbered = false;
    ctx.reportBlank = true;
    return ctx;
}

General::General(QObject* parent) : sm::ModuleGeneral(parent) {
    ui::SetApplicationTitle(QStringLiteral("Mapas"));
}

General::~General() {
    // A window still building goes when its build is over.
    if (balancete_ && !balancete_->Unloaded()) balancete_->close();
}

frmBalancete* General::BalanceteWindow() const {
    return balancete_ && !balancete_->Unloaded() ? balancete_.data() : nullptr;
}

frmBalancete* General::loadBalancete() {
    if (!balancete_ || balancete_->Unloaded()) {
        balancete_ = new frmBalancete();
        balancete_->Form_Load();
    }
    return balancete_;
}

bool General::Login(QString User, QString Password) {
    // Beyond the module login, the report windows are loaded hidden, so that their
    // defaults are those of this moment; a window that fails to load is passed over.
    return sm::ModuleLogin(User, Password, [this] {
        try {
            loadBalancete();
        } catch (...) {
        }
    });
}

void General::ShowBalancete() {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(Errors(), QStringLiteral("ShowBalancete"), [&] {
        frmBalancete* w = loadBalancete();
        w->show();
        w->raise();
    });
}

// The balance sheet, income statement and journal windows are not built yet: their
// members answer, and show nothing.
void General::ShowBalanco() {
    if (!sm::IsLoggedIn()) return;
}

void General::ShowDiario() {
    if (!sm::IsLoggedIn()) return;
}

void General::ShowLumet() {
    if (!sm::IsLoggedIn()) return;
}

}  // namespace mapas
