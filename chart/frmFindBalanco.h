#pragma once
// The statement-line picker "Procurar (Estrutura Contabilística)": after the type chooser
// "Tipo de Conta", the layout lines of that type as a tree; the chosen line goes back to
// the account editor that opened it (DoFill_Conta).
#include <QDialog>
#include <QPointer>

#include "Shared_Modules/frmFind.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace chart {

class frmItem;

// The modal chooser of the line type. "&OK" and the close box both hide it with the
// option that is selected.
class frmFindBalancoTipo : public QDialog {
    Q_OBJECT
public:
    explicit frmFindBalancoTipo(QWidget* parent = nullptr);

    // 1 to 4 by the first option selected.
    int LineType() const;

    QLabel* Label1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option4 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

class frmFindBalanco : public sm::frmFind {
    Q_OBJECT
public:
    explicit frmFindBalanco(QWidget* parent = nullptr);

    // The editor to call back; a choice made after it closed does nothing.
    QPointer<frmItem> MainForm;
    // 1 to 4, set by DoOpen from the chooser.
    int LineType() const { return lineType_; }

    // Asks for the line type, shows the picker and fills the tree.
    void DoOpen() override;
    void Fill_Tree() override;
    // Hides the picker, hands the line clicked last (0 for none) to MainForm, unloads.
    void DoSair() override;

    QLabel* Label1 = nullptr;

private:
    int lineType_ = 1;
};

}  // namespace chart
