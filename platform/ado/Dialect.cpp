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
    QString inTableOrder() const override { return QStringLiteral("+"); }
    QString datesAsText() const override { return QStringLiteral("+"); }
};

class PostgresDialect : public Dialect {
public:
    QString name() const override { return QStringLiteral("PostgreSQL"); }
    bool isEmbedded() const override { return false; }
    QString forUpdate() const override { return QStringLiteral(" FOR UPDATE"); }
    QString limit(int n) const override { return QStringLiteral(" LIMIT %1").arg(n); }
    QString identityQuery() const override { return QStringLiteral("SELECT lastval() AS last"); }
    QString beginWrite() const override { return QStringLiteral("BEGIN"); }
    QString inTableOrder() const override { return QString(); }
    QString datesAsText() const override { return QString(); }
};

}  // namespace

const Dialect& Dialect::embedded() {
    static const SqliteDialect d;
    return d;
}

const Dialect& Dialect::server() {
    static const PostgresDialect d;
    return d;
}

}  // namespace ado
