#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <unistd.h>

#include "platform/process/Process.h"
#include "tests/support/ExceptionWarnings.h"
#include "tests/support/TestEnvironment.h"

namespace {

// The process table every test starts with: this test program alone. The program's code
// finds no other process, and a request to end one fails the test; a test that needs
// processes installs a fake table of its own (tests/support/FakeProcesses.h).
class ThisProcessOnly : public process::ProcessTable {
public:
    QList<process::ProcessInfo> list() const override {
        return {{ownPid(), QFileInfo(QCoreApplication::applicationFilePath()).fileName(), ownUid()}};
    }
    bool end(qint64 pid) override {
        ADD_FAILURE() << "the test asked to end process " << pid << ", which it did not start";
        return false;
    }
    qint64 ownPid() const override { return ::getpid(); }
    uint ownUid() const override { return ::getuid(); }
};

class InstallProcessTable : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { process::setTable(&table_); }
    void OnTestEnd(const testing::TestInfo&) override { process::setTable(nullptr); }
    ThisProcessOnly table_;
};

// A test during which an exception was thrown into Qt's event dispatch fails.
class NoExceptionIntoQt : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { exceptionwarnings::take(); }
    void OnTestEnd(const testing::TestInfo&) override {
        for (const QString& w : exceptionwarnings::take())
            ADD_FAILURE() << "an exception reached Qt's event dispatch: " << w.toStdString();
    }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    testenv::init(argc, argv);
    exceptionwarnings::install();
    testing::UnitTest::GetInstance()->listeners().Append(new InstallProcessTable);
    testing::UnitTest::GetInstance()->listeners().Append(new NoExceptionIntoQt);
    return RUN_ALL_TESTS();
}
