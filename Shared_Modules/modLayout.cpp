/*
 * Resizes and moves a window's controls by sharing out the change in the window's size, in twips.
 * FormLayout filters its window's resize events into Form_Resize. Form_Resize enforces the least
 * size, runs the anchors function (whose Rpl_ calls all go through apply) and then saves the size,
 * so each apply measures from the size saved at the previous layout.
 */
#include "Shared_Modules/modLayout.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/error/Error.h"
#include "platform/ui/Twips.h"

namespace sm {

namespace {

constexpr int MinWidth = 4000;   // twips
constexpr int MinHeight = 2000;  // twips

// change / parts, rounded to a whole number, halves to the even neighbour.
int share(int change, int parts) {
    // A negative divisor is made positive with the sign moved to the change, so the rounding below
    // only meets parts > 0; apply never passes 0.
    if (parts < 0) {
        parts = -parts;
        change = -change;
    }
    int q = change / parts;
    const int r = change % parts;
    // Twice the remainder against parts decides the rounding: change 7, parts 2 gives q 3 and a
    // tie, and odd 3 becomes 4; change 5 stays 2; change -7 gives -4.
    const int twice = 2 * (r < 0 ? -r : r);
    if (twice > parts || (twice == parts && q % 2 != 0)) q += change < 0 ? -1 : 1;
    return q;
}

}  // namespace

QSize ScreenTwips() {
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize px = s ? s->size() : QSize(1024, 768);
    return px * ui::TwipsPerPixel;
}

void FitCaption(QLabel* label) {
    if (label->wordWrap()) return;
    QFont f = label->font();
    // Steps of half a point until the text fits or 7 points is reached; a font sized in pixels
    // reports a point size of -1 and is left as it is.
    while (f.pointSizeF() > 7 && QFontMetrics(f).horizontalAdvance(label->text()) > label->width()) {
        f.setPointSizeF(f.pointSizeF() - 0.5);
        label->setFont(f);
    }
}

ErrorContext FormLayout::defaultContext() {
    return ErrorContext{QStringLiteral("Brevo Software"), QStringLiteral("Brevo Software Modules"),
                        QString()};
}

FormLayout::FormLayout(QWidget* window, Anchors anchors, ErrorContext errors)
    : QObject(window), window_(window), anchors_(std::move(anchors)), errors_(std::move(errors)) {
    window->installEventFilter(this);
    SaveSize();
}

void FormLayout::SaveSize() {
    const QSize s = ui::TwipsSize(window_);
    SavedWidth = s.width();
    SavedHeight = s.height();
}

void FormLayout::apply(const QString& routine, QWidget* ctrl, int& order, int& taxa, int wSize,
                       int hSize, Edge edge, bool expand) {
    ErrorContext ctx = errors_;
    ctx.object = window_->objectName();
    const int o = order == 0 ? 1 : order;
    const int t = taxa == 0 ? 1 : taxa;
    // Callers set Order and Taxa before every call.
    order = 0;
    taxa = 0;
    guarded(ctx, routine, [&] {
        if (!ctrl) throw err::objectNotSet();
        int change;
        if (wSize != 0 || hSize != 0) {
            change = edge == Edge::Along ? wSize : hSize;
        } else {
            const QSize now = ui::TwipsSize(window_);
            // Measured from the size saved after the last Form_Resize, so every anchor call in one
            // pass sees the same whole change.
            change = edge == Edge::Along ? now.width() - SavedWidth : now.height() - SavedHeight;
        }
        const int d = share(change, t);
        QRect g = ui::TwipsGeometry(ctrl);
        if (expand) {
            // A control shrunk past nothing keeps its size below zero (shown as none), so
            // that the window grown back gives it the place it had.
            const int size = (edge == Edge::Along ? g.width() : g.height()) + d;
            if (edge == Edge::Along) g.setWidth(size);
            else g.setHeight(size);
            ui::SetTwipsGeometry(ctrl, g);
        }
        // Order o shifts the control by (o - 1) shares: the width grown by 300 with Taxa 3 gives
        // shares of 100, so Order 2 moves 100 and Order 3 moves 200; an expanding control with
        // Order above 1 both grows and moves.
        if (o != 1) {
            if (edge == Edge::Along) g.moveLeft(g.left() + d * (o - 1));
            else g.moveTop(g.top() + d * (o - 1));
            ui::SetTwipsGeometry(ctrl, g);
        }
    });
}

void FormLayout::Rpl_Expand_Along(QWidget* Ctrl, int& Order, int& Taxa, int W_Size, int H_Size) {
    apply(QStringLiteral("Rpl_Expand_Along"), Ctrl, Order, Taxa, W_Size, H_Size, Edge::Along, true);
}

void FormLayout::Rpl_Expand_Bottom(QWidget* Ctrl, int& Order, int& Taxa, int W_Size, int H_Size) {
    apply(QStringLiteral("Rpl_Expand_Bottom"), Ctrl, Order, Taxa, W_Size, H_Size, Edge::Bottom, true);
}

void FormLayout::Rpl_Move_Along(QWidget* Ctrl, int& Order, int& Taxa, int W_Size, int H_Size) {
    apply(QStringLiteral("Rpl_Move_Along"), Ctrl, Order, Taxa, W_Size, H_Size, Edge::Along, false);
}

void FormLayout::Rpl_Move_Bottom(QWidget* Ctrl, int& Order, int& Taxa, int W_Size, int H_Size) {
    apply(QStringLiteral("Rpl_Move_Bottom"), Ctrl, Order, Taxa, W_Size, H_Size, Edge::Bottom, false);
}

void FormLayout::Form_Resize() {
    if (resizing_) return;  // our own snap to the least size: this pass lays it out
    ErrorContext ctx = errors_;
    ctx.object = window_->objectName();
    resizing_ = true;
    guarded(ctx, QStringLiteral("Form_Resize"), [&] {
        // A minimised window is neither laid out nor saved, so on restore the change is measured
        // from the size before minimising.
        if (window_->isMinimized()) return;
        const QSize now = ui::TwipsSize(window_);
        // Setting the size raises a resize event that re-enters this handler; resizing_ makes that
        // pass return while this one goes on with the new size.
        if (now.width() <= MinWidth || now.height() <= MinHeight)
            ui::SetTwipsSize(window_, QSize(std::max(now.width(), MinWidth),
                                            std::max(now.height(), MinHeight)));
        if (anchors_) anchors_(*this);
        SaveSize();
    });
    resizing_ = false;
}

bool FormLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) Form_Resize();
    return false;
}

}  // namespace sm
