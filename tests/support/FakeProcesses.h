#pragma once
// A process table of the test's own making: this user's and another user's processes,
// by name, and the processes the program asked to end. Installed with
// process::setTable, it keeps every real process out of the program's reach.
#include <QList>
#include <QString>

#include "platform/process/Process.h"

namespace testenv {

class FakeProcesses : public process::ProcessTable {
public:
    static constexpr qint64 Self = 100;
    static constexpr uint Me = 1000;
    QList<process::ProcessInfo> running;
    QList<qint64> ended;
    QString selfName = QStringLiteral("Tarvel");

    void add(qint64 pid, const QString& name, uint uid = Me) { running.append({pid, name, uid}); }
    QList<process::ProcessInfo> list() const override {
        QList<process::ProcessInfo> all = running;
        all.append({Self, selfName, Me});
        return all;
    }
    bool end(qint64 pid) override {
        for (int i = 0; i < running.size(); ++i)
            if (running[i].pid == pid) {
                ended.append(pid);
                running.removeAt(i);
                return true;
            }
        return false;
    }
    qint64 ownPid() const override { return Self; }
    uint ownUid() const override { return Me; }
};

}  // namespace testenv
