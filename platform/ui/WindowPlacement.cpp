#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QExposeEvent>
#include <QFontMetrics>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace ui {

namespace {

const char* const kInstalled = "_ui_windowPlacement";

// The windows that are the program's own places: not pop-ups, tips or sub-windows.
bool isPlaced(const QWidget* w) {
    if (!w->isWindow()) return false;
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Tool:
    case Qt::SplashScreen: return true;
    default: return false;
    }
}

bool hasFrame(const QWidget* w) {
    return isPlaced(w) && !(w->windowFlags() & Qt::FramelessWindowHint) && w->windowType() != Qt::SplashScreen;
}

// The windows a user works in: not the helpers that show without the focus.
bool takesFocus(const QWidget* w) {
    return (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) &&
           !w->testAttribute(Qt::WA_ShowWithoutActivating) && !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

bool leftToTheWindowManager(const QWidget* w) {
    return w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

void apply(QWidget* w, const QRect& place, bool move) {
    if (place.size() != w->size()) w->resize(place.size());
    if (move && place.topLeft() != w->pos()) w->move(place.topLeft());
}

// On every window shown: its size at once (its place too when the program gave it one;
// the window manager places the others); then, when it has appeared framed, its place
// with its own frame, and the front.
class Placement : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (isPlaced(w) && !leftToTheWindowManager(w)) shown(w);
        } else if (event->type() == QEvent::Expose && watched->isWindowType()) {
            const auto it = appearing_.find(watched);
            if (it != appearing_.end() && !static_cast<QExposeEvent*>(event)->region().isEmpty()) {
                const QPointer<QWidget> w = it.value();
                appearing_.erase(it);
                if (w && w->isVisible()) appeared(w);
            }
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->isWidgetType()) {
            // A window that appeared before the window manager told it its frame is placed
            // again once it knows it: until then its position is its inside's, and its
            // title bar may lie above the screen.
            auto* w = static_cast<QWidget*>(watched);
            if (unframed_.contains(w) && ownFrameKnown(w)) {
                unframed_.remove(w);
                if (w->isVisible()) KeepOnScreen(w);
            }
        }
        return false;
    }

private:
    void shown(QWidget* w) {
        const QRect area = AvailableArea(w);
        if (!area.isEmpty()) {
            const bool placedByProgram = w->testAttribute(Qt::WA_Moved);
            const QRect wanted(placedByProgram ? w->pos() : area.topLeft(), w->size());
            apply(w, FitFrame(wanted, FrameMargins(w), area, w->minimumSize()), placedByProgram);
        }
        if (QWindow* handle = w->windowHandle()) {
            if (!watched_.contains(handle)) {
                watched_.insert(handle);
                connect(handle, &QObject::destroyed, this, [this, handle] {
                    watched_.remove(handle);
                    appearing_.remove(handle);
                });
            }
            appearing_.insert(handle, w);
        }
    }

    void appeared(QWidget* w) {
        KeepOnScreen(w);
        if (hasFrame(w) && !ownFrameKnown(w) && !unframed_.contains(w)) {
            unframed_.insert(w);
            connect(w, &QObject::destroyed, this, [this, w] { unframed_.remove(w); });
        }
        if (takesFocus(w)) BringToFront(w);
    }

    static bool ownFrameKnown(const QWidget* w) {
        const QWindow* handle = w->windowHandle();
        return handle && !handle->frameMargins().isNull();
    }

    QHash<QObject*, QPointer<QWidget>> appearing_;
    QSet<QObject*> watched_;
    // Windows that appeared without their own frame's margins (QObject*: compared only).
    QSet<QObject*> unframed_;
};

}  // namespace

QRect FitFrame(const QRect& wanted, const QMargins& frame, const QRect& area, const QSize& least) {
    const int across = frame.left() + frame.right();
    const int down = frame.top() + frame.bottom();
    QSize size = wanted.size();
    if (size.width() + across > area.width())
        size.setWidth(std::max({area.width() - across, least.width(), 1}));
    if (size.height() + down > area.height())
        size.setHeight(std::max({area.height() - down, least.height(), 1}));
    // The frame's right and bottom edges inside first, then its left and top, which win.
    int x = std::min(wanted.x(), area.x() + area.width() - size.width() - across);
    int y = std::min(wanted.y(), area.y() + area.height() - size.height() - down);
    x = std::max(x, area.x());
    y = std::max(y, area.y());
    return QRect(QPoint(x, y), size);
}

QMargins FrameMargins(const QWidget* window) {
    if (!window || !hasFrame(window)) return QMargins();
    if (const QWindow* own = window->windowHandle()) {
        const QMargins m = own->frameMargins();
        if (!m.isNull()) return m;
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || !hasFrame(other)) continue;
        if (const QWindow* h = other->windowHandle()) {
            const QMargins m = h->frameMargins();
            if (!m.isNull()) return m;
        }
    }
    return QMargins();
}

QRect AvailableArea(const QWidget* window) {
    QScreen* screen = window ? QGuiApplication::screenAt(window->geometry().center()) : nullptr;
    if (!screen && window) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void KeepOnScreen(QWidget* window) {
    if (!window || !window->isWindow() || leftToTheWindowManager(window)) return;
    const QRect area = AvailableArea(window);
    if (area.isEmpty()) return;
    apply(window, FitFrame(QRect(window->pos(), window->size()), FrameMargins(window), area, window->minimumSize()),
          true);
}

void BringToFront(QWidget* window) {
    if (!window) return;
    // A box waiting for an answer keeps the front.
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window && !modal->isAncestorOf(window)) return;
    window->raise();
    window->activateWindow();
}

int TitleWidth(const QWidget* window) {
    if (!window) return 0;
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // The bar's height: the frame's top margin, or the type's height and some room.
    int bar = FrameMargins(window).top();
    if (bar <= 0) bar = metrics.height() + 8;
    // The icon and three buttons, with the room around them and the title.
    return metrics.horizontalAdvance(window->windowTitle()) + 5 * bar;
}

void InstallWindowPlacement() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->property(kInstalled).toBool()) return;
    app->setProperty(kInstalled, true);
    app->installEventFilter(new Placement(app));
}

}  // namespace ui
