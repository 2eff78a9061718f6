#pragma once
// "Plano de Contas (Estrutura Contabilística)": the account picker of the line editor. A
// tree of the chart of accounts, each account with its number of sub-accounts; a double
// click or "&Selecionar" hands the account last clicked (0 for none) to the editor's
// DoFillConta and closes. Modeless: the editor stays usable, and a choice made after
// the editor has gone is passed over.
#include <QPointer>

#include "Shared_Modules/frmFind.h"

class QLabel;

namespace journal {

class frmMainDetails;

class frmFindConta : public sm::frmFind {
    Q_OBJECT
public:
    explicit frmFindConta(QWidget* parent = nullptr);

    QPointer<frmMainDetails> MainForm;  // the editor to call back; may be unset

    // Shows the window and builds the tree; returns when it is built.
    void DoOpen() override;
    // Hides the window, hands the choice to MainForm, and closes.
    void DoSair() override;
    // Builds the tree anew from the chart of accounts.
    void Fill_Tree() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
};

}  // namespace journal
