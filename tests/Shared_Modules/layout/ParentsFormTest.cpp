/*
 * Checks GetNewParent, which reads a caller's hwnd, as a property or as an invokable. It returns a
 * new hidden widget parented to the window with that handle, so a window made under it belongs to
 * the caller's window. A caller without a numeric hwnd gets a null pointer and no report. The
 * tests follow each proxy's life with QPointer, which turns null when the widget is destroyed.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QWindow>
#include <memory>

#include "Shared_Modules/modParentsForm.h"
#include "tests/Shared_Modules/data/ReportLog.h"
#include "tests/Shared_Modules/layout/Callers.h"

using sm::GetNewParent;
using sm::SetToDeletion;

namespace {

// Runs pending deleteLater deletions without an event loop, so the QPointer checks after it show
// whether a proxy was scheduled to go.
void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class ProxyOwner : public testing::Test {
protected:
    void SetUp() override {
        reportlog::clear();
        callerWindow = std::make_unique<QWidget>();
        callerWindow->setWindowTitle("Brevo ZUR Software");
        callerWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(callerWindow.get()));
    }
    std::unique_ptr<QWidget> callerWindow;
};

TEST_F(ProxyOwner, ACallersWindowOwnsTheRecordWindowThroughAHiddenProxy) {
    WindowCaller caller(callerWindow.get());
    SetToDeletion();
    QWidget* proxy = GetNewParent(&caller);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->parentWidget(), callerWindow.get());
    EXPECT_EQ(proxy->objectName(), "frmMainChilds");
    EXPECT_EQ(proxy->windowTitle(), "Form1");
    EXPECT_FALSE(proxy->isVisible());

    // The record is a top-level child of the hidden proxy; its transient parent is checked to be
    // the caller's window while the proxy stays hidden.
    auto* record = new QWidget(proxy, Qt::Window);
    record->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(record));
    EXPECT_FALSE(proxy->isVisible());
    ASSERT_NE(record->windowHandle(), nullptr);
    EXPECT_EQ(record->windowHandle()->transientParent(), callerWindow->windowHandle());
}

TEST_F(ProxyOwner, CallersWithoutANumericHwndGetNothing) {
    ValueCaller text(QString("abc"));
    ValueCaller null{QVariant()};
    PlainCaller none;
    EXPECT_EQ(GetNewParent(&text), nullptr);
    EXPECT_EQ(GetNewParent(&null), nullptr);
    EXPECT_EQ(GetNewParent(&none), nullptr);
    EXPECT_EQ(GetNewParent(nullptr), nullptr);
    EXPECT_TRUE(reportlog::reports().isEmpty());
    // A number given as text is a number.
    ValueCaller numeric(QString::number(ui::handle(callerWindow.get())));
    QWidget* proxy = GetNewParent(&numeric);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->parentWidget(), callerWindow.get());
}

TEST_F(ProxyOwner, EveryCallGivesANewProxyAndSetToDeletionChangesNothing) {
    WindowCaller caller(callerWindow.get());
    SetToDeletion();
    QPointer<QWidget> first = GetNewParent(&caller);
    SetToDeletion();
    QPointer<QWidget> second = GetNewParent(&caller);
    SetToDeletion();
    // The deferred deletions run after all three SetToDeletion calls, and both proxies are still
    // alive.
    runDeferredDeletes();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.data(), second.data());
    EXPECT_EQ(second->parentWidget(), callerWindow.get());
}

TEST_F(ProxyOwner, AProxyGoesWhenTheWindowItOwnsIsDestroyedNeverBefore) {
    WindowCaller caller(callerWindow.get());
    QPointer<QWidget> proxy = GetNewParent(&caller);
    QPointer<QWidget> record = new QWidget(proxy, Qt::Window);
    record->show();
    record->close();  // closed, not destroyed: it may be shown again
    runDeferredDeletes();
    ASSERT_TRUE(proxy);
    // Only destroying the record schedules the proxy to go, once the deferred deletions run.
    delete record.data();
    runDeferredDeletes();
    EXPECT_FALSE(proxy);
}

TEST_F(ProxyOwner, AProxyAndItsWindowGoWithTheCallersWindow) {
    WindowCaller caller(callerWindow.get());
    QPointer<QWidget> proxy = GetNewParent(&caller);
    QPointer<QWidget> record = new QWidget(proxy, Qt::Window);
    // Destroying the caller's window deletes its children: the proxy and, through it, the record.
    callerWindow.reset();
    EXPECT_FALSE(proxy);
    EXPECT_FALSE(record);
}

TEST_F(ProxyOwner, AHandleOfNoLiveWindowStillGivesAProxy) {
    auto gone = std::make_unique<QWidget>();
    const qlonglong h = ui::handle(gone.get());
    gone.reset();
    ValueCaller caller(h);
    // No window is behind the handle, so the proxy has no parent, and the test owns and deletes
    // it.
    std::unique_ptr<QWidget> proxy(GetNewParent(&caller));
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->parentWidget(), nullptr);
    EXPECT_FALSE(proxy->isVisible());
}

}  // namespace
