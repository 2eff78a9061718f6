/*
 * Builds the hidden label laid edge to edge over a list's, text's or pane's visible area, saying
 * NotReadText().
 */
#include "Shared_Modules/modNotRead.h"

#include <QAbstractScrollArea>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace sm {

QString NotReadText() { return QStringLiteral("Não foi lida: a ligação à base de dados perdeu-se."); }

QLabel* NotReadNote(QWidget* area, const QString& name) {
    auto* scrolled = qobject_cast<QAbstractScrollArea*>(area);
    // A scroll area draws its contents in its viewport, so the note covers the visible rows, not
    // the scroll bars.
    QWidget* holder = scrolled ? scrolled->viewport() : area;
    auto* note = new QLabel(NotReadText(), holder);
    note->setObjectName(name);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Drawn in the area's own background, so that nothing left beneath shows through.
    note->setBackgroundRole(holder->backgroundRole());
    note->setAutoFillBackground(true);
    note->setAttribute(Qt::WA_TransparentForMouseEvents);
    note->setMargin(holder->style()->pixelMetric(QStyle::PM_LayoutLeftMargin));
    // A layout without margins stretches the note over the whole holder.
    auto* over = new QVBoxLayout(holder);
    over->setContentsMargins(0, 0, 0, 0);
    over->addWidget(note);
    note->hide();
    return note;
}

}  // namespace sm
