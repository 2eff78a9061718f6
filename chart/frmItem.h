#pragma once
// The account editor "Descrição de Conta": one account opened (DoOpen), prepared under a
// parent (DoInsert) or removed (DoRemove, never shown), its statement-line links, and the
// save that rebuilds the browser with the saved account selected. The browser makes a
// fresh editor for every command and sets MainForm first.
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLostWrites.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace chart {

class frmMain;

class frmItem : public QWidget {
    Q_OBJECT
public:
    explicit frmItem(QWidget* parent = nullptr);
    ~frmItem() override;

    // The browser that created the editor; when it is unset or closed, nothing of a
    // browser is touched.
    QPointer<frmMain> MainForm;
    // The account edited; after a new account is saved, its identity.
    int Conta_ID = 0;
    bool IsNew() const { return isNew_; }

    void DoOpen(int Conta_ID);
    void DoInsert(int Parent_ID);
    void DoRemove(int Conta_ID);
    // Saves (OK): validates, writes, refreshes the browser and closes; stays open after a
    // message. A save whose link to the server was lost says what became of it (one box);
    // the editor closes only when the account is known to be stored.
    void DoGravar();
    // The statement line chosen in the picker (its ref_id).
    void DoFill_Conta(int Ref_ID);

    static sm::ErrorContext Errors();
    // What the box says of an account that could not be read for a lost link.
    static sm::ReadTexts LostAccount();

    // Controls (objectName as named here).
    QFrame* Frame2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Image1 = nullptr;
    QFrame* Frame1 = nullptr;
    QLineEdit* FXCodigo = nullptr;
    QLabel* FXCodigo_Sub_Label = nullptr;
    QLineEdit* FXCodigo_Sub = nullptr;
    QLineEdit* FXDescrit = nullptr;
    QCheckBox* FXAtribuicao = nullptr;
    QLabel* FXConta_Activo_Label = nullptr;
    QLineEdit* FXConta_Activo = nullptr;
    QToolBar* FXConta_Activo_Find = nullptr;
    QLabel* FXConta_Passivo_Label = nullptr;
    QLineEdit* FXConta_Passivo = nullptr;
    QToolBar* FXConta_Passivo_Find = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* FXApuramento = nullptr;
    QPushButton* Command1 = nullptr;  // "&OK"
    QPushButton* Command2 = nullptr;  // "&Cancelar"

    // Handlers (public for the tests).
    void FXAtribuicao_Click();
    void FXConta_Find_Click();
    // The check of the sub-code as the field's validation runs it: shows its message and
    // answers false when the sub-code is refused.
    bool FXCodigo_Sub_Validate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QLineEdit* lineField(QWidget* parent, const char* name, const QRect& twips);
    QToolBar* findButton(QWidget* parent, const char* name, const QRect& twips);
    void setLineFieldState(QLineEdit* field, QLabel* label, QToolBar* find, bool on);
    // The browser when it is there to be refreshed.
    frmMain* browser() const;
    void browserBusy(bool busy);
    // After a save: the tree rebuilt, the node keyed `key` selected and shown; then closes.
    void refreshBrowser(const QString& key);
    // The browser's tree rebuilt, the node keyed `key` selected and the account shown.
    void showInBrowser(const QString& key, int contaId);
    // DoGravar's checks and write.
    void save();
    // The editor and the browser after a save whose link was lost, by what became of it.
    void afterLostSave(sm::WriteFate fate);
    // DoRemove's question, tests and delete; `codigo` is the account's code once read.
    void remove(int id, QVariant& codigo);
    // After the account is gone: its node leaves the browser; then closes.
    void removed(const QVariant& codigo);
    void Unload();
    // Shown modeless, centred on the browser (or the screen).
    void DoShow();
    bool saveNew(const QString& descrit, const QString& atribuicao, const QString& activo,
                 const QString& passivo, const QString& apuramento);
    bool saveExisting(const QString& descrit, const QString& atribuicao, const QString& activo,
                      const QString& passivo, const QString& apuramento);
    // The tipo_id of the deciding statement line as SQL; empty when the line is not there
    // (the save is then refused with its message).
    QString decidingType();
    // The account's tipo_id as SQL: 0 when the box is clear, else the deciding line's;
    // false (after the message) when that line is not there.
    bool accountType(QString& tipo);

    bool isNew_ = false;
};

}  // namespace chart
