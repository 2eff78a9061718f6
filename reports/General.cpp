#include "reports/General.h"

#include <functional>

#include "Shared_Modules/modLostWrites.h"
#include "platform/ui/Boxes.h"
#include "reports/frmBalancete.h"
#include "reports/frmBalanco.h"
#include "reports/frmDiario.h"

namespace mapas {

namespace {

// Loads a new window. One whose load met a lost link is not kept, whether the load's
// guard told it or passes it on: it would show defaults (today's dates, no journals) in
// place of what could not be read. The next request loads it again.
template <class W>
W* loaded(W* w) {
    try {
        w->Form_Load();
    } catch (...) {
        w->deleteLater();
        throw;
    }
    if (sm::LostLinkTold()) {
        w->deleteLater();
        return nullptr;
    }
    return w;
}

}  // namespace

// The guard of a window's opening: a read cut there is told titled as the window.
sm::ErrorContext General::Opening(const QString& title) {
    sm::ErrorContext ctx = Errors();
    ctx.lostRead.title = title;
    return ctx;
}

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
    if (diario_ && !diario_->Unloaded()) diario_->close();
    if (balanco_ && !balanco_->Unloaded()) balanco_->close();
    if (lumet_ && !lumet_->Unloaded()) lumet_->close();
}

frmBalancete* General::BalanceteWindow() const {
    return balancete_ && !balancete_->Unloaded() ? balancete_.data() : nullptr;
}

frmBalancete* General::loadBalancete() {
    if (!balancete_ || balancete_->Unloaded()) {
        balancete_ = loaded(new frmBalancete());
        if (!balancete_) return nullptr;
    }
    return balancete_;
}

frmDiario* General::DiarioWindow() const {
    return diario_ && !diario_->Unloaded() ? diario_.data() : nullptr;
}

frmBalanco* General::BalancoWindow() const {
    return balanco_ && !balanco_->Unloaded() ? balanco_.data() : nullptr;
}

frmBalanco* General::LumetWindow() const {
    return lumet_ && !lumet_->Unloaded() ? lumet_.data() : nullptr;
}

frmDiario* General::loadDiario() {
    if (!diario_ || diario_->Unloaded()) {
        diario_ = loaded(new frmDiario());
        if (!diario_) return nullptr;
    }
    return diario_;
}

frmBalanco* General::loadBalanco() {
    if (!balanco_ || balanco_->Unloaded()) {
        balanco_ = loaded(new frmBalanco(Statement::BalanceSheet));
        if (!balanco_) return nullptr;
    }
    return balanco_;
}

frmBalanco* General::loadLumet() {
    if (!lumet_ || lumet_->Unloaded()) {
        lumet_ = loaded(new frmBalanco(Statement::IncomeStatement));
        if (!lumet_) return nullptr;
    }
    return lumet_;
}

bool General::Login(QString User, QString Password) {
    // Beyond the module login, the report windows are loaded hidden, so that their
    // defaults are those of this moment; a window that fails to load is passed over. A
    // lost link ends the loading there, told once: the windows not loaded are loaded
    // when they are asked for.
    return sm::ModuleLogin(User, Password, [this] {
        const std::function<void()> loads[] = {[this] { loadBalancete(); }, [this] { loadDiario(); },
                                               [this] { loadBalanco(); }, [this] { loadLumet(); }};
        sm::guarded(Errors(), QStringLiteral("Login"), [&] {
            for (const auto& load : loads) {
                try {
                    load();
                } catch (const ado::LinkLost&) {
                    throw;
                } catch (...) {
                }
            }
        });
    });
}

void General::ShowBalancete() {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(Opening(QStringLiteral("Balancete")), QStringLiteral("ShowBalancete"), [&] {
        frmBalancete* w = loadBalancete();
        if (!w) return;
        w->show();
        w->raise();
    });
}

void General::ShowBalanco() {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(Opening(QString::fromUtf8("Balanço")), QStringLiteral("ShowBalanco"), [&] {
        frmBalanco* w = loadBalanco();
        if (!w) return;
        w->show();
        w->raise();
    });
}

void General::ShowDiario() {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(Opening(QString::fromUtf8("Diário")), QStringLiteral("ShowDiario"), [&] {
        frmDiario* w = loadDiario();
        if (!w) return;
        w->show();
        w->raise();
    });
}

void General::ShowLumet() {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(Opening(QString::fromUtf8("Demonstração de Resultados")), QStringLiteral("ShowLumet"), [&] {
        frmBalanco* w = loadLumet();
        if (!w) return;
        w->show();
        w->raise();
    });
}

}  // namespace mapas
