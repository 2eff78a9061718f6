#pragma once
// "Descrição de Subconta": the card of one sub-account. Its code, account, description
// and notes (records), the extract of its journal lines between two dates with running
// balance and totals, reconciliation ticks, the printed statement, and the move to
// another account.
//
// The module class (General.h) sets the public members and calls DoInsert or DoOpen. A
// card is "loaded" from its Form_Load to its close; closing calls the caller back and
// hides it, and a later call loads it again. A card nobody holds (its class object gone)
// deletes itself when it closes.
#include <QMap>
#include <QPointer>
#include <QWidget>

#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLostWrites.h"
#include "subaccounts/frmFindConta.h"

class QAction;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace ado {
class LinkLost;
}
namespace sm {
class FormLayout;
struct WriteTexts;
}
namespace ui {
class Timer;
}

namespace subaccounts {

// System colours as the controls' "BackColor" property holds them.
constexpr qlonglong WindowColour = 0x80000005;
constexpr qlonglong ButtonFace = 0x8000000F;

class frmMain : public QWidget {
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Set by the module class before the card loads or opens a record.
    QPointer<QObject> MainClass;      // the class object; never read here
    QPointer<QObject> CallBackClass;  // called back on close; null for none
    int clCurrentIndex = 0;           // 0: RemoteKey; else RemoteActivate
    int clCurrentObject = 0;
    int clLast_Related_ID = 0;
    int SubConta_ID = 0;              // the sub-account; 0 until a new one is saved
    int Diario_ID = 0;                // never set in this library
    QPointer<QWidget> frmParent;      // the proxy owner window; null for none
    bool StartNew = false;            // Form_Load starts a new sub-account
    bool StartOpen = false;           // Form_Load opens SubConta_ID

    bool IsLoaded() const { return loaded_; }
    // Form_Load, when the card is not loaded. A card whose load was cut by a lost link
    // (told in one box) stays unloaded and is never shown: no card with a period, a
    // sub-account or an extract it did not read.
    void Load();
    // Shows the card (loading it first), owned by frmParent when there is one.
    void ShowOwned();
    // Closes the card: the call-back, then hidden (or deleted when nobody holds it).
    void Unload();
    // The card frees itself when it closes (its class object has gone).
    void SetOrphan();

    // Records.
    // A new sub-account: the card emptied and the account picker opened over it. The card
    // hides until an account is chosen, unless keepShown (a card already shown in its
    // owner's care, which waits behind its picker).
    void DoInsert(bool keepShown = false);
    void DoFill_Conta(int& pConta_ID);
    void DoGravar();
    void DoOpen(int SubConta_ID);
    void DoRemove(int p_ID);
    bool IsNewRecord() const { return newRecord_; }
    int Conta_ID() const { return contaId_; }

    // The extract: ID 0 rebuilds it for the card's sub-account and period.
    void DoFillVazideviriv(int& ID);
    void DoOpenLancamento(int Lan_no);

    // The statement: writes it to OutFile (empty: Extrato.doc in the program folder, and
    // OutFile is set to that path) and returns the path, or "False" when nothing was
    // written.
    QString DoReport(QString& OutFile);

    // Look and field handlers.
    void PaintList();
    void FXSubconta_LostFocus();
    // The code field's check; false (after its message) keeps the focus there.
    bool FXSubconta_Validate();
    void Toolbar1_ButtonClick(const QString& key);
    void ListView1_DblClick();
    void ListView1_ItemCheck(QTreeWidgetItem* item);
    void ListView1_ItemClick();
    void Toolbar2_ButtonClick();
    void Toolbar3_ButtonClick();

    QAction* Toolbar1Button(const QString& key) const;
    // The picker DoInsert opened (null once it has gone).
    frmFindConta* Picker() const { return picker_.data(); }
    sm::FormLayout* Layout() const { return layout_; }

    // Controls, by their names.
    QFrame* Frame1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* FXSubconta_Descrit = nullptr;
    QFrame* Frame2 = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* FXSubconta = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* FXConta = nullptr;
    QToolBar* Toolbar3 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* FXDescrit = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* FXObs = nullptr;
    QLabel* Label_Extracto = nullptr;
    QLabel* FXTotalSelecionado_Label = nullptr;
    QLineEdit* FXTotalSelecionado = nullptr;
    QToolBar* Toolbar2 = nullptr;
    QLabel* FXData_Incio_Label = nullptr;
    QDateTimeEdit* FXData_Incio = nullptr;
    QLabel* FXData_Fim_Label = nullptr;
    QDateTimeEdit* FXData_Fim = nullptr;
    QFrame* ListView1_Frame = nullptr;
    QTreeWidget* ListView1 = nullptr;
    // Over the list, in place of the lines, when the extract was not read.
    QLabel* ListView1_NotRead = nullptr;
    QLabel* FXTotal_Debitos_Label = nullptr;
    QLineEdit* FXTotal_Debitos = nullptr;
    QLabel* FXTotal_Creditos_Label = nullptr;
    QLineEdit* FXTotal_Creditos = nullptr;
    QLabel* FXTotal_Saldos_Label = nullptr;
    QLineEdit* FXTotal_Saldos = nullptr;
    QToolBar* Toolbar1 = nullptr;
    ui::Timer* Timer1 = nullptr;

    // The list's columns.
    enum Column { ColData, ColNo, ColDescrit, ColRef, ColDiario, ColDebito, ColCredito, ColSaldo, ColLancamento };
    // What the list's rows keep.
    static constexpr int KeyRole = Qt::UserRole + 1;      // "#" + diario_id ("#0": opening balance)
    static constexpr int TagRole = Qt::UserRole + 2;      // "Débito", "Crédito": the raw amount
    static constexpr int PictureRole = Qt::UserRole + 3;  // 1 not reconciled, 2 reconciled
    static constexpr int TickRole = Qt::UserRole + 4;     // the tick as last seen
    // A row's key ("#" and the line's id; "#0" for the opening balance) and the raw
    // amount a cell keeps (the "Débito" and "Crédito" cells).
    static QString Key(const QTreeWidgetItem* item);
    static QString CellTag(const QTreeWidgetItem* item, int column);
    // A row's picture: 1 not reconciled, 2 reconciled.
    static int Picture(const QTreeWidgetItem* item);

    static sm::ErrorContext Varnel();
    static sm::ErrorContext Vedivuzar();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void anchors(sm::FormLayout& l);
    void fitColumns();
    void Form_Load();
    void dateValidated(const QString& handler);
    void markEdited(const QString& handler);
    void setGravar(bool enabled);
    void setPicture(QTreeWidgetItem* item, int picture);
    void setTicked(QTreeWidgetItem* item, bool ticked);
    bool saveRecord();
    // After a save whose link was lost and that may be written: saved as a save leaves the
    // card when the stored row holds what the card shows, else left unsaved.
    void showSaved();
    void removeRecord(int p_ID);
    // After a removal whose link was lost and that may be made: the card closes when the
    // row is gone.
    void showRemoved(int p_ID);
    bool fillAccount(int pConta_ID, bool& accepted);
    void moveSubAccount(QPointer<frmFindConta>& picker);
    // The card's account and code, as the move leaves them.
    void showAccount(int contaId, const QString& codigoDescrit, const QString& accountCode, const QString& code);
    // After a move whose link was lost: the account and code stored.
    void showStoredAccount();
    // A mark whose link was lost, writing `mark` on the line `lostKey`: told once, then the
    // rows of `shown` (each with the tick it showed before the action) show the marks
    // stored, or, when they cannot be read, the tick before (the one written, when the
    // lost mark is known to be).
    void tellLostMark(const ado::LinkLost& e, const sm::ErrorContext& ctx, const QString& procedure,
                      const sm::WriteTexts& texts, QMap<QString, bool> shown, const QString& lostKey, bool mark);
    // The box of the extract's read cut by a lost link (`document`: the file it was to
    // make, not made).
    sm::ReadTexts LostExtract(const QString& document = QString()) const;
    // Reads the extract of the card's sub-account and period into the list and the
    // totals; a read cut by a lost link is told with `lost`, and leaves the list and the
    // totals empty. Whether the extract is shown.
    bool fillExtract(const sm::ReadTexts& lost);
    // Shows each row of `shown` (key: the mark shown until read) with its stored mark.
    void showStoredMarks(const sm::ErrorContext& ctx, const QString& procedure, QMap<QString, bool> shown);
    QString writeReport(QString& OutFile);

    bool loaded_ = false;
    bool everLoaded_ = false;
    bool orphan_ = false;
    bool unloading_ = false;
    bool newRecord_ = false;
    bool programTick_ = false;  // ticks set by the program run no handler
    bool extractRead_ = false;  // the list and totals hold the extract of the period shown
    int contaId_ = 0;
    QPointer<frmFindConta> picker_;
    sm::FormLayout* layout_ = nullptr;
    QList<int> columnTwips_;  // the list's design widths
};

}  // namespace subaccounts
