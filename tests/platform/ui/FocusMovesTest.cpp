// A move of the focus between two fields that a box interrupts: the box, shown as the
// field left hears that it lost the focus, takes the focus before the field chosen hears
// that it has it. Once the window is active again, the field chosen hears its arrival
// once, with the reason of the click that chose it; a window only left and found again,
// or a field given the focus while its window was not active, still hears a window's
// return.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/ui/Boxes.h"

namespace {

// A window of three fields; every FocusIn its fields hear, as "name reason".
class Window : public QWidget {
public:
    Window() {
        auto* layout = new QVBoxLayout(this);
        for (QLineEdit** f : {&a, &b, &c}) {
            *f = new QLineEdit(this);
            layout->addWidget(*f);
            (*f)->installEventFilter(this);
        }
        a->setObjectName("a");
        b->setObjectName("b");
        c->setObjectName("c");
    }
    QLineEdit* a;
    QLineEdit* b;
    QLineEdit* c;
    QStringList arrivals;
    // Shown once, as `a` loses the focus to another field.
    QString boxOnLeavingA;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* focus = static_cast<QFocusEvent*>(event);
        if (event->type() == QEvent::FocusIn)
            arrivals << watched->objectName() + QLatin1Char(' ') + QString::number(int(focus->reason()));
        if (event->type() == QEvent::FocusOut && watched == a && !boxOnLeavingA.isEmpty() &&
            focus->reason() != Qt::ActiveWindowFocusReason && focus->reason() != Qt::PopupFocusReason)
            ui::MessageBox(std::exchange(boxOnLeavingA, QString()), ui::OKOnly, QStringLiteral("Janela"));
        return false;
    }
};

void activate(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

QString arrival(const char* field, Qt::FocusReason reason) {
    return QLatin1String(field) + QLatin1Char(' ') + QString::number(int(reason));
}

TEST(FocusMoves, AMoveABoxInterruptedEndsWithTheArrivalTheClickMade) {
    ui::script::clear();
    struct OnScreen {
        OnScreen() { ui::script::showOnScreen(150); }
        ~OnScreen() {
            ui::script::showOnScreen(0);
            ui::script::clear();
        }
    } onScreen;
    QWidget elsewhere;  // another window of the program
    elsewhere.resize(200, 100);
    const struct Case {
        const char* name;
        std::function<void(Window&)> act;
        const char* focusAfter;  // the field that has the focus at the end
        QStringList arrivals;
    } cases[] = {
        {"a click into b, a box shown as a is left",
         [](Window& w) {
             w.boxOnLeavingA = QStringLiteral("A leitura não foi feita.");
             ui::script::answer(ui::OK);
             QTest::mouseClick(w.b, Qt::LeftButton, {}, QPoint(4, w.b->height() / 2));
         },
         "b", {arrival("b", Qt::MouseFocusReason)}},
        {"Tab into b, a box shown as a is left",
         [](Window& w) {
             w.boxOnLeavingA = QStringLiteral("A leitura não foi feita.");
             ui::script::answer(ui::OK);
             QTest::keyClick(w.a, Qt::Key_Tab);
         },
         "b", {arrival("b", Qt::TabFocusReason)}},
        {"another window, then back",
         [&elsewhere](Window&) { activate(&elsewhere); },
         "a", {arrival("a", Qt::ActiveWindowFocusReason)}},
        {"c given the focus while another window was active",
         [&elsewhere](Window& w) {
             activate(&elsewhere);
             w.c->setFocus(Qt::OtherFocusReason);
         },
         "c", {arrival("c", Qt::ActiveWindowFocusReason)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Window w;
        activate(&w);
        w.a->setFocus(Qt::OtherFocusReason);
        w.arrivals.clear();
        k.act(w);
        activate(&w);
        QTest::qWait(30);
        EXPECT_EQ(w.arrivals, k.arrivals);
        EXPECT_EQ(QApplication::focusWidget(), w.findChild<QWidget*>(QLatin1String(k.focusAfter)));
        EXPECT_EQ(ui::script::pending(), 0);
    }
}

}  // namespace
