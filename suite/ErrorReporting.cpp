#include "suite/ErrorReporting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>
#include <QSaveFile>

#include "platform/paths/Paths.h"

namespace suite {
namespace {

// Lines stay whole: no tab or line break of a text may split a report.
QString oneLine(const QString& text) {
    QString s = ErrorReportingGeneral::withoutSecrets(text);
    for (QChar& c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return s;
}

// Reports come from every process of the machine.
QString lockPath() { return ErrorReportingGeneral::logFile() + QStringLiteral(".lock"); }

}  // namespace

QString ErrorReportingGeneral::logFile() {
    return paths::commonDataFolder() + QStringLiteral("/Tovel Software/Errors.log");
}

QString ErrorReportingGeneral::withoutSecrets(const QString& text) {
    static const QRegularExpression secret(
        QStringLiteral("(password|pwd|senha)(\\s*=\\s*)[^;]*"),
        QRegularExpression::CaseInsensitiveOption);
    QString s = text;
    return s.replace(secret, QStringLiteral("\\1\\2***"));
}

void ErrorReportingGeneral::Report(const QString& product, const QString& group,
                                   const QString& object, const QString& procedure,
                                   const QString& description) {
    QDir().mkpath(paths::commonDataFolder() + QStringLiteral("/Tovel Software"));
    QLockFile lock(lockPath());
    if (!lock.tryLock(5000)) return;
    QFile log(logFile());
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const QStringList fields{
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        oneLine(product), oneLine(group), oneLine(object), oneLine(procedure),
        oneLine(description)};
    log.write(fields.join(QLatin1Char('\t')).toUtf8() + '\n');
}

void ErrorReportingGeneral::CheckReports() {
    QLockFile lock(lockPath());
    if (!lock.tryLock(5000)) return;
    QFile log(logFile());
    if (!log.open(QIODevice::ReadOnly)) return;
    QList<QByteArray> lines = log.readAll().split('\n');
    log.close();
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    if (lines.size() <= MaxLines) return;
    lines = lines.mid(lines.size() - MaxLines);
    QSaveFile out(logFile());
    if (!out.open(QIODevice::WriteOnly)) return;
    for (const QByteArray& line : lines) out.write(line + '\n');
    out.commit();
}

}  // namespace suite
