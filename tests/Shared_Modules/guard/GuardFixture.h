#pragma once
// What the error guard's tests share: a window's error context, the boxes shown, an action
// run from the event loop as a click is run, and the fixture that starts each test with
// nothing told and nothing shown.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "Shared_Modules/modErrors.h"
#include "platform/ado/Connection.h"
#include "platform/ado/LostLinkLatch.h"
#include "platform/ui/Boxes.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/support/TestDatabase.h"

namespace guardtest {

inline const QString kGeneralRead =
    QStringLiteral("A leitura não foi feita: a ligação à base de dados perdeu-se. Nada foi alterado. Pode pedi-la de novo.");

inline sm::ErrorContext context() {
    return sm::ErrorContext{QStringLiteral("Brevo Software"), QStringLiteral("Teste"), QStringLiteral("frmTeste")};
}

inline QStringList boxes() {
    QStringList out;
    for (const ui::Shown& s : ui::script::shown()) out << s.text;
    return out;
}

// Runs `action` from the event loop, as a click is run, and returns once the loop has
// waited again after it.
inline void fromEventLoop(const std::function<void()>& action) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        action();
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
    });
    loop.exec();
}

// A guarded read whose link is lost.
inline void lostRead(const QString& procedure = QStringLiteral("Read")) {
    sm::guarded(context(), procedure, [] { throw ado::notReadError(); });
}

class GuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::script::clear();
        reportlog::clear();
        ado::forgetLostLinkTold();
    }
    void TearDown() override {
        ui::script::showOnScreen(0);
        ado::forgetLostLinkTold();
    }
};

// The tests on the server, whose links can be lost.
class GuardOnServerTest : public GuardTest {
protected:
    void SetUp() override {
        GuardTest::SetUp();
        testdb::skipWithoutEngine(testdb::Engine::Server);
    }
};

// A guarded read of one row on `c`, marked so that a lost link can pick it: whether it read.
inline bool guardedRead(ado::Connection& c, const QString& marker) {
    return sm::guarded(context(), QStringLiteral("Read"), false,
                       [&] { return !c.openRecordset(QStringLiteral("SELECT 1 AS %1").arg(marker)).eof(); });
}

}  // namespace guardtest
