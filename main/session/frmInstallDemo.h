#pragma once
// The first-run wizard of a demonstration installation: builds the demonstration
// database on the embedded engine from the scripts in demos/, then stores its
// connection settings, writes start.dat and opens the login window.
#include "main/session/WizardFrame.h"

class QLabel;
class QLineEdit;
class QProgressBar;

namespace ado {
struct ConnectionValues;
}

class frmInstallDemo : public WizardFrame {
    Q_OBJECT
public:
    explicit frmInstallDemo(QWidget* parent = nullptr);

    // True while the scripts run.
    bool InstallingDB = false;

    // Builds the database; true when the four scripts ran to their end. A database that
    // already holds its data keeps it: the data script is not run over it again.
    bool DoInstallDB();

    // The marker image of task line i (1 to 4): 0 none yet, 1 running, 2 done.
    int markerImage(int i) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Command1_Click();  // "Seguinte >": connection test and build
    void Command2_Click();  // "Finalizar"
    void Command3_Click();  // "< Anterior"

    ado::ConnectionValues demoValues() const;
    void setMarker(int i, int image);
    void failBuild(const QString& description, const QString& batch);

    QLineEdit* FXUtilizador;
    QLineEdit* FXPassword;
    QLabel* Pic[4];
    QProgressBar* ProgressBar1;
    bool createdHere_ = false;  // this build created the database
};
