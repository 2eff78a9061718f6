#include "platform/ui/Twips.h"

#include <QVariant>
#include <QWidget>
#include <cmath>

namespace ui {

namespace {

const char* const kTwips = "_ui_twips";

QRect pixelsOf(const QRect& twips) {
    return QRect(ToPixels(twips.x()), ToPixels(twips.y()), ToPixels(twips.width()),
                 ToPixels(twips.height()));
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
    if (w->isWindow()) {
        w->move(px.topLeft());
        w->resize(px.size());
    } else {
        w->setGeometry(px);
    }
    w->setProperty(kTwips, twips);
}

QSize TwipsSize(const QWidget* w) { return TwipsGeometry(w).size(); }

void SetTwipsSize(QWidget* w, const QSize& twips) {
    QRect g = TwipsGeometry(w);
    g.setSize(twips);
    const QRect px = pixelsOf(g);
    w->resize(px.size());
    // Keep the twips only when the widget took the size (a window may refuse it).
    QRect kept = g;
    if (currentPixels(w).size() != px.size()) kept = TwipsGeometry(w);
    w->setProperty(kTwips, kept);
}

}  // namespace ui
