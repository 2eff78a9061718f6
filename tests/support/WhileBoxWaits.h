#pragma once
// Runs an action while a message box waits for its answer: the moment a box whose text
// begins with the given words is shown (and recorded by the box service), before the
// code that asked reads the answer. Tests use it for what another workstation does while
// a user is being asked (a closing recorded, an entry removed). The action runs once;
// the watch ends with the object.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <functional>

#include "platform/ui/Boxes.h"

namespace testsupport {

class WhileBoxWaits : public QObject {
public:
    WhileBoxWaits(QString textStart, std::function<void()> action)
        : textStart_(std::move(textStart)), action_(std::move(action)), seen_(ui::script::shown().size()) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~WhileBoxWaits() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool ran() const { return ran_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (ran_ || event->type() != QEvent::DynamicPropertyChange || watched != QCoreApplication::instance())
            return false;
        const QVector<ui::Shown> shown = ui::script::shown();
        for (int i = seen_; i < shown.size(); ++i) {
            if (shown[i].text.startsWith(textStart_)) {
                ran_ = true;
                action_();
                break;
            }
        }
        seen_ = shown.size();
        return false;
    }

private:
    QString textStart_;
    std::function<void()> action_;
    int seen_ = 0;
    bool ran_ = false;
};

}  // namespace testsupport
