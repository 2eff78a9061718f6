#pragma once
// Entry points by which the parts of the main program reach each other's windows.
// Each is defined by the part that owns the window.
class QWidget;
class QString;

namespace hooks {

// Session (main/session).
void ShowLoginWindow();            // start-up's login window, modeless
void UnloadLoginWindow();
bool LoginWindowLoaded();

// First run and settings (main/session, the wizards and the access settings dialog).
void ShowStartUpWizard();          // frmStartUP
void ShowInstallDemoWizard();      // frmInstallDemo
void ShowAccessSettings();         // frmDefinicoes

// Menu form and main window (main/desk).
void LoadMenuForm();               // loads the hidden menu form "Menu"
bool MenuFormLoaded();
void ShowMainWindow();             // frmMainContactos, modeless
void Procedure_Library(QString& procedure);

// Year-end windows (main/yearend); `owner` may be null.
void ShowEncerramento(QWidget* owner);
void ShowAbertura(QWidget* owner);
void ShowIntegracao(QWidget* owner);         // a new window at every call
void ShowIntegracaoShared();                 // the program's one instance, no owner
// The repair tool of automatic entries, opened from the main window.
void ShowAutomaticRepair(QWidget* owner);

}  // namespace hooks
