#pragma once
// The line editor as the entry window sees it: the window's only road to the editor of
// one journal line (frmMainDetails, built in journal/lines).
//
// For every action on a line the entry window (frmMain) asks NewLineEditor() for a new
// editor, keeps it as its DetailsForm (an editor made earlier stays open on its own),
// sets MainClass to itself and then calls exactly one of
//     DoInsert(Lancamento_ID)  a new line of that entry; the editor shows itself with the
//                              amount that balances the entry (none: it closes unshown)
//     DoOpen(Diario_ID)        line Diario_ID, read-only when its entry is finalised
//     DoRemove(Diario_ID)      asks, deletes the line, answers true; never shown
// The window tests the entry's state before it offers a new line or a removal. The
// editor's own writes test again, under the header's lock, what may have changed since:
// an entry finalised or removed by another workstation.
//
// What the editor may call back on MainClass after OK saved a line (typed here; the same
// members are reachable by name for a caller outside the library):
//     MainClass->DoFillVazideviriv(diarioId)       refill the list and totals, select it
//     MainClass->FXTotal_Debitos->text(),
//     MainClass->FXTotal_Creditos->text()          the two totals as shown
//     MainClass->DoInsertLancamento()              a further editor for the next line, when
//                                                  the totals differ and the entry takes lines
// MainClass is a guarded pointer: it reads null once the entry window is gone, and a
// call-back to it is then passed over. Before saving or removing a line the editor takes
// the lock of the entry's header row in its transaction (SELECT ... FROM tbZUR_Vazideviriv
// WHERE lancamento_id = n with the connection's Dialect::forUpdate), as finalising does.
//
// Lifetime: an editor is a window that deletes itself when it closes (after OK, Cancel
// or a removal). The entry window deletes an editor that is still hidden after its one
// call (a removal answered No, an insert that did not show), and closing the entry
// window deletes the editors it opened, saving nothing.
//
// The editor's library source installs its factory once, with a static:
//     static const auto previous = journal::InstallLineEditorFactory([] { return new frmMainDetails; });
#include <QPointer>
#include <QWidget>
#include <functional>

namespace journal {

class frmMain;

class LineEditor : public QWidget {
    Q_OBJECT
public:
    explicit LineEditor(QWidget* parent = nullptr);
    ~LineEditor() override;

    // The entry window to call back; set right after creation, before any other call.
    QPointer<frmMain> MainClass;

    virtual void DoInsert(int& Lancamento_ID) = 0;
    virtual void DoOpen(int& Diario_ID) = 0;
    virtual bool DoRemove(int& p_ID) = 0;
};

using LineEditorFactory = std::function<LineEditor*()>;

// Installs the factory of line editors; returns the one it replaces (empty for none).
LineEditorFactory InstallLineEditorFactory(LineEditorFactory factory);

// A new editor from the installed factory. Throws err::Error (429) when none is
// installed or the factory gives none.
LineEditor* NewLineEditor();

}  // namespace journal
