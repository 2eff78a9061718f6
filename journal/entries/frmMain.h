#pragma once
// "Lançamento no Diário": the window of one journal entry. The header (date, journal,
// internal document number, creator, system code, reference, integration type, related
// serial number, remarks), the entry's lines with their totals and the journal-day
// counter; saving, finalising with registration numbers, reopening, removal, and the
// access-code unlock of entries made by the automatic posting.
//
// The module classes (General.h) set the public members and call DoInsert or DoOpen. A
// window is "loaded" from its Form_Load to its close; closing hides it, closes the line
// editors it opened and calls the caller back, and a later call loads it again. A window
// that nobody holds (DoRestart's, or one whose class object was released while it was
// open) deletes itself when it closes.
#include <QPointer>
#include <QWidget>

#include "Shared_Modules/modErrors.h"
#include "journal/entries/modWindows.h"

class QAction;
class QComboBox;
class QDateTimeEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace sm {
class FormLayout;
}

namespace journal {

class LineEditor;

// The deliverable's application title, the title of boxes that give none.
QString ApplicationTitle();

class frmMain : public QWidget {
    Q_OBJECT
    // The totals' boxes, read by name (".Text") by a caller outside the library.
    Q_PROPERTY(QObject* FXTotal_Debitos READ totalDebitosBox)
    Q_PROPERTY(QObject* FXTotal_Creditos READ totalCreditosBox)
    Q_PROPERTY(int Lancamento_ID MEMBER Lancamento_ID)

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // Set by the module classes before the window loads or opens a record.
    QPointer<QObject> MainClass;      // the General or GeneralDetails object
    QPointer<QObject> CallbackClass;  // called back on close; null for none
    int clCurrentIndex = 0;           // 0: RemoteKey; else RemoteActivate
    int clCurrentObject = 0;
    int clLast_Related_ID = 0;
    int Lancamento_ID = 0;            // the entry shown
    int Diario_ID = 0;                // the line it was opened through (GeneralDetails)
    QPointer<QWidget> frmParent;      // the proxy owner window; null for none
    bool StartNew = false;            // Form_Load creates a new entry
    bool StartOpen = false;           // Form_Load opens Lancamento_ID

    bool IsLoaded() const { return loaded_; }
    // Form_Load, when the window is not loaded.
    void Load();
    // Shows the window (loading it first), owned by frmParent when there is one.
    void ShowOwned();
    // Closes the window as its close box does: the questions, then the call-back.
    // False when the user kept it open.
    bool Unload();
    // The window frees itself when it closes (nobody holds it).
    void SetOrphan();

    // The entry's header (its own actions).
    void DoInsert(QObject* mParent = nullptr);
    void DoOpen(int& Lancamento_ID, int& Diario_ID);
    bool DoGravar();
    void DoRemove(int id);
    // Finalises, or asks to reopen a finalised entry. True once done, after the reopen
    // question whatever the answer, and when the header has gone; false after a refusal
    // or an error.
    bool DoFinalizar();
    void DoRestart();
    void DoPaint();

    // The lines: ID 0 rebuilds the list; another refreshes it and selects line ID.
    Q_INVOKABLE void DoFillVazideviriv(int& ID);
    void DoFillTotais();
    void DoFillContador();
    // A line editor for a new line, when the entry takes lines.
    Q_INVOKABLE void DoInsertLancamento();
    // A caller's call-back: nothing to do here.
    Q_INVOKABLE void RemoteKey(const QVariant& ID = QVariant());
    // The related serial number of a finalised system entry.
    Q_INVOKABLE void FXRelated_ID_DblClick();

    // Handlers reachable from the tests as the user reaches them.
    void Image1_DblClick();
    void FXLancamento_No_LostFocus();
    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar2_ButtonClick(const QString& key);
    void ListView1_MouseUp(Qt::MouseButton button);
    // The keys of the fields and the list (Windows virtual-key codes: Enter 13, ...).
    void KeyDown(QWidget* control, int keyCode);

    // The window's state (read by the tests).
    bool Sistema() const { return sistema_; }
    bool Finalizado() const { return finalizado_; }
    bool Unlocked() const { return unlocked_; }
    bool ItemClicked() const { return itemClicked_; }
    LineEditor* DetailsForm() const;
    QWidget* NextForm() const;
    QAction* Toolbar1Button(const QString& key) const;
    QAction* Toolbar2Button(const QString& key) const;

    // Controls, by their names.
    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label6 = nullptr;
    QDateTimeEdit* FXData = nullptr;
    QLabel* FXTipo_Diario_ID_Label = nullptr;
    QComboBox* FXTipo_Diario_ID = nullptr;
    QLabel* FXLancamento_No_Label = nullptr;
    QLineEdit* FXLancamento_No = nullptr;
    QLabel* FXCreated_By_Label = nullptr;
    QLineEdit* FXCreated_By = nullptr;
    QLabel* FXTipo_ID_Label = nullptr;
    QLineEdit* FXTipo_ID = nullptr;
    QLabel* FXReferencia_Label = nullptr;
    QLineEdit* FXReferencia = nullptr;
    QLabel* FXTipo_Label = nullptr;
    QComboBox* FXTipo = nullptr;
    QLabel* FXRelated_ID_Label = nullptr;
    QLineEdit* FXRelated_ID = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* FXObs = nullptr;
    QLabel* Label_Extracto = nullptr;
    QToolBar* Toolbar2 = nullptr;
    QFrame* ListView1_Frame = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QLabel* FXContador_label = nullptr;
    QLineEdit* FXContador = nullptr;
    QLabel* FXTotal_Creditos_Label = nullptr;
    QLineEdit* FXTotal_Debitos = nullptr;
    QLabel* FXTotal_Debitos_Label = nullptr;
    QLineEdit* FXTotal_Creditos = nullptr;
    QToolBar* Toolbar1 = nullptr;
    QMenu* mnFicheiro = nullptr;
    QAction* mnAbrir = nullptr;
    QAction* mnNovo = nullptr;
    QAction* mnRemover = nullptr;
    QAction* mnImportar = nullptr;
    QAction* mnPredefinidos = nullptr;

    sm::FormLayout* Layout() const { return layout_; }

    // Report contexts: the project groups "Revuzavovev" and "Vazideviriv".
    static sm::ErrorContext Revuzavovev();
    static sm::ErrorContext Vazideviriv();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Outcome { Refused, Finalised, Reopened, KeptFinalised, HeaderGone };

    void buildControls();
    void widenTotals();
    void resetControls();
    void anchors(sm::FormLayout& l);
    void fitColumns();
    bool Form_Unload();
    void closeEditors();
    void callBack();
    Outcome finalise();
    Outcome reopen();
    Outcome finalised();
    Outcome shown(Outcome outcome);
    void closeQuietly();
    bool leaveUnsaved();
    void bringToFront();
    void openEntry(int entry, int line);
    void dropUnread();
    void markEdited(const QString& handler);
    void setGravar(bool enabled);
    void setFinalizarEnabled(bool enabled);

    // Line actions of the handlers.
    LineEditor* newEditor();
    void openNewLine();
    void openSelectedLine();
    void removeSelectedLine();
    int selectedLineId() const;
    void listRows(bool rebuild);
    QTreeWidgetItem* itemOf(int diarioId) const;
    void selectOnly(int diarioId);

    bool loaded_ = false;
    bool everLoaded_ = false;
    bool orphan_ = false;
    bool unloading_ = false;
    bool sistema_ = false;
    bool finalizado_ = false;
    bool unlocked_ = false;
    bool itemClicked_ = false;
    // An entry was read whole into the window, and it shows it.
    bool holdsEntry_ = false;
    // The last DoGravar failed on a lost link, and its box said so.
    bool lostSaveTold_ = false;
    QPointer<LineEditor> detailsForm_;
    QList<QPointer<LineEditor>> editors_;
    QPointer<frmMain> nextForm_;
    sm::FormLayout* layout_ = nullptr;
    QList<int> columnTwips_;

    QObject* totalDebitosBox() const;
    QObject* totalCreditosBox() const;
};

}  // namespace journal
