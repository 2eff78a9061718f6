#include "Shared_Modules/modParentsForm.h"

#include <QChildEvent>
#include <QEvent>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modErrors.h"
#include "platform/com/Com.h"
#include "platform/ui/WindowHandles.h"

namespace sm {

frmMainChilds::frmMainChilds(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("frmMainChilds"));
    setWindowTitle(QStringLiteral("Form1"));
    hide();  // explicitly hidden: showing the caller's window does not show it
}

bool frmMainChilds::event(QEvent* e) {
    if (e->type() == QEvent::ChildAdded) {
        auto* child = static_cast<QChildEvent*>(e)->child();
        if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow()) ownedWindow_ = true;
    } else if (e->type() == QEvent::ChildRemoved && ownedWindow_) {
        // The last window this proxy owned has gone: nothing needs the proxy now.
        bool ownsWindow = false;
        for (QObject* c : children())
            if (c->isWidgetType() && static_cast<QWidget*>(c)->isWindow()) ownsWindow = true;
        if (!ownsWindow) deleteLater();
    }
    return QWidget::event(e);
}

namespace {

const ErrorContext& context() {
    static const ErrorContext ctx = [] {
        ErrorContext c{QStringLiteral("Brevo Software"), QStringLiteral("Brevo Software Modules"),
                       QStringLiteral("frmMainChilds")};
        c.numbered = false;    // the description alone
        c.reportBlank = true;  // only 3709 is left out
        return c;
    }();
    return ctx;
}

// The caller's `hwnd` as a whole number; nothing when it cannot be read or is no number.
std::optional<qlonglong> callerHandle(QObject* caller) {
    QVariant answer;
    try {
        // A property or a member without arguments, as the caller's class has it.
        answer = com::call(caller, QStringLiteral("hwnd"));
    } catch (...) {
        return std::nullopt;
    }
    const auto d = util::Decimal::fromVariant(answer);
    if (!d) return std::nullopt;
    return d->rounded(0).toInt64();
}

}  // namespace

QWidget* GetNewParent(QObject* Caller) {
    return guarded(context(), QStringLiteral("GetNewParent"), static_cast<QWidget*>(nullptr),
                   [&]() -> QWidget* {
                       if (!Caller) return nullptr;
                       const auto h = callerHandle(Caller);
                       if (!h) return nullptr;
                       return new frmMainChilds(ui::widget(*h));
                   });
}

void SetToDeletion() {}

void CallBackOnClose(QObject* caller, int lineId, short lineCode, int recordId, short recordCode,
                     int currentIndex, int currentObject, int lastRelatedId) {
    if (!caller) return;
    const int id = lineId != 0 ? lineId : recordId;
    if (currentIndex == 0)
        com::callBack(caller, QStringLiteral("RemoteKey"),
                      {id, QVariant::fromValue<short>(lineId != 0 ? lineCode : recordCode)});
    else
        com::callBack(caller, QStringLiteral("RemoteActivate"), {id, currentIndex, currentObject, lastRelatedId});
}

}  // namespace sm
