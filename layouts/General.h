#pragma once
// The layout editor's class: the module login of every library, and Show, which opens
// the build's layout window.
#include <QPointer>

#include "Shared_Modules/modLogin.h"
#include "layouts/BuildParameters.h"

namespace LAYOUTS_NS {

class frmMain;

class General : public sm::ModuleGeneral {
    Q_OBJECT
public:
    using sm::ModuleGeneral::ModuleGeneral;
    ~General() override;

    // Opens the layout window, or brings up the one already open; nothing before a
    // successful Login.
    Q_INVOKABLE void Show();

    // The window this object opened, while it is loaded.
    frmMain* Window() const;

private:
    QPointer<frmMain> window_;
};

}  // namespace LAYOUTS_NS
