/*
 * Show creates one browser per object the first time it runs after the library's login, then shows
 * it; the destructor deletes that browser if it still exists.
 */
#include "chart/General.h"

#include "chart/frmMain.h"
#include "chart/modContas.h"

namespace chart {

General::~General() { delete browser_.data(); }

frmMain* General::Browser() const { return browser_; }

void General::Show() {
    sm::guarded(Errors(QStringLiteral("General")), QStringLiteral("Show"), [&] {
        if (!sm::IsLoggedIn()) return;
        if (!browser_) browser_ = new frmMain;
        browser_->Show();
    });
}

}  // namespace chart
