#pragma once
// The login window: a SQL Server login name and password, the server profile, OK and
// Cancel. The process has one; start-up shows it, MakeLogin shows it in credentials-only
// mode. While it is open its timers run the new-version check.
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/com/Com.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ui {
class Timer;
}

namespace session {

class frmLogin : public QWidget {
    Q_OBJECT
public:
    // The process's one login window, created and loaded on first use.
    static frmLogin* Instance();
    // The loaded window, or null.
    static frmLogin* Existing();
    // Runs the unload handling and destroys the window.
    static void Unload();

    // Credentials-only mode (MakeLogin): the login is proved and handed back in
    // tmpUsername and tmpPassword (scrambled), nothing else.
    bool NotLoading = false;
    QString tmpUsername;
    QString tmpPassword;

    // OK: the login procedure (also the Enter key released in either field).
    void Command9_Click();
    // Cancel: unloads the window and ends the outside updater and the program itself.
    void Command1_Click();
    // Lists the server profiles in FXServidor and selects the one in use.
    void FillServidores();
    // "Definições de Logon": applies the chosen profile and opens the access settings.
    void Label4_Click();

    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();

    // Switches the display to that width, height and colour depth, as the menu form's
    // member of that name does.
    void ModificarResolucao(int x, int y, int Bits);

    // The new-version checker's answer: the notice in Label5, Timer2 and Timer3 stopped.
    void ShowVersionNotice(const QString& caption);

    // The controls, by their names.
    QPushButton* Command9;
    QPushButton* Command1;
    QFrame* Frame2;
    QFrame* Panel;  // the login panel, named "frmLogin"
    QLineEdit* Text1;
    QLineEdit* Text2;
    QComboBox* FXServidor;
    QLabel* Label4;
    QLabel* Label5;
    QFrame* Frame1;
    QProgressBar* ProgressBar1;
    ui::Timer* Timer1;
    ui::Timer* Timer2;
    ui::Timer* Timer3;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    frmLogin();
    void build();
    void Form_Load();
    void Form_Unload();
    // Fields and buttons locked while a login runs (grey) or open again.
    void setLocked(bool locked);
    // One of the four refusals: the message, the fields open again 400 ms later.
    void refuse(const QString& message, bool clearPassword);

    bool unloaded_ = false;
    QObject* enterPressedIn_ = nullptr;  // the field where an Enter key went down
    com::Object checker_;  // the new-version checker of Timer2
};

}  // namespace session
