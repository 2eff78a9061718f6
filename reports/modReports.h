#pragma once
// What the report windows of this library share: their error reports and the trial
// balance they ask the database for.
#include <QDate>
#include <QString>
#include <QVariantList>
#include <exception>
#include <optional>

#include "Shared_Modules/modErrors.h"
#include "platform/ado/Recordset.h"

class QDateEdit;
class QLabel;
class QRect;
class QWidget;

namespace mapas {

class frmBalancete;

// The report windows' reports: "Brevo Software", "Varnel", the window's name.
sm::ErrorContext WindowErrors(const QString& windowName);

// Controls as the report windows make them: a label, and a date picker showing
// "dd-MM-yyyy" with a calendar (today until the window's load sets it).
QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, const QRect& twips);
QDateEdit* NewDatePicker(QWidget* parent, const char* name, const QRect& twips);
// The hidden notice "Documento em processamento, aguarde um momento ..." (Label10),
// bold in the highlight colour, shown while a document is built.
QLabel* NewBusyLabel(QWidget* parent, const QRect& twips);

// The trial balance a settings window asks for: one of the three procedures and its
// seven values. Built from the window's fields at the moment it runs.
struct TrialBalanceCall {
    QString procedure;  // empty when no kind is chosen
    QDate dataInicio;
    QDate dataFim;
    int onlyValues = 1;
    int nivel = 7;
    int vuvudedez = 1;
    QString contaInicio;  // trimmed; blank is the empty text
    QString contaFim;

    // The seven arguments: the first day at 0:00:00, the last at 23:59:59, the three
    // flags and the two bounds as texts.
    QVariantList arguments() const;
};

TrialBalanceCall BuildCall(const frmBalancete& window);

// Runs the call on this library's shared connection and reads its rows.
ado::Recordset RunCall(const TrialBalanceCall& call);

// The server's year, read on this library's shared connection; nullopt when it cannot be
// read (a closed connection, no date). A lost link is thrown, so that the action ends and
// is told: the windows that take their period from it are then not opened.
std::optional<int> ServerYear();

}  // namespace mapas
