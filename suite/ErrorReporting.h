#pragma once
// Stand-in for the suite's outside error reporter "ErrorReporting.General": every
// report becomes one line of the log "Tovel Software/Errors.log" in the common data
// folder. Secrets are blanked out before anything is written.
//
// The log stays bounded while the system runs: the same report (same five texts) made
// again within a minute of its last time is counted on its line ("<n> vezes, a última
// em <time>") instead of being written again, and past MaxBytes the log becomes
// "Errors.log.1", replacing the older one, and a new log begins.
#include <QObject>
#include <QString>

namespace suite {

class ErrorReportingGeneral : public QObject {
    Q_OBJECT
public:
    // Lines kept by CheckReports.
    static constexpr int MaxLines = 1000;
    // The size past which the log is set aside for a new one.
    static constexpr qint64 MaxBytes = 1024 * 1024;

    using QObject::QObject;

    Q_INVOKABLE void Report(const QString& product, const QString& group, const QString& object,
                            const QString& procedure, const QString& description);
    // Keeps the log bounded: only the last MaxLines reports stay.
    Q_INVOKABLE void CheckReports();

    static QString logFile();
    static QString olderLogFile();
    // The text with every "Password=...", "Pwd=..." and "Senha=..." value blanked out.
    static QString withoutSecrets(const QString& text);
};

}  // namespace suite
