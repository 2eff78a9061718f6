// The entry points of the main window and the menu form for the rest of the program.
#include <QPointer>

#include "main/MainHooks.h"
#include "main/desk/Menu.h"
#include "main/desk/frmMainContactos.h"
#include "platform/ui/Boxes.h"

namespace hooks {

void LoadMenuForm() { desk::LoadMenu(); }

bool MenuFormLoaded() {
    desk::Menu* m = desk::MenuForm();
    return m && !m->Unloaded();
}

void ShowMainWindow() {
    // Once per session; a later call shows the same window again.
    desk::frmMainContactos* w = desk::MainWindow();
    if (!w) {
        w = new desk::frmMainContactos();
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->Form_Load();
    }
    w->show();
}

void Procedure_Library(QString& procedure) {
    // An outside host may run a procedure before any login: the form loads at first use.
    desk::LoadMenu()->Procedure_Library(procedure);
}

}  // namespace hooks
