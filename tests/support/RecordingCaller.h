#pragma once
// A caller object as record windows see one: it answers `hwnd` (its window's handle, or
// Null without a window) and records the call-backs it receives, as
// "RemoteKey(id,code)" and "RemoteActivate(id,index,object,related)".
#include <QObject>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace testsupport {

class RecordingCaller : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariant hwnd READ hwnd)
public:
    explicit RecordingCaller(QWidget* window = nullptr) : window_(window) {}
    QVariant hwnd() const;
    Q_INVOKABLE void RemoteKey(int ID, int Code) { calls << QStringLiteral("RemoteKey(%1,%2)").arg(ID).arg(Code); }
    Q_INVOKABLE void RemoteActivate(int ID, int Index, int Object, int Related) {
        calls << QStringLiteral("RemoteActivate(%1,%2,%3,%4)").arg(ID).arg(Index).arg(Object).arg(Related);
    }
    QStringList calls;

private:
    QWidget* window_;
};

}  // namespace testsupport
