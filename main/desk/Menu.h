#pragma once
// The menu form "Menu": loaded hidden at login and kept for the whole run. What the
// rest of the program uses of it is its procedure library, its timers (window
// activation, notices, new-version check), the notification click-back and its
// closing, which ends the application. Its menu page (eight option slots and the tree
// of every menu, read from the menu database) works wherever the form is shown.
#include <QDate>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <array>

#include "Shared_Modules/modErrors.h"
#include "main/desk/MenuDatabase.h"
#include "platform/com/Com.h"

class QFrame;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {
class Timer;
}

namespace desk {

class Menu : public QWidget {
    Q_OBJECT
public:
    explicit Menu(QWidget* parent = nullptr);
    ~Menu() override;

    // Load: opens the menu database, shows the start menu in the slots, fills the tree,
    // dates Label9 and runs the first due-issues check. Every error is reported.
    void Form_Load();
    // The form's unload: asks, and on Yes releases the session and ends the program.
    // Returns whether the unload was cancelled.
    bool Form_Unload();
    bool Unloaded() const { return unloaded_; }

    // Menu page.
    Q_INVOKABLE void PreencherTree();
    Q_INVOKABLE void FillOptions(int MenuIndex);
    Q_INVOKABLE void RunCommand(int ItemIndex);
    Q_INVOKABLE void TurnToBold(int Index);
    int CurrentMenu = 0;

    // Runs a function of the program by name.
    Q_INVOKABLE void Procedure_Library(QString& Procedure);
    // "&Fechar": unloads the form (the closing question).
    Q_INVOKABLE void Command9_Click();
    bool ExitCanceled = false;

    // F1: the suite's documents component for the logged-in user.
    Q_INVOKABLE void RunFactura();
    Q_INVOKABLE void ModificarResolucao(int x, int y, int Bits);

    // The notification pop-up's click-back.
    Q_INVOKABLE void RetornoBrevoNotify(const QVariant& Retorno, const QString& ProcedureCode);
    // Ends this user's processes of exactly that program name; this program ends in
    // order when it is one of them. True when the last ending succeeded.
    Q_INVOKABLE bool TerminarAplicacao(QString& Nome);
    // The text read from a web address, or the empty text after a failure.
    Q_INVOKABLE QString VerHTML(QString& txtURL);

    // Timers and their handlers.
    ui::Timer* Timer1 = nullptr;  // activates WindowToActivate
    ui::Timer* Timer2 = nullptr;
    ui::Timer* Timer3 = nullptr;  // pending-issue count
    ui::Timer* Timer4 = nullptr;  // new communications
    ui::Timer* Timer5 = nullptr;  // issues falling due this minute
    ui::Timer* Timer6 = nullptr;  // new-version check
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer5_Timer();
    void Timer6_Timer();

    // Tree events.
    void TreeView1_Click();
    void TreeView1_DblClick();

    // The latest objects the form created (tests look at them).
    com::Object DocumentsObject() const { return documents_; }
    com::Object NoticeObject() const { return notice_; }
    com::Object CommunicationsObject() const { return communications_; }

    static const sm::ErrorContext& Errors();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // The tbMenuItems row of the tree's selected node (its key less the "#").
    ado::Recordset SelectedMenuRow();
    void slotClicked(int n);
    void showNotice(const QString& title, const QString& text, const QString& code, bool flag);
    void releaseSession();
    int readInterval(const QString& valueName);
    QString notificationsKey();

    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    std::array<QPushButton*, 9> Command{};  // 1..8 slots, [0] unused
    std::array<QLabel*, 9> Label{};         // 1..8 slots, [0] unused
    QPushButton* Command9 = nullptr;
    QLabel* Label9 = nullptr;
    QTreeWidget* TreeView1 = nullptr;

    MenuDatabase MenuConnection;
    com::Object documents_;
    com::Object notice_;
    com::Object communications_;
    com::Object checker_;

    int countInterval_ = 0, countTicks_ = 0;
    int pollInterval_ = 0, pollTicks_ = 0;
    int versionTicks_ = 0;
    bool unloaded_ = false;
    bool unloading_ = false;
};

// The loaded menu form, or nullptr.
Menu* MenuForm();
// Loads the form (hidden) when it is not loaded; returns it.
Menu* LoadMenu();

// The subject preview of a notice: the subject's first 80 characters and "...".
QString SubjectPreview(const QString& subject);
// A date as the window labels show it: "dddd, dd mmmm", " de ", "yyyy", with Portuguese
// day and month names whatever the machine's language.
QString LongDate(const QDate& d);

}  // namespace desk
