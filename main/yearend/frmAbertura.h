#pragma once
// "Abertura do Exercício": the balances of the year before on classes 1 to 5 and 81,
// reopened in one open entry dated 1 January.
#include "main/yearend/YearEndWindow.h"

namespace yearend {

class frmAbertura : public YearEndWindow {
    Q_OBJECT
public:
    explicit frmAbertura(QWidget* owner = nullptr);

protected:
    YearEndResult run(const YearEndRequest& request) override;
};

}  // namespace yearend
