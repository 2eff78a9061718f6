#pragma once
// "Encerramento do Exercício": results determination of a year (classes 6, 7 and 8
// carried into their closing targets), in one open entry dated 31 December.
#include "main/yearend/YearEndWindow.h"

namespace yearend {

class frmEncerramento : public YearEndWindow {
    Q_OBJECT
public:
    explicit frmEncerramento(QWidget* owner = nullptr);

protected:
    YearEndResult run(const YearEndRequest& request) override;
};

}  // namespace yearend
