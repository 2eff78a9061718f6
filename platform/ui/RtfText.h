#pragma once
// A communication's message is rich text written by another component. It is shown
// through this small converter: its text and simple formatting (bold, italic,
// underline, paragraphs) only. Pictures, embedded objects and field instructions
// (links) are dropped, never run or followed. A text that is not RTF shows as it is.
#include <QString>

namespace ui {

// HTML of the message's text and simple formatting, for a read-only text box.
QString RtfToHtml(const QString& rtf);
// The plain text alone.
QString RtfToPlainText(const QString& rtf);
// A typed text as a message: one paragraph a line, the characters of windows-1252 as
// such and any other as a Unicode escape, so that RtfToPlainText gives the text back.
QString PlainTextToRtf(const QString& text);

}  // namespace ui
