#pragma once
// Stand-in for the suite's outside error reporter "ErrorReporting.General": every
// report becomes one line of the log "Tovel Software/Errors.log" in the common data
// folder. Secrets are blanked out before anything is written.
#include <QObject>
#include <QString>

namespace suite {

class ErrorReportingGeneral : public QObject {
    Q_OBJECT
public:
    // Lines kept by CheckReports.
    static constexpr int MaxLines = 1000;

    using QObject::QObject;

    Q_INVOKABLE void Report(const QString& product, const QString& group, const QString& object,
                            const QString& procedure, const QString& description);
    // Keeps the log bounded: only the last MaxLines reports stay.
    Q_INVOKABLE void CheckReports();

    static QString logFile();
    // The text with every "Password=...", "Pwd=..." and "Senha=..." value blanked out.
    static QString withoutSecrets(const QString& text);
};

}  // namespace suite
