#pragma once
// "Reparação de Revuzavovev Automáticos": records again the current-account movements of
// one insurance receipt for one movement type, so that their automatic entry is posted
// once more. Every movement goes through WriteInContasCorrentes; the window writes no
// row itself.
#include <QWidget>

#include "Shared_Modules/modErrors.h"
#include "platform/com/Com.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace yearend {

class frmAutomaticRepair : public QWidget {
    Q_OBJECT
public:
    explicit frmAutomaticRepair(QWidget* owner = nullptr);

    qint32 Recibo_ID = 0;  // the picked receipt; 0 for none
    com::Object ObPEQ;     // the search object of the last pick

    void Command2_Click();  // "Recibo": pick the receipt
    void Command1_Click();  // "Gerar": record the movements

    // Runs the load once (the first show runs it by itself); false when the date or the
    // movement types were not read because the link to the database was lost, which the
    // user has been told: such a window is not shown.
    bool Load();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool Form_Load();
    sm::ErrorContext errors() const;

    bool loaded_ = false;
    bool placed_ = false;
    QComboBox* FXTipo_ID;
    QPushButton* Command2;
    QLabel* Recibo_Label;
    QDateTimeEdit* FXData;
    QLineEdit* FXValor;
    QLineEdit* FXValor_Auxiliar;
    QPushButton* Command1;
    QPushButton* Command4;
};

}  // namespace yearend
