#include "Shared_Modules/modNotRead.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QVBoxLayout>

namespace sm {

QLabel* NotReadNote(QAbstractScrollArea* list, const QString& name) {
    auto* note = new QLabel(list->viewport());
    note->setObjectName(name);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* over = new QVBoxLayout(list->viewport());
    over->addWidget(note);
    over->addStretch();
    note->hide();
    return note;
}

}  // namespace sm
