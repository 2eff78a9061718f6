/*
 * Supplies the two engines' answers to Dialect: the SQLite variant behind embedded() and the
 * PostgreSQL variant behind server(). Each answer is either a flag or a fragment of SQL text that
 * callers put into their own statements; an empty string means the step has no text on that
 * engine. Neither class has fields, so one instance of each serves every caller.
 */
#include "platform/ado/Dialect.h"

namespace ado {
namespace {

class SqliteDialect : public Dialect {
public:
    QString name() const override { return QStringLiteral("SQLite"); }
    bool isEmbedded() const override { return true; }
    QString forUpdate() const override { return QString(); }
    QString limit(int n) const override { return QStringLiteral(" LIMIT %1").arg(n); }
    QString identityQuery() const override {
        return QStringLiteral("SELECT last_insert_rowid() AS last");
    }
    QString beginWrite() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString holdAgainstWrites(const QString&) const override { return QString(); }
    QString oneAtATime(qint64) const override { return QString(); }
    QString sumsBy(const QString& key, const QList<QPair<QString, QString>>& sums,
                   const QString& rows) const override {
        // The key as INTEGER, so that a join on it can be indexed (a value read from JSON
        // has no affinity).
        QString columns = QStringLiteral("CAST(g.value ->> 0 AS INTEGER) AS ") + key;
        QString values;
        // Element 0 of each JSON row is the key, and element i+1 is sum i. So for key "conta" and
        // sums {("valor","total")}, this builds "SELECT CAST(g.value ->> 0 AS INTEGER) AS conta,
        // g.value ->> 1 AS total FROM json_each((SELECT somas_agrupadas(1, conta, valor) FROM t
        // WHERE ...)) g". The order of the values passed in must match the order of the columns
        // read out.
        for (qsizetype i = 0; i < sums.size(); ++i) {
            columns += QStringLiteral(", g.value ->> %1 AS ").arg(i + 1) + sums[i].second;
            values += QStringLiteral(", ") + sums[i].first;
        }
        return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM json_each((SELECT somas_agrupadas(1, ") +
               key + values + QStringLiteral(") FROM ") + rows + QStringLiteral(")) g");
    }
    QString datesAsText() const override { return QStringLiteral("+"); }
    QString oneOf(const QString& column, const QString& query) const override {
        return column + QStringLiteral(" IN (") + query + QLatin1Char(')');
    }
    QString ledgerPassSettings() const override { return QString(); }
};

class PostgresDialect : public Dialect {
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    bool isEmbedded() const override { return false; }
    QString forUpdate() const override { return QStringLiteral(" FOR UPDATE"); }
    QString limit(int n) const override { return QStringLiteral(" LIMIT %1").arg(n); }
    QString identityQuery() const override { return QStringLiteral("SELECT lastval() AS last"); }
    QString beginWrite() const override { return QStringLiteral("BEGIN"); }
    QString holdAgainstWrites(const QString& table) const override {
        return QStringLiteral("LOCK TABLE ") + table + QStringLiteral(" IN SHARE MODE");
    }
    QString oneAtATime(qint64 key) const override {
        // The key is written into the text as a decimal number, so one qint64 names one lock
        // across every connection to the database.
        return QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(key);
    }
    QString sumsBy(const QString& key, const QList<QPair<QString, QString>>& sums,
                   const QString& rows) const override {
        QString columns = key;
        // For key "conta", sums {("valor","total")} and rows "t WHERE x", this gives "SELECT
        // conta, SUM(valor) AS total FROM t WHERE x GROUP BY conta".
        for (const auto& s : sums) columns += QStringLiteral(", SUM(") + s.first + QStringLiteral(") AS ") + s.second;
        return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + rows + QStringLiteral(" GROUP BY ") + key;
    }
    QString datesAsText() const override { return QString(); }
    QString oneOf(const QString& column, const QString& query) const override {
        return column + QStringLiteral(" = ANY (ARRAY(") + query + QStringLiteral("))");
    }
    QString ledgerPassSettings() const override { return QStringLiteral("SET LOCAL jit = off"); }
};

}  // namespace

const Dialect& Dialect::embedded() {
    // A function-local static is built once, on the first call, and C++ makes that first
    // construction thread-safe.
    static const SqliteDialect d;
    return d;
}

const Dialect& Dialect::server() {
    static const PostgresDialect d;
    return d;
}

}  // namespace ado
