#pragma once
// What the journal and statement windows share: a modeless window without owner that
// is unloaded when closed (once a running build is over), its busy notice, the end of a
// failed build and the hand-over of the written file to the shell.
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

#include "Shared_Modules/modErrors.h"

class QLabel;

namespace mapas {

class ReportWindow : public QWidget {
    Q_OBJECT
public:
    // Closed since it was loaded: the next showing loads a new window.
    bool Unloaded() const { return unloaded_; }
    sm::ErrorContext Errors() const;

protected:
    explicit ReportWindow(const QString& name, QWidget* parent = nullptr);
    void closeEvent(QCloseEvent* event) override;

    // A button's build: nothing while a build of this window runs; otherwise `report`
    // with an empty path, and the path it returns handed to the shell with `verb`
    // ("open" or "print"), the program folder as working folder; "False" hands nothing.
    void buildAndHand(const QString& verb, const QString& procedure, const std::function<QString(QString&)>& report);
    // DoReport's frame: the window stays until the build is over; "False" on a throw.
    QString counted(const std::function<QString()>& build);
    // The hourglass and the notice while a build runs.
    void showBusy(QLabel* notice, bool on);
    // A build that failed: the "Impressões" message for a file in use, any other error
    // reported as this window's "DoReport".
    void buildFailed(const std::exception& e);

private:
    bool unloaded_ = false;
    int busy_ = 0;
};

}  // namespace mapas
