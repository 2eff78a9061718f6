#pragma once
// Windows on the screen as a user meets them: every window the program shows lies with its
// whole frame (the window manager's title bar and borders) inside the screen's available
// area, comes to the front with the focus, and is wide enough for its title.
//
// The frame is the window manager's: a window learns its margins only once it has been
// framed. Until then the margins of another framed window of the program stand in for
// them, and the window is placed again, with its own, when it first appears, or when the
// window manager tells it its frame, should that come later.
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace ui {

// Where a window goes so that its frame lies whole inside `area`. `wanted` is the frame's
// top-left corner and the window's own size, as QWidget::move() and resize() take them;
// `frame` is the margins the window manager adds around the window. A window too large
// for the area is made smaller, but not below `least`; one that stays too large has its
// frame's top-left corner in the area, so that its title bar can be reached. Returns the
// frame's top-left corner and the window's size.
QRect FitFrame(const QRect& wanted, const QMargins& frame, const QRect& area, const QSize& least = QSize());

// The margins of the window's frame: its own once the window manager has framed it; before
// that those of another framed window of the program; none for a window without a frame.
QMargins FrameMargins(const QWidget* window);

// The available area (the screen less the desktop's panels) of the screen the window is
// on, or of the primary screen.
QRect AvailableArea(const QWidget* window);

// Moves and, where it must, shrinks the window so that its frame lies inside the available
// area. A maximised or full-screen window is the window manager's and is left alone.
void KeepOnScreen(QWidget* window);

// Brings the window to the front and gives it the focus, unless a box waiting for an
// answer holds the program.
void BringToFront(QWidget* window);

// The width a window needs for its title to show whole in its title bar: the title in the
// title bar's bold type and the room of the bar's icon and buttons.
int TitleWidth(const QWidget* window);

// Makes every window the program shows keep on the screen and come to the front: each
// window (not the helpers that show without the focus: tool windows, pop-ups, windows that
// ask not to be activated) when it is shown, and again once it has appeared with its
// frame. Installed once per process; later calls do nothing.
void InstallWindowPlacement();

}  // namespace ui
