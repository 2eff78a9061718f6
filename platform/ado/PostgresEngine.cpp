#include "platform/ado/PostgresEngine.h"

#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include <QDateTime>
#include <QRegularExpression>

#include "platform/ado/Dialect.h"
#include "platform/ado/LinkHook.h"
#include "platform/ado/Statements.h"
#include "platform/dates/Dates.h"

namespace ado {
namespace {

// The silent link's bounds (see the open): keepalive idle, interval and count (20 + 5 x 4
// = 40 s), and the user timeout in ms.
constexpr const char* KeepaliveIdle = "20";
constexpr const char* KeepaliveInterval = "5";
constexpr const char* KeepaliveCount = "4";
constexpr int UserTimeoutMs = 30000;
// How often the server's backend of a session looks, while a statement runs, whether the
// session's link was given up (see the open).
constexpr int ConnectionCheckMs = 5000;
// The user timeout while a read no user asked for (a timer's) goes out: a link that went
// silent a moment before, and so still looks alive, then holds the window for seconds,
// not half a minute. A link that carries data has it acknowledged in milliseconds, and
// within this a lost segment is sent again several times.
constexpr int BackgroundUserTimeoutMs = 2000;

// "host" or "host:port"; false when the port is no port number.
bool splitAddress(const QString& dataSource, QString& host, int& port) {
    port = 5432;
    host = dataSource;
    const qsizetype colon = dataSource.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || dataSource.indexOf(QLatin1Char(':')) != colon) return !host.isEmpty();
    host = dataSource.left(colon);
    bool ok = false;
    port = dataSource.mid(colon + 1).toInt(&ok);
    return ok && port > 0 && port < 65536 && !host.isEmpty();
}

// The double nearest to a numeric's exact text. The digits are read in place; a text of
// another form (NaN, infinities, a very long one) goes through Qt's own reading, which
// gives the same nearest double.
double numericValue(const char* text, int n) {
    // float8 and numeric write these as words, which no reading of digits takes.
    const QLatin1String word(text, n);
    if (word == QLatin1String("Infinity")) return std::numeric_limits<double>::infinity();
    if (word == QLatin1String("-Infinity")) return -std::numeric_limits<double>::infinity();
    if (word == QLatin1String("NaN")) return std::numeric_limits<double>::quiet_NaN();
    if (n > 0 && n < 64) {
        bool plain = true;
        for (int i = 0; i < n && plain; ++i) {
            const char c = text[i];
            plain = (c >= '0' && c <= '9') || c == '.' || c == '-';
        }
        double d = 0;
        if (plain) {
            const auto r = std::from_chars(text, text + n, d);
            if (r.ec == std::errc() && r.ptr == text + n) return d;
        }
    }
    return QString::fromLatin1(text, n).toDouble();
}

// How a column's text is read, by the type the server gives it.
enum class Kind { Text, Whole, Decimal, Truth, Day, Time, Moment, MomentWithZone, Bytes };

Kind kindOf(Oid type) {
    switch (type) {
    case 16: return Kind::Truth;                        // bool
    case 17: return Kind::Bytes;                        // bytea
    case 20: case 21: case 23: case 26: case 24:        // int8, int2, int4, oid, regproc
    case 28: case 29: return Kind::Whole;               // xid, cid
    case 700: case 701: case 1700: return Kind::Decimal;  // float4, float8, numeric
    case 1082: return Kind::Day;
    case 1083: return Kind::Time;
    case 1114: return Kind::Moment;
    case 1184: return Kind::MomentWithZone;
    default: return Kind::Text;
    }
}

// A day, or a day and a time ("yyyy-MM-dd HH:mm:ss[.ffffff]"; the server writes dates in
// ISO, set at the open), as the fields it holds (platform/dates). A `timestamptz` comes
// in the session's zone with its offset after the time: its fields are the server's
// answer as written, the offset passed over. `infinity` and `-infinity` are read as Null:
// no day of the ledger is endless, and Null is the "no date" every window already shows
// and writes back. Any other text no day can hold (a year before Christ, one past 9999)
// is handed on as the server wrote it.
QVariant momentOf(const char* text, int n, bool withZone) {
    const QString t = QString::fromLatin1(text, n);
    if (t == QLatin1String("infinity") || t == QLatin1String("-infinity")) return QVariant();
    const QDateTime moment = dates::FromIso(t, withZone);
    if (moment.isValid()) return moment;
    return t;
}

QVariant cellValue(const PGresult* r, int row, int col, Kind kind) {
    if (PQgetisnull(r, row, col)) return QVariant();
    const char* text = PQgetvalue(r, row, col);
    const int n = PQgetlength(r, row, col);
    switch (kind) {
    case Kind::Whole: {
        qlonglong v = 0;
        const auto res = std::from_chars(text, text + n, v);
        if (res.ec == std::errc() && res.ptr == text + n) return v;
        return QString::fromLatin1(text, n).toLongLong();
    }
    case Kind::Decimal:
        // Amounts come as exact text and are handed on as double.
        return numericValue(text, n);
    case Kind::Truth:
        return qlonglong(text[0] == 't' ? 1 : 0);
    case Kind::Day:
        return momentOf(text, n, false);
    case Kind::Time:
        return QTime::fromString(QString::fromLatin1(text, n), Qt::ISODateWithMs);
    case Kind::Moment:
        return momentOf(text, n, false);
    case Kind::MomentWithZone:
        return momentOf(text, n, true);
    case Kind::Bytes: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
        const QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    case Kind::Text:
        break;
    }
    return QString::fromUtf8(text, n);
}

// The rows of an answer, kept as the server sent them and made values one cell at a
// time as they are read: a large read holds the answer alone, never the answer and a
// converted copy of it at once. A value read twice is made twice.
//
// Chosen by measurement: recordset_bench ServerRecordset (1,000,000 rows of 5 columns,
// every value read once), in a process of its own per run, 5 alternated runs, pinned
// (taskset -c 7), on a loaded machine (the null control ServerAnswer, the same code in
// every build, varied 0.62-0.98 between runs), medians:
//                                  peak rise  process peak  time / 3bca9b2's
//   every cell made at once              361.7 MiB     381.9 MiB   1
//   made when read, kept                 362.4         382.4       0.83
//   single-row mode (PQsetSingleRowMode)  213.6         233.8       0.81
//   made when read, nothing kept          148.2         168.3       0.94
//   the QtSql engine of 366dac7           213.6         234.9       1.02
// The client library's answer alone: 147.4 MiB. statements_bench JournalWholeLedger/
// PostgreSQL, peak_mib: 157.9 at once, 131.7 single-row, 111.0 made when read (133.8 at
// 366dac7), its time with either way within the runs' noise of 3bca9b2's. Made when read
// and not kept holds the least and leaves the trips' reading as it is (single-row mode
// builds the rows inside the trip, one answer a row).
//   source scripts/pg-server.sh && pg_start
//   taskset -c 7 build/bin/recordset_bench --benchmark_filter='^Server(Answer|Recordset)/'
//   CONTAB_BENCH_DIR=/tmp/bench taskset -c 5 build/bin/statements_bench \
//       --benchmark_filter='JournalWholeLedger/PostgreSQL'
class AnswerRows final : public Recordset::Rows {
public:
    AnswerRows(PGresult* r, std::vector<Kind> kinds) : r_(r), kinds_(std::move(kinds)) {}
    ~AnswerRows() override { PQclear(r_); }
    AnswerRows(const AnswerRows&) = delete;
    AnswerRows& operator=(const AnswerRows&) = delete;
    int count() const override { return PQntuples(r_); }
    QVariant value(int row, int column) const override { return cellValue(r_, row, column, kinds_[size_t(column)]); }

private:
    PGresult* r_;
    std::vector<Kind> kinds_;
};

// The recordset of an answer handed over by Replies::takeRows(); it frees the answer.
Recordset rowsOf(PGresult* answer) {
    std::unique_ptr<PGresult, void (*)(PGresult*)> r(answer, PQclear);
    if (!r) return Recordset();
    const int cols = PQnfields(r.get());
    QStringList names;
    std::vector<Kind> kinds(size_t(cols), Kind::Text);
    for (int c = 0; c < cols; ++c) {
        names << QString::fromUtf8(PQfname(r.get(), c));
        kinds[size_t(c)] = kindOf(PQftype(r.get(), c));
    }
    auto rows = std::make_shared<AnswerRows>(r.get(), std::move(kinds));
    r.release();
    return Recordset::fromRows(names, std::move(rows));
}

// The statement with its "?" marks numbered as the server wants them ($1, $2 ...); a
// mark inside a quoted text or name or inside a comment is left alone.
QString numberedMarks(const QString& sql) {
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < sql.size() ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // To the closing quote; a doubled quote stands for itself.
            qsizetype j = i + 1;
            while (j < sql.size() && !(sql.at(j) == c && (j + 1 >= sql.size() || sql.at(j + 1) != c)))
                j += sql.at(j) == c ? 2 : 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            qsizetype j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0) j = sql.size() - 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? sql.size() - 1 : j + 1;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out;
}

// A value as the text the server reads for a value of no given type: a number as the
// shortest text that reads back as the same number (0.1 as "0.1"), bytes as bytea's hex
// text. A value the server would store as something else is refused: a number that is
// no number (NaN, an infinity: a numeric column would keep it as NaN), a text with a NUL
// (the server takes none, and the client library would cut the text there).
QByteArray valueText(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw sqlError(QString::fromUtf8("Um valor que não é um número finito (%1) não pode ser enviado ao "
                                             "servidor da base de dados.")
                               .arg(std::isnan(d) ? QStringLiteral("NaN") : d > 0 ? QStringLiteral("+Infinito")
                                                                                  : QStringLiteral("-Infinito")));
        char digits[32];
        const auto r = v.typeId() == QMetaType::Float ? std::to_chars(digits, digits + sizeof digits, v.toFloat())
                                                       : std::to_chars(digits, digits + sizeof digits, d);
        return QByteArray(digits, qsizetype(r.ptr - digits));
    }
    case QMetaType::QByteArray:
        return QByteArray("\\x") + v.toByteArray().toHex();
    default: {
        QByteArray text = v.toString().toUtf8();
        if (text.contains('\0'))
            throw sqlError(QString::fromUtf8("Um texto com o carácter nulo não pode ser enviado ao servidor da base "
                                             "de dados."));
        return text;
    }
    }
}

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }
bool isBytes(const QVariant& v) { return v.typeId() == QMetaType::QByteArray; }

// "a, b, c" of the values as quoted literals of no type, which the server reads as the
// types of the places they take (NULL for Null).
QString literals(const QVariantList& values) {
    QStringList out;
    out.reserve(values.size());
    for (const QVariant& v : values)
        out << (isNull(v) ? QStringLiteral("NULL")
                          : QLatin1Char('\'') + QString::fromUtf8(valueText(v)).replace(QLatin1Char('\''), QLatin1String("''")) +
                                QLatin1Char('\''));
    return out.join(QStringLiteral(", "));
}

// Values sent apart from the statement, each as text (null for Null); bytes typed as
// bytea, the rest of no given type.
struct Values {
    explicit Values(const QVariantList& values) {
        texts.reserve(size_t(values.size()));
        for (const QVariant& v : values) {
            texts.push_back(isNull(v) ? QByteArray() : valueText(v));
            types.push_back(isBytes(v) ? Oid(17) : Oid(0));
        }
        for (qsizetype i = 0; i < values.size(); ++i)
            pointers.push_back(isNull(values[i]) ? nullptr : texts[size_t(i)].constData());
    }
    int count() const { return int(pointers.size()); }
    const char* const* data() const { return pointers.data(); }
    const Oid* typeData() const { return types.data(); }
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    std::vector<Oid> types;
};

QString errorText(const PGresult* r) { return QString::fromUtf8(PQresultErrorMessage(r)).trimmed(); }
QString stateOf(const PGresult* r) { return QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)); }
// The name of the server's source file that raised a refusal, which no language of the
// server's messages changes.
QString sourceOf(const PGresult* r) {
    const QString file = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SOURCE_FILE));
    return file.mid(qMax(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\'))) + 1);
}

bool isCopy(ExecStatusType status) {
    return status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
}

// A COPY exchanges its rows with the client apart from the answers a trip reads, so the
// engine carries none: refused before anything is sent.
err::Error copyRefusedError() {
    return sqlError(QString::fromUtf8("A instrução COPY não é aceite na ligação à base de dados: não foi enviada ao "
                                      "servidor."));
}

// A COPY that reached the server all the same, ended by trip(): its rows in refused, its
// rows out read and let go, none handed to the caller; or, where the exchange could not
// be ended, the link let go with it (`linkClosed`). Either way no row was copied into
// the database.
err::Error copyEndedError(bool linkClosed) {
    return sqlError(linkClosed ? QString::fromUtf8("A instrução COPY não é aceite na ligação à base de dados: chegou ao "
                                                   "servidor e não pôde ser terminada, e a ligação foi fechada com ela; "
                                                   "nenhuma linha foi copiada para a base de dados.")
                               : QString::fromUtf8("A instrução COPY não é aceite na ligação à base de dados: chegou ao "
                                                   "servidor, foi recusada e a sua resposta posta de parte; nenhuma linha "
                                                   "foi copiada para a base de dados."));
}

void refuseCopy(const QString& sql) {
    if (copiesData(sql)) throw copyRefusedError();
}

bool failed(const PGresult* r) {
    switch (PQresultStatus(r)) {
    case PGRES_COMMAND_OK:
    case PGRES_TUPLES_OK:
    case PGRES_EMPTY_QUERY:
    case PGRES_SINGLE_TUPLE:
        return false;
    default:
        return true;
    }
}

LinkHook& linkHook() {
    static LinkHook hook;
    return hook;
}

}  // namespace

void SetLinkHook(LinkHook hook) { linkHook() = std::move(hook); }

err::Error statementError(const QString& text, const QString& state) {
    // 55P03: lock_not_available (a lock_timeout ran out, or NOWAIT): another connection
    // holds what the statement waits for, and the same statement may go through later.
    if (state == QLatin1String("55P03")) return busyError(text);
    // 57014: query_canceled. This layer never cancels a statement itself: the server
    // stopped it, because it ran past the statement_timeout an administrator set (for the
    // database, the login or the server), waiting or working, or because an administrator
    // cancelled it. No lock wait: with nothing held elsewhere the same statement stops
    // again, so it is told apart from the busy error; the server's text says which.
    if (state == QLatin1String("57014")) return err::Error(err::StatementStopped, text);
    return sqlError(text);
}

namespace {

// Polls a link started by PQconnectStartParams until it is made (true) or fails (false),
// waiting at most `timeoutMs` in all (-1: no bound); false also when it is not made in
// time (the caller closes it).
bool linkMade(PGconn* c, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(qMax(0, timeoutMs));
    PostgresPollingStatusType step = PGRES_POLLING_WRITING;
    while (PQstatus(c) != CONNECTION_BAD) {
        if (step == PGRES_POLLING_OK) return true;
        if (step == PGRES_POLLING_FAILED) return false;
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            wait = int(left);
        }
        pollfd p{PQsocket(c), short(step == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (p.fd < 0) return false;
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready == 0) continue;  // the deadline is looked at above
        step = PQconnectPoll(c);
    }
    return false;
}

// The SQLSTATE of the last error the server sent in `message` (a failed open's message,
// with the client library's verbose errors: "SEVERITY:  SQLSTATE: text", then, on a line
// of its own, "LABEL:  routine, file.c:line"), and the routine and source file it came
// from; all empty when the server sent none (the client library's own failures: no
// server there, a timeout). None depends on the server's or the client's language: the
// codes, the routines and the source files are never translated.
struct ServerRefusal {
    QString state;
    QString routine;
    QString sourceFile;
};

ServerRefusal refusalIn(const QString& message) {
    static const QRegularExpression code(QStringLiteral(":  ([0-9A-Z]{5}): "));
    static const QRegularExpression place(QStringLiteral("^[^\\n]*:  (\\w+), ([\\w.-]+\\.c):\\d+\\s*$"),
                                          QRegularExpression::MultilineOption);
    ServerRefusal out;
    qsizetype at = -1;
    for (auto it = code.globalMatch(message); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out.state = m.captured(1);
        at = m.capturedEnd();
    }
    if (at < 0) return out;
    const QRegularExpressionMatch m = place.match(message, at);
    if (m.hasMatch()) {
        out.routine = m.captured(1);
        out.sourceFile = m.captured(2);
    }
    return out;
}

}  // namespace

OpenFailure openError(const QString& message, const ConnectionValues& values, bool passwordMissing) {
    const QString user = QString::fromUtf8("«%1»").arg(values.user);
    if (passwordMissing) return loginRefusal(values.user, QString::fromUtf8("falta a palavra-passe do utilizador %1").arg(user));
    const ServerRefusal refusal = refusalIn(message);
    const QString& s = refusal.state;
    if (s == QLatin1String("28P01"))
        return loginRefusal(values.user, QString::fromUtf8("a palavra-passe do utilizador %1 não foi aceite").arg(user));
    // A role that does not exist, one that may not log in (NOLOGIN), or no entry of the
    // server's access rules for this login from this workstation.
    if (s == QLatin1String("28000"))
        return loginRefusal(values.user,
                            QString::fromUtf8("o utilizador %1 não é admitido (não existe, não tem permissão de entrada ou "
                                              "as regras de acesso do servidor não o admitem deste posto)")
                                .arg(user));
    if (s == QLatin1String("3D000")) return databaseMissingRefusal(values.initialCatalog);
    // The database's CONNECT privilege taken from the role.
    if (s == QLatin1String("42501"))
        return loginRefusal(values.user, QString::fromUtf8("o utilizador %1 não tem permissão de ligação à base de dados «%2»")
                                             .arg(user, values.initialCatalog));
    // 53300, too many connections, is given for the role's own connection limit, which
    // the administrator set for that login, for the database's own limit, and for a
    // server whose every connection is in use (max_connections, or the slots kept for
    // administrators), which frees itself as other workstations leave. The server raises
    // the role's limit where it checks the login (miscinit.c), the database's where it
    // checks the database (CheckMyDatabase, postinit.c), and a full server's where it
    // makes the session (proc.c, InitPostgres in postinit.c, the postmaster): told apart
    // by those names, which no translation changes. The server did answer: each is told
    // as what it is. The limits of a login and of a database are refused every time and
    // hold nothing off; a full server is held off, as one that could not be reached.
    if (s == QLatin1String("53300")) {
        if (refusal.sourceFile == QLatin1String("miscinit.c"))
            return loginRefusal(values.user,
                                QString::fromUtf8("o utilizador %1 atingiu o seu limite de ligações simultâneas").arg(user));
        if (refusal.routine == QLatin1String("CheckMyDatabase"))
            return databaseLimitRefusal(values.dataSource, values.initialCatalog);
        return serverFullRefusal(values.dataSource);
    }
    // Anything else, a server starting, shutting down or in recovery (57P03) among them,
    // could not be reached now: held off, and tried again later.
    return OpenFailure(unreachableError(values.dataSource), QString(), true);
}

PostgresEngine::Replies::~Replies() {
    for (PGresult* r : all_) PQclear(r);
}

PGresult* PostgresEngine::Replies::firstFailure() const {
    for (PGresult* r : all_)
        if (failed(r)) return r;
    return nullptr;
}

PGresult* PostgresEngine::Replies::rows() const {
    for (PGresult* r : all_)
        if (PQresultStatus(r) == PGRES_TUPLES_OK) return r;
    return nullptr;
}

PGresult* PostgresEngine::Replies::takeRows() {
    for (auto it = all_.begin(); it != all_.end(); ++it)
        if (PQresultStatus(*it) == PGRES_TUPLES_OK) {
            PGresult* r = *it;
            all_.erase(it);
            return r;
        }
    return nullptr;
}

long PostgresEngine::Replies::touched(int skipLast) const {
    if (int(all_.size()) <= skipLast) return 0;
    const char* n = PQcmdTuples(all_[all_.size() - 1 - size_t(skipLast)]);
    long v = 0;
    std::from_chars(n, n + std::strlen(n), v);
    return v;
}

PostgresEngine::PostgresEngine(const ConnectionValues& v) {
    QString host;
    int port = 0;
    if (!splitAddress(v.dataSource, host, port)) throw unreachableError(v.dataSource);
    // An empty login name would fall back to the operating-system user: refused here.
    if (v.user.isEmpty()) throw loginError(v.user);
    // Each value travels on its own, never inside a connection text (a database name is
    // never read as one: expand_dbname 0).
    const QByteArray h = host.toUtf8(), p = QByteArray::number(port), d = v.initialCatalog.toUtf8(),
                     u = v.user.toUtf8(), w = v.password.toUtf8();
    // A link that goes silent (a cable pulled, the server's host switched off) is given up
    // within a minute, whatever the machine's own TCP settings (two hours of idleness, then
    // a quarter of an hour of probes; a quarter of an hour of retransmissions for a
    // statement sent into the silence): keepalive probes after 20 s of idleness, 5 s
    // apart, 4 of them, for a link that waits (idle, or for a statement's answer); and a
    // user timeout of 30 s for data sent and not acknowledged. A server still computing a
    // report is not cut: its host acknowledges and answers the probes.
    const QByteArray userTimeout = QByteArray::number(UserTimeoutMs);
    const char* keys[] = {"host",      "port",           "dbname",   "user",
                          "password",  "client_encoding", "keepalives",
                          "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                          nullptr};
    const char* values[] = {h.constData(), p.constData(), d.constData(), u.constData(),
                            w.constData(), "UTF8",        "1",
                            KeepaliveIdle, KeepaliveInterval, KeepaliveCount, userTimeout.constData(),
                            nullptr};
    // The link is made step by step, so that the server's refusal comes with its SQLSTATE
    // (the verbose errors, set before the server is heard) and the connection timeout
    // (at least 2 s, the least the client library itself would take) is kept here.
    conn_ = PQconnectStartParams(keys, values, 0);
    if (conn_) PQsetErrorVerbosity(conn_, PQERRORS_VERBOSE);
    const int timeoutMs = v.timeoutSeconds > 0 ? qMax(2, v.timeoutSeconds) * 1000 : -1;
    if (!conn_ || !linkMade(conn_, timeoutMs)) {
        const QString message = conn_ ? QString::fromUtf8(PQerrorMessage(conn_)) : QString();
        const bool passwordMissing = conn_ && PQconnectionNeedsPassword(conn_);
        close();
        throw openError(message, v, passwordMissing);
    }
    PQsetNoticeReceiver(conn_, &PostgresEngine::receiveNotice, this);
    const LinkLost lost = notWrittenError();
    try {
        // Notices (a DROP ... IF EXISTS that found nothing) are no concern of the callers.
        // No statement is compiled to machine code (jit): the server decides it by the
        // statement's estimated cost, which for the sub-accounts' list of a firm with tens
        // of thousands of them passes its threshold, and the compiling then takes longer
        // (over half a second) than the whole reading; no statement of the system reads
        // long enough to win it back. Dates are read as ISO texts.
        trip(QStringLiteral("SET client_min_messages TO warning; SET DateStyle TO ISO"), lost);
        // A setting the session can do without: one the server refuses leaves it as it
        // was, and the open goes on.
        const auto optionally = [&](const QString& settings) {
            try {
                trip(settings, lost);
            } catch (const LinkLost&) {
                throw;
            } catch (const err::Error&) {
            }
        };
        // A server without jit compiles nothing anyway.
        optionally(QStringLiteral("SET jit = off"));
        // The server's side of the link gets the same bounds as this side's socket, on this
        // session's own backend. A workstation whose link went silent leaves its session
        // idle in its transaction, holding its row locks, and the server's host would keep
        // it for two hours of idleness, or a quarter of an hour of retransmissions, while
        // every other workstation's write of those rows waits on it; so the server ends
        // such a session within a minute, and its locks go with it. Set once the link is
        // made, not as options of the open: a server refusing one would refuse the whole
        // open (told as a server not reached), and a pooler in between would apply them to
        // its own link. Every server the system runs on takes them (PostgreSQL 12 and later;
        // a platform without one keeps 0, the machine's own); one refused, by a server in
        // between, leaves them all at 0. Over a Unix socket the server passes them over.
        optionally(QStringLiteral("SET tcp_keepalives_idle = %1; SET tcp_keepalives_interval = %2; "
                                  "SET tcp_keepalives_count = %3; SET tcp_user_timeout = %4")
                       .arg(QLatin1String(KeepaliveIdle), QLatin1String(KeepaliveInterval),
                            QLatin1String(KeepaliveCount))
                       .arg(UserTimeoutMs));
        // A backend waiting on a lock or still computing reads its socket only once it
        // answers, so the bounds above end it only then: every few seconds of a statement
        // it looks whether its link was given up meanwhile, and ends at once when it was
        // (PostgreSQL 14 and later; an older server refuses it and the statement ends as
        // before).
        optionally(QStringLiteral("SET client_connection_check_interval = %1").arg(ConnectionCheckMs));
        // Every text literal is written with its apostrophes doubled and nothing else: a
        // backslash is an ordinary character only while standard_conforming_strings is
        // on, which a server or database may have turned off. A server that does not keep
        // it on is refused.
        bool conforming = false;
        try {
            trip(QStringLiteral("SET standard_conforming_strings = on"), lost);
            Replies shown = trip(QStringLiteral("SHOW standard_conforming_strings"), lost);
            conforming = shown.rows() && PQntuples(shown.rows()) == 1 &&
                         std::strcmp(PQgetvalue(shown.rows(), 0, 0), "on") == 0;
        } catch (const LinkLost&) {
            throw;
        } catch (const err::Error&) {
        }
        if (!conforming)
            throw err::Error(err::ServerUnreachable,
                             QStringLiteral("The server at %1 does not keep standard_conforming_strings "
                                            "on; the connection is refused.")
                                 .arg(v.dataSource));
        // Every transaction of the session at read committed, whatever level the server,
        // the database or the login gives by default (an administrator may choose
        // repeatable read or serializable). The writes rely on it: a write that tests a
        // closed period first locks the closings (after its entry's header, or the
        // year-end runs' turn) and must then read the closings committed while it waited,
        // and a counter advanced by another workstation meanwhile is advanced again from
        // what that one committed. At a higher level every read sees the database as it
        // stood at the transaction's first statement, before the lock: a closing recorded
        // meanwhile would go unseen, the runs' turns would order nothing, and the
        // counter's advance would fail on the other's update.
        trip(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL READ COMMITTED"), lost);
    } catch (const LinkLost&) {
        close();
        throw unreachableError(v.dataSource);
    } catch (...) {
        close();
        throw;
    }
}

PostgresEngine::~PostgresEngine() { close(); }

void PostgresEngine::close() { dropLink(); }

void PostgresEngine::dropLink() {
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
    transactionId_.clear();
}

void PostgresEngine::receiveNotice(void* engine, const PGresult* notice) {
    // A message the server sends while the link is idle comes here: the end of the
    // session (a terminated backend, a server shutting down) among them. Other notices
    // are no concern of the callers.
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0))
        static_cast<PostgresEngine*>(engine)->ended_ = true;
}

bool PostgresEngine::linkAlive() {
    if (!conn_) return false;
    // What is waiting on the socket is read until nothing is left: a session the server
    // ended leaves its last message and then the socket's end, and either is enough.
    for (int reads = 0; reads < 64 && PQstatus(conn_) == CONNECTION_OK && !ended_; ++reads) {
        pollfd p{PQsocket(conn_), POLLIN, 0};
        const int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        if (!PQconsumeInput(conn_)) break;
        PQisBusy(conn_);  // parses what came
        while (PGnotify* n = PQnotifies(conn_)) PQfreemem(n);
    }
    if (PQstatus(conn_) == CONNECTION_OK && !ended_ && PQtransactionStatus(conn_) != PQTRANS_UNKNOWN) return true;
    dropLink();
    return false;
}

void PostgresEngine::setBackground(bool background) {
    if (!conn_) return;
    const int ms = background ? BackgroundUserTimeoutMs : UserTimeoutMs;
    ::setsockopt(PQsocket(conn_), IPPROTO_TCP, TCP_USER_TIMEOUT, &ms, sizeof ms);
}

bool PostgresEngine::inTransaction() const {
    return conn_ && PQtransactionStatus(conn_) != PQTRANS_IDLE;
}

PostgresEngine::Replies PostgresEngine::trip(const QString& statement, const Send& send,
                                             const LinkLost& ifLostAfter) {
    if (!conn_) throw notWrittenError();
    const LinkHook& hook = linkHook();
    auto step = [&](LinkStep s) {
        return hook ? hook({s, statement, PQbackendPID(conn_), inTransaction()}) : LinkAction::Keep;
    };
    if (hook && step(LinkStep::Sending) == LinkAction::Drop) {
        dropLink();
        throw notWrittenError();
    }
    if (!send(conn_)) {
        // Nothing left: the link is gone (or the statement could not be sent at all).
        if (PQstatus(conn_) != CONNECTION_OK) {
            dropLink();
            throw notWrittenError();
        }
        throw sqlError(QString::fromUtf8(PQerrorMessage(conn_)).trimmed());
    }
    if (hook && step(LinkStep::Sent) == LinkAction::Drop) {
        // The whole answer is awaited, so that the server has done the statement, and is
        // then lost with the link.
        while (PGresult* r = PQgetResult(conn_)) {
            const bool copy = isCopy(PQresultStatus(r));
            PQclear(r);
            if (copy) break;
        }
        dropLink();
        throw ifLostAfter;
    }
    Replies replies;
    bool copied = false, stuck = false;
    while (PGresult* r = PQgetResult(conn_)) {
        const ExecStatusType status = PQresultStatus(r);
        replies.add(r);
        if (!isCopy(status)) continue;
        // A COPY is refused before it is sent (refuseCopy); one that reached the server
        // all the same (a text the look reads otherwise than the server) is ended here,
        // since the client library gives its answer again at every call until it is: its
        // rows in are refused, which the server fails it by, its rows out are read and
        // let go, and the trip fails in words that say so.
        copied = true;
        bool ended = true;
        if (status != PGRES_COPY_OUT) ended = PQputCopyEnd(conn_, "COPY refused by the client") == 1;
        if (ended && status != PGRES_COPY_IN) {
            char* row = nullptr;
            int got = 0;
            while ((got = PQgetCopyData(conn_, &row, 0)) > 0) PQfreemem(row);
            ended = got == -1;
        }
        if (!ended) {
            stuck = true;
            break;
        }
    }
    if (stuck && PQstatus(conn_) == CONNECTION_OK) {
        // The exchange could not be ended: the link is let go with it.
        dropLink();
        throw copyEndedError(true);
    }
    const PGresult* refused = replies.firstFailure();
    // A link that broke on the way, or a session the server ended meanwhile (57P01 an
    // administrator's or a shutdown's, 57P02 a crash, 57P03 not accepting): the answer
    // does not prove that the statement was not done.
    if (PQstatus(conn_) != CONNECTION_OK || (refused && stateOf(refused).startsWith(QLatin1String("57P0")))) {
        dropLink();
        throw ifLostAfter;
    }
    refusedState_ = refused ? stateOf(refused) : QString();
    refusedSource_ = refused ? sourceOf(refused) : QString();
    if (refused && !copied) throw statementError(errorText(refused), stateOf(refused));
    if (copied) throw copyEndedError(false);
    if (hook && step(LinkStep::Answered) == LinkAction::Drop) dropLink();
    return replies;
}

PostgresEngine::Replies PostgresEngine::trip(const QString& sql, const LinkLost& ifLostAfter, const QString& shownAs) {
    const QByteArray text = sql.toUtf8();
    return trip(shownAs.isEmpty() ? sql : shownAs, [&](PGconn* c) { return PQsendQuery(c, text.constData()); },
                ifLostAfter);
}

// A COMMIT the server answered as a ROLLBACK: the transaction had failed, nothing of it
// is kept.
bool PostgresEngine::answeredRollback(const Replies& replies) {
    PGresult* last = replies.last();
    return last && std::strcmp(PQcmdStatus(last), "ROLLBACK") == 0;
}

QString PostgresEngine::beginNumbered() {
    // The number is given now, before anything of the transaction is written, so that a
    // COMMIT whose answer is lost can be asked about on another link.
    try {
        Replies begun = trip(QStringLiteral("BEGIN; SELECT pg_current_xact_id()"), notWrittenError());
        const PGresult* r = begun.rows();
        return r && PQntuples(r) == 1 ? QString::fromLatin1(PQgetvalue(r, 0, 0)) : QString();
    } catch (const LinkLost&) {
        throw;
    } catch (const err::Error& e) {
        // The BEGIN went through and the numbering was refused (a standby server, one that
        // protects itself from running out of transaction numbers, a function whose use
        // was revoked): the transaction begun is ended, so that the link is fit for the
        // next statement, and the write is not done.
        rollbackQuietly();
        throw sqlError(QString::fromUtf8("O servidor da base de dados recusou numerar a transacção, e nada foi "
                                         "gravado: %1")
                           .arg(e.description()));
    }
}

template <class F>
auto PostgresEngine::endingOnRefusal(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const LinkLost&) {
        throw;  // the server ended the transaction with the link
    } catch (...) {
        rollbackQuietly();
        throw;
    }
}

void PostgresEngine::rollbackQuietly() {
    transactionId_.clear();
    if (!conn_ || PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
    // The refusal that led here stays the one the caller reads.
    const QString refused = refusedState_, source = refusedSource_;
    try {
        trip(QStringLiteral("ROLLBACK"), notWrittenError());
    } catch (const err::Error&) {
        // A link lost meanwhile takes the transaction with it.
    }
    refusedState_ = refused;
    refusedSource_ = source;
}

PostgresEngine::Replies PostgresEngine::writeAlone(const QString& sql, const QString& shownAs) {
    const QString id = beginNumbered();
    return endingOnRefusal([&] {
        // The write travels with its COMMIT in one trip: the server stops at a refused
        // statement, which leaves the transaction open for the rollback.
        Replies replies = trip(sql + QStringLiteral(";\nCOMMIT"), unknownOutcomeError(id),
                               shownAs.isEmpty() ? QString() : shownAs + QStringLiteral(";\nCOMMIT"));
        if (answeredRollback(replies)) throw rolledBackError();
        return replies;
    });
}

// A statement that may change data, outside a transaction, goes as a numbered
// transaction of its own; but for what the server runs only outside a transaction block.
bool PostgresEngine::writesAlone(const QString& sql, bool changes) const {
    return changes && !inTransaction() && runsInTransaction(sql);
}

Recordset PostgresEngine::query(const QString& sql, bool changes) {
    refuseCopy(sql);
    if (writesAlone(sql, changes)) return rowsOf(writeAlone(sql).takeRows());
    Replies replies = trip(sql, notWrittenError());
    return rowsOf(replies.takeRows());
}

long PostgresEngine::execute(const QString& sql, bool changes) {
    refuseCopy(sql);
    if (writesAlone(sql, changes)) return writeAlone(sql).touched(1);
    return trip(sql, notWrittenError()).touched();
}

void PostgresEngine::runBatch(const QString& sql) {
    refuseCopy(sql);
    trip(sql, notWrittenError());
}

void PostgresEngine::executeAll(const QStringList& statements, bool inTransaction) {
    // One trip of several statements: the server runs them in order and stops at the
    // first that fails, as one transaction of their own outside the caller's. They are the
    // posting's movements, written many at a time, so they keep their one trip: a lost
    // answer leaves them of unknown outcome without a transaction number to ask about.
    const QString text = statements.join(QStringLiteral(";\n"));
    refuseCopy(text);
    trip(text, inTransaction || this->inTransaction() ? notWrittenError() : unknownOutcomeError());
}

Recordset PostgresEngine::queryValues(const QString& sql, const QVariantList& values, bool changes) {
    const bool keptBefore = prepared_.count(sql) > 0;
    // A statement kept prepared was looked at when it was prepared.
    if (!keptBefore) refuseCopy(sql);
    refusedState_.clear();
    refusedSource_.clear();
    try {
        return runPrepared(sql, values, changes);
    } catch (const LinkLost&) {
        throw;
    } catch (const err::Error&) {
        // "cached plan must not change result type": a table the statement kept prepared
        // reads changed on the server (a newer schema applied while the workstations
        // run). The server's plan cache refused the statement before it ran; the one kept
        // prepared is let go, so the next use prepares it again, and outside a
        // transaction that is now, once. Any other refusal of the same SQLSTATE (a
        // function's own, raised after it did its work) fails as it is.
        if (!keptBefore || refusedState_ != QLatin1String("0A000") ||
            refusedSource_ != QLatin1String("plancache.c"))
            throw;
        const auto kept = prepared_.find(sql);
        const QString name = kept == prepared_.end() ? QString() : kept->second;
        if (kept != prepared_.end()) prepared_.erase(kept);
        if (inTransaction()) throw;
        if (!name.isEmpty()) trip(QStringLiteral("DEALLOCATE ") + name, notWrittenError());
        return runPrepared(sql, values, changes);
    }
}

Recordset PostgresEngine::runPrepared(const QString& sql, const QVariantList& values, bool changes) {
    // Up to this many statements stay prepared; one more lets them all go.
    constexpr size_t MaxPrepared = 64;
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        if (prepared_.size() >= MaxPrepared) {
            trip(QStringLiteral("DEALLOCATE ALL"), notWrittenError());
            prepared_.clear();
        }
        const QByteArray name = QByteArray("ado_values_") + QByteArray::number(++lastPrepared_);
        // Prepared by the server itself, which refuses a text of more than one statement.
        const QByteArray text = numberedMarks(sql).toUtf8();
        trip(sql, [&](PGconn* c) { return PQsendPrepare(c, name.constData(), text.constData(), 0, nullptr); },
             notWrittenError());
        it = prepared_.emplace(sql, QString::fromLatin1(name)).first;
    }
    // The values go as literals of no type in an EXECUTE of the simple protocol, which the
    // server checks against the statement's own count and types of values; a write alone
    // goes with its COMMIT in the same text, after its numbered BEGIN. Measured against
    // the values apart from the statement (the extended protocol, with the same trips:
    // `taskset -c 6` beside scripts/pg-server.sh's server pinned to another processor,
    // medians of 5 alternated pairs): alone, an INSERT of five values (protocol_bench)
    // took 0.85-0.91 of EXECUTE's time apart; but the system's own transactions took longer
    // apart: a posting of two and of four movements (posting_bench) 1.31 and 1.11 of
    // EXECUTE's time, four workstations finalising (journal_entries_bench) 1.11. No value
    // can change the statement: each is one quoted literal (standard_conforming_strings is
    // on, checked at the open), so that an apostrophe doubled is all a text needs, and a
    // value the server would not store as it is was refused by valueText().
    const QString text = QStringLiteral("EXECUTE ") + it->second +
                         (values.isEmpty() ? QString() : QStringLiteral(" (") + literals(values) + QLatin1Char(')'));
    if (writesAlone(sql, changes)) return rowsOf(writeAlone(text, sql).takeRows());
    return rowsOf(trip(text, notWrittenError(), sql).takeRows());
}

Recordset PostgresEngine::procedure(const QString& name, const QVariantList& args) {
    QStringList marks;
    for (int i = 0; i < args.size(); ++i) marks << QStringLiteral("$%1").arg(i + 1);
    const QString sql = QStringLiteral("SELECT * FROM %1(%2)").arg(name, marks.join(QStringLiteral(", ")));
    const QByteArray text = sql.toUtf8();
    const Values bound(args);
    return rowsOf(trip(sql,
                       [&](PGconn* c) {
                           return PQsendQueryParams(c, text.constData(), bound.count(), bound.typeData(), bound.data(),
                                                    nullptr, nullptr, 0);
                       },
                       notWrittenError())
                      .takeRows());
}

Recordset PostgresEngine::queryReadOnly(const QString& sql) {
    refuseCopy(sql);
    trip(QStringLiteral("BEGIN READ ONLY"), notWrittenError());
    return endingOnRefusal([&] {
        // Sent with its values apart (none), which the server takes only for a text of one
        // statement.
        const QByteArray text = sql.toUtf8();
        Recordset rows = rowsOf(
            trip(sql,
                 [&](PGconn* c) {
                     return PQsendQueryParams(c, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
                 },
                 notWrittenError())
                .takeRows());
        trip(QStringLiteral("COMMIT"), notWrittenError());
        return rows;
    });
}

bool PostgresEngine::tableExists(const QString& name) {
    const QByteArray n = name.toUtf8();
    const char* values[] = {n.constData()};
    // The name travels apart from the statement; unquoted names are folded to lower
    // case, as the scripts create them.
    const char* sql =
        "SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
        "ON n.oid = c.relnamespace WHERE c.relname = lower($1) "
        "AND c.relkind IN ('r', 'v', 'm', 'p', 'f') "
        "AND n.nspname = ANY (pg_catalog.current_schemas(false))";
    Replies r = trip(QString::fromLatin1(sql),
                     [&](PGconn* c) { return PQsendQueryParams(c, sql, 1, nullptr, values, nullptr, nullptr, 0); },
                     notWrittenError());
    return r.rows() && PQntuples(r.rows()) > 0;
}

void PostgresEngine::setBusyWait(const BusyWait& wait) {
    if (wait.milliseconds > 0)
        trip(QStringLiteral("SET lock_timeout = %1").arg(wait.milliseconds), notWrittenError());
    else
        trip(QStringLiteral("RESET lock_timeout"), notWrittenError());
}

void PostgresEngine::begin(bool write) {
    // Only a transaction that writes is numbered: a read spends no transaction number, and
    // its lost COMMIT has nothing to ask about.
    if (write) {
        transactionId_ = beginNumbered();
    } else {
        trip(QStringLiteral("BEGIN"), notWrittenError());
        transactionId_.clear();
    }
}

void PostgresEngine::commit() {
    const QString id = std::exchange(transactionId_, QString());
    // A link found dead before the COMMIT leaves: the server rolls the transaction back.
    if (!linkAlive()) throw notWrittenError();
    // A transaction the server ended on a failed statement commits nothing: the COMMIT
    // would be answered as a ROLLBACK, without an error.
    if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        rollbackQuietly();
        throw rolledBackError();
    }
    Replies replies = trip(QStringLiteral("COMMIT"), unknownOutcomeError(id));
    if (answeredRollback(replies)) throw rolledBackError();
}

void PostgresEngine::rollback() {
    transactionId_.clear();
    if (!conn_ || PQtransactionStatus(conn_) == PQTRANS_IDLE) return;
    trip(QStringLiteral("ROLLBACK"), notWrittenError());
}

QVariant PostgresEngine::lastIdentity(bool inTransaction) {
    if (!inTransaction) {
        // lastval() fails before the first identity of the session: no identity.
        try {
            Recordset r = rowsOf(trip(dialect().identityQuery(), unknownOutcomeError()).takeRows());
            return r.recordCount() ? r.value(0) : QVariant();
        } catch (const LinkLost&) {
            throw;
        } catch (const err::Error&) {
            return QVariant();
        }
    }
    // Inside a transaction that failure must not abort the caller's work, hence the
    // savepoint; the savepoint, the read and the release travel in one round trip, and a
    // failed read stops the rest of them.
    try {
        Replies r = trip(QStringLiteral("SAVEPOINT ado_last_identity; ") + dialect().identityQuery() +
                             QStringLiteral("; RELEASE SAVEPOINT ado_last_identity"),
                         notWrittenError());
        const PGresult* rows = r.rows();
        if (rows && PQntuples(rows) > 0 && PQnfields(rows) > 0 && !PQgetisnull(rows, 0, 0))
            return QVariant(QByteArray(PQgetvalue(rows, 0, 0)).toLongLong());
        return QVariant();
    } catch (const LinkLost&) {
        throw;
    } catch (const err::Error&) {
        trip(QStringLiteral("ROLLBACK TO SAVEPOINT ado_last_identity"), notWrittenError());
        return QVariant();
    }
}

const Dialect& PostgresEngine::dialect() const { return Dialect::server(); }

}  // namespace ado
