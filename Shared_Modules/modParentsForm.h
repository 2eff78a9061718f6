#pragma once
// The proxy owner window: a module's record window opened for an outside caller
// belongs to the caller's window. The module asks the caller for its window handle
// (`hwnd`, read by name), makes a hidden frmMainChilds a child of that window and
// shows its record window with the proxy as owner:
//
//     SetToDeletion();
//     frmParent = GetNewParent(caller);
//     if (frmParent) recordWindow->setParent(frmParent, Qt::Window);
//     recordWindow->show();
//
// A proxy lives until the caller's window goes, or until the windows it owns have
// all been destroyed, whichever comes first; it is never released while a window
// it owns is open.
#include <QWidget>

namespace sm {

class frmMainChilds : public QWidget {
    Q_OBJECT
public:
    explicit frmMainChilds(QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;

private:
    bool ownedWindow_ = false;
};

// A new hidden proxy whose window is a child of the caller's window, or nullptr: for
// no caller, a caller without `hwnd`, or an `hwnd` that is not a number. A handle
// that names no live window still gives a proxy (without a parent), as the platform's
// answer was never checked. Other errors are reported ("frmMainChilds",
// "GetNewParent") and give nullptr.
QWidget* GetNewParent(QObject* Caller);

// Called by record windows before GetNewParent. Proxies release themselves, so there
// is nothing to do.
void SetToDeletion();

// The one call a record window opened for a caller makes when it closes. The id is the
// line's when the window was opened on a line (lineId not 0), else the record's. With
// currentIndex 0 the caller gets RemoteKey(id, code: lineCode or recordCode), otherwise
// RemoteActivate(id, currentIndex, currentObject, lastRelatedId). No caller, nothing;
// a caller that fails or lacks the member is passed over.
void CallBackOnClose(QObject* caller, int lineId, short lineCode, int recordId, short recordCode,
                     int currentIndex, int currentObject, int lastRelatedId);

}  // namespace sm
