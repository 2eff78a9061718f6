#pragma once
// "Definições de Acesso": edits the connection, folder and upgrade settings. OK stores
// them (settings store, session copies, start.dat), saves them as the profile named in
// the dialog, refreshes the login window's profile list and starts a new-version check
// while none has answered. Opened from the login window's link.
#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;

class frmDefinicoes : public QDialog {
    Q_OBJECT
public:
    explicit frmDefinicoes(QWidget* parent = nullptr);

    // The window that opened the dialog (the login window); its FillServidores is
    // called after OK.
    QPointer<QObject> MainForm;

    // Writes the profile named by FXFriendlyName from the fields.
    Q_INVOKABLE void ExportDefs();
    // The database password held beside FXPassword (the box shows a mask).
    QString heldPassword() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void TabStrip1_Click(int index);
    void Command1_Click();  // OK
    void Command3_Click();  // remove the chosen profile file
    void refreshFiles();

    QTabBar* TabStrip1;
    QWidget* Frame[4];
    QLineEdit* FXDataSource;
    QLineEdit* FXInitialCatalog;
    QComboBox* FXSecurity_Info;
    QLineEdit* FXUser;
    QLineEdit* FXPassword;
    QLineEdit* FXFriendlyName;
    QLineEdit* FXTemplates;
    QLineEdit* FXUserTemplates;
    QLineEdit* FXArquivoDocumental;
    QLineEdit* FXUpgrades;
    QLineEdit* FXUpgradesDefs;
    QLineEdit* FXUpgradesUsername;
    QLineEdit* FXUpgradesPassword;
    QListWidget* File1;
    QPushButton* Command1;
    QPushButton* Command2;
    QPushButton* Command3;
};
