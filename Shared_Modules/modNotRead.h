#pragma once
// The note a window shows where a read cut by a lost link left nothing to show, so that an
// empty list or an empty detail pane is never taken for the answer. Hidden until the
// window shows it; the window hides it again once the read it stands for is done.
#include <QString>

class QLabel;
class QWidget;

namespace sm {

// The note's words: "Não foi lida: a ligação à base de dados perdeu-se."
QString NotReadText();

// A hidden label named `name` saying NotReadText(), over the whole of `area`: a list's or
// a text's visible area (the note at its top, over the empty rows), or a detail pane's
// (over its emptied fields, which it hides). Clicks pass through it to what lies beneath.
QLabel* NotReadNote(QWidget* area, const QString& name);

}  // namespace sm
