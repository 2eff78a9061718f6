#include "suite/ErrorReporting.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRegularExpression>

#include "platform/files/Modes.h"
#include "platform/files/SafeWrite.h"
#include "platform/paths/Paths.h"

namespace suite {
namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// How far back a report looks for the same one to count it instead of writing it.
constexpr qint64 kTailBytes = 64 * 1024;
constexpr qint64 kRepeatSeconds = 60;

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

// The count field of a repeated report: "<n> vezes, a última em <time>".
const QRegularExpression& repeatField() {
    static const QRegularExpression re(QStringLiteral("^(\\d+) vezes, a última em (.+)$"));
    return re;
}

// A line of the log: its time, the five texts, and the count of a repeated one.
struct Entry {
    QDateTime first;
    QByteArray texts;  // the five texts, tab-separated, as written
    int count = 1;
    QDateTime last;

    static bool parse(const QByteArray& line, Entry& e) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 6) return false;
        e.first = QDateTime::fromString(QString::fromUtf8(fields[0]), kTimeFormat);
        if (!e.first.isValid()) return false;
        e.texts = fields.mid(1, 5).join('\t');
        e.count = 1;
        e.last = e.first;
        if (fields.size() > 6) {
            const auto m = repeatField().match(QString::fromUtf8(fields[6]));
            if (!m.hasMatch()) return false;
            e.count = m.captured(1).toInt();
            e.last = QDateTime::fromString(m.captured(2), kTimeFormat);
            if (e.count < 1 || !e.last.isValid()) return false;
        }
        return true;
    }
    QByteArray line() const {
        QByteArray out = first.toString(kTimeFormat).toUtf8() + '\t' + texts;
        if (count > 1)
            out += '\t' + QStringLiteral("%1 vezes, a última em %2").arg(count).arg(last.toString(kTimeFormat)).toUtf8();
        return out + '\n';
    }
};

// Counts the report on the latest line of the same report when that one is less than a
// minute old: the line is rewritten in place with the rest of the tail after it. False
// when there is no such line.
bool countRepeat(QFile& log, const QByteArray& texts, const QDateTime& now) {
    const qint64 size = log.size();
    qint64 start = qMax<qint64>(0, size - kTailBytes);
    if (!log.seek(start)) return false;
    QByteArray tail = log.read(size - start);
    if (start > 0) {  // from the first whole line
        const qsizetype nl = tail.indexOf('\n');
        if (nl < 0) return false;
        tail.remove(0, nl + 1);
        start += nl + 1;
    }
    qsizetype end = tail.size();  // one past the end of the line looked at
    while (end > 0) {
        const qsizetype begin = end < 2 ? 0 : tail.lastIndexOf('\n', end - 2) + 1;
        QByteArray text = tail.mid(begin, end - begin);
        if (text.endsWith('\n')) text.chop(1);
        Entry e;
        if (Entry::parse(text, e) && e.texts == texts) {
            const qint64 since = e.last.secsTo(now);
            if (since < 0 || since > kRepeatSeconds) return false;
            ++e.count;
            e.last = now;
            const QByteArray rest = e.line() + tail.mid(end);
            return log.seek(start + begin) && log.write(rest) == rest.size() &&
                   log.resize(start + begin + rest.size());
        }
        end = begin;
    }
    return false;
}

}  // namespace

QString ErrorReportingGeneral::logFile() {
    return paths::commonDataFolder() + QStringLiteral("/Tovel Software/Errors.log");
}

QString ErrorReportingGeneral::olderLogFile() { return logFile() + QStringLiteral(".1"); }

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
    files::makeFolder(paths::commonDataFolder() + QStringLiteral("/Tovel Software"));
    QLockFile lock(lockPath());
    if (!lock.tryLock(5000)) return;
    const QDateTime now = QDateTime::currentDateTime();
    const QByteArray texts = QStringList{oneLine(product), oneLine(group), oneLine(object),
                                         oneLine(procedure), oneLine(description)}
                                 .join(QLatin1Char('\t'))
                                 .toUtf8();
    if (!files::createFile(logFile())) return;
    QFile log(logFile());
    if (!log.open(QIODevice::ReadWrite)) return;
    if (countRepeat(log, texts, now)) return;
    const QByteArray line = Entry{now, texts, 1, now}.line();
    // Past the bound the log becomes the older one, replacing the one before.
    if (log.size() > 0 && log.size() + line.size() > MaxBytes) {
        log.close();
        if (!QFile::remove(olderLogFile()) && QFile::exists(olderLogFile())) return;
        if (!QFile::rename(logFile(), olderLogFile())) return;
        if (!files::createFile(logFile())) return;
        log.setFileName(logFile());
        if (!log.open(QIODevice::ReadWrite)) return;
    }
    if (log.seek(log.size())) log.write(line);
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
    QByteArray kept;
    for (const QByteArray& line : lines) kept += line + '\n';
    files::replaceFile(logFile(), kept);
}

}  // namespace suite
