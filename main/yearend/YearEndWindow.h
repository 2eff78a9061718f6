#pragma once
// The window that "Encerramento do Exercício" and "Abertura do Exercício" share: the
// year, the journal, the progress of the run, "&OK" and "&Cancelar". Each click of
// "&OK" that passes the checks and is confirmed is one run (main/yearend/YearEnd.h).
#include <QPointer>
#include <QWidget>

#include "Shared_Modules/modErrors.h"
#include "main/yearend/YearEnd.h"

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace yearend {

class YearEndWindow : public QWidget {
    Q_OBJECT
public:
    // The proxy owner window the opener stored; the window never reads it.
    QPointer<QWidget> frmParent;

    // "&OK": the checks, the question and the run.
    void Command1_Click();

    // Runs the load once (the first show runs it by itself); false when the year or the
    // journal was not read because the link to the database was lost, which the user has
    // been told: such a window is not shown, never with a year or journal it did not read.
    bool Load();

protected:
    // What tells the two windows apart.
    struct Texts {
        const char* objectName;
        QString caption;
        QString band;
        QString yearLabel;
        QString journal;        // the journal's descrit: 'Encerramento' or 'Abertura'
        int yearOffset;         // proposed year: the server's plus this
        QString noYear, badYear, noJournal, question, success;
        // A run ended by an error: nothing written ("%1": the year, as in the two below).
        QString notDone;
        // The link to the server lost once the run's COMMIT had left: the server says the
        // run was written, or it cannot be asked.
        QString written;
        QString unknownOutcome;
    };
    YearEndWindow(const Texts& texts, QWidget* owner);
    virtual YearEndResult run(const YearEndRequest& request) = 0;

    void showEvent(QShowEvent* event) override;

private:
    bool Form_Load();
    sm::ErrorContext errors() const;
    int info(const QString& message, int buttons);

    Texts texts_;
    bool loaded_ = false;
    bool placed_ = false;
    QLineEdit* FXAno;
    QComboBox* FXTipo_Diario_ID;
    QProgressBar* ProgressBar1;
    QPushButton* Command1;
    QPushButton* Command2;
};

// Shows a new window of the kind, owned by `owner` (may be null), centred on it.
void ShowYearEndWindow(YearEndWindow* window, QWidget* owner);

}  // namespace yearend
