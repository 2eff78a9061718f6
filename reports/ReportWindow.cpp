/*
 * Implements the shared base of the report windows. Qt does not delete these windows when they
 * close; closeEvent and counted share two flags, and whichever finishes last calls deleteLater. A
 * close sets unloaded_ and a build raises busy_ for as long as it runs, so a window closed during
 * a build stays alive until counted returns.
 */
#include "reports/ReportWindow.h"

#include <QCloseEvent>
#include <QLabel>

#include "Shared_Modules/modRtfTemplate.h"
#include "platform/paths/Paths.h"
#include "reports/modReports.h"

namespace mapas {

ReportWindow::ReportWindow(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
}

sm::ErrorContext ReportWindow::Errors() const { return WindowErrors(objectName()); }

void ReportWindow::closeEvent(QCloseEvent* event) {
    unloaded_ = true;
    event->accept();
    if (busy_ == 0) deleteLater();
}

void ReportWindow::buildAndHand(const QString& verb, const QString& procedure,
                                const std::function<QString(QString&)>& report) {
    sm::guarded(Errors(), procedure, [&] {
        if (busy_) return;
        QString outFile;
        const QString written = report(outFile);
        if (written == QLatin1String("False")) return;
        sm::HandToDesktop(verb, written, paths::programFolder() + QLatin1Char('/'));
    });
}

QString ReportWindow::counted(const std::function<QString()>& build) {
    ++busy_;
    QString result;
    try {
        result = build();
    } catch (...) {
        // A throw of any type out of build becomes the failed result "False", so busy_ is still
        // lowered below.
        result = QStringLiteral("False");
    }
    if (--busy_ == 0 && unloaded_) deleteLater();
    return result;
}

void ReportWindow::showBusy(QLabel* notice, bool on) {
    if (on) setCursor(Qt::WaitCursor);
    else unsetCursor();
    notice->setVisible(on);
    repaint();
}

void ReportWindow::buildFailed(const std::exception& e) { sm::TellReportFailure(Errors(), QStringLiteral("DoReport"), e); }

}  // namespace mapas
