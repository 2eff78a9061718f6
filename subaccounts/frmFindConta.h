#pragma once
// "Plano de Contas (Estrutura Contabilística)": the account picker of the sub-account
// card, the whole chart as a tree with each account's number of sub-accounts. Two ways:
//  - for a new card (MainForm set, LastConta_ID 0): modeless; the choice goes to the
//    card's DoFill_Conta, which then shows; a cancel makes the card close itself on its
//    timer's next tick;
//  - to pick (LastConta_ID preset with the card's account): built while loading, shown
//    modal with that account selected; a choice or a cancel only hides it, GoOK telling
//    which, and LastConta_ID holds the choice.
// The tree cannot be closed while it is being built.
#include <QPointer>

#include "Shared_Modules/frmFind.h"

class QLabel;

namespace subaccounts {

class frmMain;

class frmFindConta : public sm::frmFind {
    Q_OBJECT
public:
    explicit frmFindConta(QWidget* parent = nullptr);

    QPointer<frmMain> MainForm;  // the card of a new sub-account; unset to pick
    int LastConta_ID = 0;        // pick: the account to select, then the one chosen
    bool GoOK = false;           // a choice was made, or the caller closes the picker

    // Shows the window (for a new card) and builds the tree with both buttons disabled.
    void DoOpen() override;
    // Confirms the choice.
    void DoSair() override;
    void Fill_Tree() override;

    bool IsFilling() const { return filling_; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void Form_Load() override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool filling_ = false;
};

}  // namespace subaccounts
