#pragma once
// "Lançamento do Diário": the editor of one journal line (a row of
// tbZUR_Vazideviriv_Details): account, sub-account, description code and text,
// reference, a debit or a credit, and the VAT map data. The entry window makes a new one
// for every action on a line (LineEditor.h) and calls DoInsert, DoOpen or DoRemove.
//
// A new line offers the amount that balances the entry. OK saves the line (insert or
// update, under the lock of the entry's header, refused once the entry is finalised or
// removed),
// refreshes the entry window and, while the entry's totals differ, has it open the next
// new line. The account is found by its typed code or in the account picker, the
// sub-account by its full code or in the search list, the description by its code or
// in the picker of codes. A line of a finalised entry opens read-only.
#include <QPointer>

#include "Shared_Modules/modErrors.h"
#include "journal/entries/LineEditor.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

namespace sm {
class FormLayout;
}

namespace journal {

class frmMainDetails : public LineEditor {
    Q_OBJECT
    Q_PROPERTY(int Diario_ID MEMBER Diario_ID)
    Q_PROPERTY(int Lancamento_ID MEMBER Lancamento_ID)

public:
    explicit frmMainDetails(QWidget* parent = nullptr);
    ~frmMainDetails() override;

    int Diario_ID = 0;      // the line shown; 0 while a new line is not inserted
    int Lancamento_ID = 0;  // the line's entry

    // The line's operations.
    void DoOpen(int& Diario_ID) override;
    void DoInsert(int& Lancamento_ID) override;
    bool DoRemove(int& p_ID) override;
    // Validates and writes the line; true when it was written.
    bool DoGravar();
    // Which fields can be edited.
    void DoPaint();
    // The account and the sub-account from their ids (0 clears); also called by the
    // account picker.
    Q_INVOKABLE void DoFillConta(int& ID);
    Q_INVOKABLE void DoFillSubConta(int& ID);

    // The buttons and the finders, as the user reaches them.
    void Command1_Click();
    void Command2_Click();
    void DoProcurarConta();
    void DoProcurarSubconta();
    void DoProcurarCodigos();

    // The field handlers (Windows virtual-key codes: Enter 13, keypad plus 107),
    // reachable from the tests as the user reaches them.
    bool FXConta_Codigo_Validate();
    bool FXSubconta_codigo_Validate();
    void FXSubconta_codigo_GotFocus();
    void FXDescrit_ID_LostFocus();

    bool IsNew() const { return isNew_; }
    bool IsFinalizado() const { return isFinalizado_; }

    // Controls, by their names.
    QFrame* Frame1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Frame2 = nullptr;
    QLineEdit* FXLancamento_No = nullptr;
    QLineEdit* FXData = nullptr;
    QLineEdit* FXConta_Codigo = nullptr;
    QLineEdit* FXConta = nullptr;
    QToolBar* FXConta_Find = nullptr;
    QLineEdit* FXSubconta_codigo = nullptr;
    QLineEdit* FXSubconta = nullptr;
    QToolBar* FXSubconta_Find = nullptr;
    QLineEdit* FXDescrit_ID = nullptr;
    QLineEdit* FXDescrit = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QLineEdit* FXRef = nullptr;
    QLineEdit* FXDebito = nullptr;
    QLineEdit* FXCredito = nullptr;
    QFrame* Frame3 = nullptr;
    QCheckBox* FXIVA = nullptr;
    QLabel* FXIVA_Tx_ID_Label = nullptr;
    QComboBox* FXIVA_Tx_ID = nullptr;
    QLabel* FXIVA_Base_Tributavel_Label = nullptr;
    QLineEdit* FXIVA_Base_Tributavel = nullptr;
    QCheckBox* FXIVA_Apuramento = nullptr;
    QPushButton* Command1 = nullptr;  // "&OK"
    QPushButton* Command2 = nullptr;  // "&Cancelar" ("&Fechar" on a read-only line)

    // Report contexts: the project groups "Revuzavovev" (the line's operations) and
    // "Vazideviriv" (filling, fields and finders).
    static sm::ErrorContext Revuzavovev();
    static sm::ErrorContext Vazideviriv();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void clearConta();
    void clearSubConta();
    bool isEditable() const;
    // The handlers of the fields' events.
    void gotFocus(QWidget* field);
    void lostFocus(QWidget* field);
    bool keyDown(QWidget* field, int keyCode);
    void keyPress(QWidget* field, const QString& text);
    bool validate(QWidget* field);
    bool runValidation(QWidget* field);
    void okFrom(QWidget* field);
    void leaveAmount(QLineEdit* amount);
    void zeroOther(QLineEdit* amount);
    // The save's steps inside its transaction.
    bool write(int& inserted);
    void showEditor();

    bool isNew_ = false;
    bool isFinalizado_ = false;
    // A code field whose validation is running (a focus change it causes does not run it
    // again), one whose next focus-out is already validated by Enter, and one whose code
    // was refused and not yet corrected (OK does not save past it).
    QWidget* validating_ = nullptr;
    QWidget* validatedByEnter_ = nullptr;
    QPointer<QWidget> refused_;
    // An amount refused as it was left: entered anew when the focus comes back to it.
    QPointer<QWidget> reentering_;
    // The amount being edited: its typed text is not yet its raw value.
    QLineEdit* editingAmount_ = nullptr;
    // The field that last gained the focus as a move between fields, until its loss of it
    // has run.
    QPointer<QWidget> lastFocused_;
    // The codes as the last look-ups showed them.
    QString contaShown_;
    QString subContaShown_;
    sm::FormLayout* layout_ = nullptr;
};

}  // namespace journal
