#include "platform/ui/Twips.h"

#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const char* const kTwips = "_ui_twips";

// A size below zero (a control shrunk past nothing by the layout) shows as zero; the
// twips keep it, so that growing again gives back the same place.
QRect pixelsOf(const QRect& twips) {
    return QRect(ToPixels(twips.x()), ToPixels(twips.y()), std::max(0, ToPixels(twips.width())),
                 std::max(0, ToPixels(twips.height())));
}

QRect currentPixels(const QWidget* w) {
    return w->isWindow() ? QRect(w->pos(), w->size()) : w->geometry();
}

}  // namespace

int ToPixels(int twips) { return int(std::lround(twips / double(TwipsPerPixel))); }

QRect TwipsGeometry(const QWidget* w) {
    const QRect px = currentPixels(w);
    const QVariant kept = w->property(kTwips);
    if (kept.isValid() && pixelsOf(kept.toRect()) == px) return kept.toRect();
    return QRect(px.x() * TwipsPerPixel, px.y() * TwipsPerPixel, px.width() * TwipsPerPixel,
                 px.height() * TwipsPerPixel);
}

void SetTwipsGeometry(QWidget* w, const QRect& twips) {
    const QRect px = pixelsOf(twips);
    // Kept first: the resize handler that runs inside the move reads these twips.
    w->setProperty(kTwips, twips);
    if (w->isWindow()) {
        w->move(px.topLeft());
        w->resize(px.size());
    } else {
        w->setGeometry(px);
    }
}

QSize TwipsSize(const QWidget* w) { return TwipsGeometry(w).size(); }

void SetTwipsSize(QWidget* w, const QSize& twips) {
    QRect g = TwipsGeometry(w);
    g.setSize(twips);
    const QRect px = pixelsOf(g);
    // Kept first, so that the resize handler reads these twips; kept only when the
    // widget took the size (a window may refuse it).
    w->setProperty(kTwips, g);
    w->resize(px.size());
    if (currentPixels(w).size() != px.size()) {
        w->setProperty(kTwips, QVariant());
        w->setProperty(kTwips, TwipsGeometry(w));
    }
}

}  // namespace ui
