#pragma once
// Whether a one-line field shows a text whole, as the user sees it: the caret at the
// text's start and then at its end lie the text's width apart. A text wider than the
// field scrolls instead, and the two lie at most the field's own width apart.
#include <QFontMetrics>
#include <QLineEdit>

namespace testsupport {

inline bool ShownWhole(QLineEdit* field, const QString& text) {
    field->setText(text);
    field->setCursorPosition(0);
    field->grab();  // the field places its text as it paints
    const int start = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    field->setCursorPosition(int(text.size()));
    field->grab();
    const int end = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    return end - start >= QFontMetrics(field->font()).horizontalAdvance(text) - 1;
}

}  // namespace testsupport
