#include "layouts/General.h"

#include "Shared_Modules/modErrors.h"
#include "layouts/frmMain.h"

namespace LAYOUTS_NS {
namespace {

// Show reports under the labels of the module login (Shared_Modules/modLogin.cpp),
// leaving out blank descriptions.
sm::ErrorContext showErrors() {
    sm::ErrorContext ctx{QStringLiteral("Empresas"), QStringLiteral("Empresa"), QStringLiteral("General")};
    ctx.numbered = false;
    return ctx;
}

}  // namespace

General::~General() { delete window_.data(); }

frmMain* General::Window() const { return window_.data(); }

void General::Show() {
    if (!sm::IsLoggedIn()) return;
    sm::guarded(showErrors(), QStringLiteral("Show"), [&] {
        if (!window_) window_ = new frmMain;
        window_->ShowWindow();
    });
}

}  // namespace LAYOUTS_NS
