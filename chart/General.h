#pragma once
// The library's class "Varnel.General": the module login and Show, which opens the
// chart-of-accounts browser. Each object keeps one browser window of its own.
#include <QPointer>

#include "Shared_Modules/modLogin.h"
#include "platform/com/Com.h"

namespace chart {

class frmMain;

class General : public sm::ModuleGeneral {
    Q_OBJECT
public:
    using sm::ModuleGeneral::ModuleGeneral;
    ~General() override;

    // Opens the browser (modeless, no owner), creating it the first time; nothing before
    // the library's login.
    Q_INVOKABLE void Show();

    // The browser, once created.
    frmMain* Browser() const;

private:
    QPointer<frmMain> browser_;
};

}  // namespace chart
