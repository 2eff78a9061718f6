#pragma once
// Geometry in twips, the unit the windows' layouts are given in: 15 twips to a pixel.
// The twips a widget was last given are kept with it, so that moves and resizes by
// twips add up exactly even where a pixel cannot show them; a widget moved by pixels (or never
// placed by twips) reads as its pixels times 15. A width or height below zero is kept
// in twips and shown as zero.
#include <QRect>
#include <QSize>
#include <QWidget>
#include <utility>

namespace ui {

constexpr int TwipsPerPixel = 15;

// Left, top, width and height in twips (a window's left and top are its position on
// the screen).
QRect TwipsGeometry(const QWidget* w);
void SetTwipsGeometry(QWidget* w, const QRect& twips);
// Width and height alone (for a window: its size, position untouched).
QSize TwipsSize(const QWidget* w);
void SetTwipsSize(QWidget* w, const QSize& twips);

int ToPixels(int twips);

// A new control of type W on `parent`, named and placed in twips; `args` go to W's
// constructor before the parent: Control<QLabel>(frame, "Label1", rect, caption).
template <class W, class... A>
W* Control(QWidget* parent, const char* name, const QRect& twips, A&&... args) {
    auto* w = new W(std::forward<A>(args)..., parent);
    w->setObjectName(QLatin1String(name));
    SetTwipsGeometry(w, twips);
    return w;
}

}  // namespace ui
