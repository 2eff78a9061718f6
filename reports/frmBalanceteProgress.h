#pragma once
// The small window that shows a trial balance being built: ticked when the rows have
// come from the server, ticked again when the document or list is built, then closed
// by its own timer a second later.
#include <QWidget>

class QCheckBox;
class QFrame;

namespace ui {
class Timer;
}

namespace mapas {

class frmBalanceteProgress : public QWidget {
    Q_OBJECT
public:
    explicit frmBalanceteProgress(QWidget* parent = nullptr);

    QFrame* Frame1;
    QCheckBox* Check1;  // "Dados recolhidos do servidor"
    QCheckBox* Check2;  // "Construção de documento para impressão / visualização"
    ui::Timer* Timer1;  // interval 0 until its user starts it

    // The steps its users follow.
    void DataReceived();  // Check1 ticked, repainted, pending events run
    void Built();         // Check2 focused and ticked, repainted, pending events run
    void CloseSoon();     // Timer1 at 1000 ms: the window closes itself a second later

private:
    void Timer1_Timer();
};

}  // namespace mapas
