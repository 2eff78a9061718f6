#include "platform/ui/TextFields.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <QTextCursor>
#include <QTextDocument>

namespace ui {
namespace {

// Set on a field once the rule watches it, and on the application once installed (every
// library of the process carries this code; the first to come installs it).
const char* const kWatched = "ui.textFieldWatched";
const char* const kInstalled = "ui.textFieldsCleaned";

bool kept(QChar c, bool severalLines) {
    const char16_t u = c.unicode();
    return u >= 0x20 || (severalLines && (u == u'\n' || u == u'\r'));
}

void cleanLine(QLineEdit* e) {
    const QString text = e->text();
    const QString clean = FieldText(text, false);
    if (clean == text) return;
    // The caret stays after what was typed before it.
    const int caret = int(FieldText(text.left(e->cursorPosition()), false).size());
    const bool modified = e->isModified();
    e->setText(clean);
    e->setCursorPosition(caret);
    e->setModified(modified);
}

// Edits the document in place, the caret following.
void cleanLines(QPlainTextEdit* e) {
    static const QRegularExpression unwanted(QStringLiteral("[\\x{0}-\\x{9}\\x{B}\\x{C}\\x{E}-\\x{1F}]"));
    if (e->property("ui.textFieldCleaning").toBool()) return;  // its own edits below
    QTextDocument* doc = e->document();
    QTextCursor found = doc->find(unwanted);
    if (found.isNull()) return;
    e->setProperty("ui.textFieldCleaning", true);
    // One step with the edit that brought the characters in.
    QTextCursor edit(doc);
    edit.joinPreviousEditBlock();
    while (!found.isNull()) {
        const bool tab = found.selectedText() == QStringLiteral("\t");
        found.insertText(tab ? QStringLiteral(" ") : QString());
        found = doc->find(unwanted, found);
    }
    edit.endEditBlock();
    e->setProperty("ui.textFieldCleaning", false);
}

bool watchable(QObject* o) {
    if (auto* e = qobject_cast<QLineEdit*>(o))
        return e->inputMask().isEmpty() && !qobject_cast<QAbstractSpinBox*>(e->parentWidget());
    return qobject_cast<QPlainTextEdit*>(o) != nullptr;
}

// The rule's own connection comes after those the window made as it built the field, so
// the window's change handlers see the value as set, then the value kept.
void watch(QObject* o) {
    if (o->property(kWatched).toBool() || !watchable(o)) return;
    o->setProperty(kWatched, true);
    if (auto* e = qobject_cast<QLineEdit*>(o)) {
        QObject::connect(e, &QLineEdit::textChanged, e, [e] { cleanLine(e); });
        cleanLine(e);
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(o)) {
        QObject::connect(p, &QPlainTextEdit::textChanged, p, [p] { cleanLines(p); });
        cleanLines(p);
    }
}

class Watcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A widget is polished before it is first shown; one shown already when the rule
        // came is taken at its next showing.
        if ((event->type() == QEvent::Polish || event->type() == QEvent::Show) && watched->isWidgetType())
            watch(watched);
        return false;
    }
};

}  // namespace

int WidthToShow(const QLineEdit* field, const QString& text) {
    QStyleOptionFrame opt;
    opt.initFrom(field);
    opt.rect = QRect(0, 0, 1000, std::max(field->height(), 1));
    opt.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &opt, field);
    const QMargins margins = field->textMargins();
    // The field keeps 2 pixels clear on either side of its text, and 1 for the caret.
    const int chrome = opt.rect.width() - contents.width() + margins.left() + margins.right() + 2 * 2 + 1;
    return QFontMetrics(field->font()).horizontalAdvance(text) + chrome;
}

QString FieldText(const QString& text, bool severalLines) {
    bool clean = true;
    for (QChar c : text)
        if (!kept(c, severalLines)) {
            clean = false;
            break;
        }
    if (clean) return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (kept(c, severalLines)) out += c;
        else if (c == QLatin1Char('\t')) out += QLatin1Char(' ');
    }
    return out;
}

void CleanTextFields() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->property(kInstalled).toBool()) return;
    app->setProperty(kInstalled, true);
    app->installEventFilter(new Watcher(app));
}

}  // namespace ui
