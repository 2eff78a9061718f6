#pragma once
// The line editor "Descrição de Conta": one layout line opened for editing (its
// description, assignable flag and formula), a new line prepared by DoInsert (its code
// completed by a sub-code), and the removal of a line by DoRemove, which never shows
// the window.
#include <QPointer>
#include <QWidget>

#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLostWrites.h"
#include "layouts/BuildParameters.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace LAYOUTS_NS {

class frmMain;

class frmItem : public QWidget {
    Q_OBJECT
public:
    explicit frmItem(QWidget* parent = nullptr);
    ~frmItem() override;

    // The line being edited; 0 for a new line until it is saved.
    int Ref_ID = 0;
    // The line's type: given to a new line, read with an existing one. It decides which
    // tree of MainForm a save refills.
    int Tipo_ID = 0;
    // The layout window that opened this editor; may be unset or closed meanwhile.
    QPointer<frmMain> MainForm;

    // Prepares a new line under Parent_Ref_ID (0: a root line of type Tipo_ID) and shows
    // the window, or refuses the parent with a message and unloads.
    void DoInsert(int& Parent_Ref_ID, int& Tipo_ID);
    // Asks, tests what depends on the line, deletes it and drops its node. A removal whose
    // link to the server was lost says what became of it (one box); the node goes only
    // when the line is known to be gone.
    void DoRemove(int& pRef_ID);

    // The window's load: the type list, and the line when it is not new. Runs once,
    // at the first show or at the first use of a field by DoInsert.
    void Form_Load();
    bool IsLoaded() const { return loaded_; }

    // The assignable rule: a line with a formula cannot be assignable.
    void FXAtribuicao_Click();
    // The rules of the sub-code field, run when the focus leaves it; false (after the
    // message) keeps the focus there.
    bool FXCodigo_Sub_Validate();
    void Command1_Click();  // "&OK"
    void Command2_Click();  // "&Cancelar"

    static sm::ErrorContext Errors();

    // Named controls.
    QFrame* Frame1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Image1 = nullptr;
    QFrame* Frame2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* FXCodigo = nullptr;
    QLabel* FXCodigo_Sub_Label = nullptr;
    QLineEdit* FXCodigo_Sub = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* FXTipo_ID = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* FXDescrit = nullptr;
    QCheckBox* FXAtribuicao = nullptr;
    QLabel* Label4 = nullptr;
    QPlainTextEdit* FXFormula = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Unload();
    // The message of a sub-code that breaks its field's rules, or the empty text.
    QString SubCodeRefusal() const;
    // After the sub-code passed: the build's upper-casing.
    void SubCodeLeft();
    // "&OK": a save whose link to the server was lost says what became of it (one box);
    // the editor closes only when the line is known to be stored.
    void Save();
    // Save's checks and write.
    void Write();
    // The editor and the tree after a save whose link was lost, by what became of it.
    void AfterLostSave(sm::WriteFate fate);
    // DoRemove's question, tests and delete; `code` and `tipo` are the line's once read.
    void Remove(int id, QString& code, int& tipo);
    // What the box of a lost save or removal says.
    sm::WriteTexts lostTexts(bool removal) const;
    void RefillAndReselect(const QString& key);
    int Message(const QString& text, int icon);

    bool IsNew = false;
    bool loaded_ = false;
    // The control whose focus the last refused sub-code turned back: a button pressed
    // to leave the field does not act on that press.
    QPointer<QWidget> refusedFor_;
};

}  // namespace LAYOUTS_NS
