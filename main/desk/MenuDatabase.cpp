/*
 * Opens the menu's SQLite file read only under a connection name of its own and reads each query's
 * whole result into memory as a recordset. open first closes any earlier connection, close does
 * nothing when none is open and runs again from the destructor, and openRecordset throws unless
 * open succeeded.
 */
#include "main/desk/MenuDatabase.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include "platform/error/Error.h"
#include "platform/paths/Paths.h"

namespace desk {

// "Menu-" plus a fresh UUID keeps this instance's connection apart from every other named
// connection Qt holds.
MenuDatabase::MenuDatabase()
    : name_(QStringLiteral("Menu-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

MenuDatabase::~MenuDatabase() { close(); }

QString MenuDatabase::defaultFile() { return paths::programFolder() + QStringLiteral("/Menu.db"); }

void MenuDatabase::open(const QString& file) {
    close();
    // SQLite would create a missing file; the menu is only ever read.
    if (!QFileInfo(file).isFile())
        throw err::Error(err::DatabaseMissing,
                         QStringLiteral("Não foi possível encontrar o ficheiro '%1'.").arg(file));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            const QString text = db.lastError().text();
            // The handle is dropped before removeDatabase, because Qt warns and keeps a connection
            // while a copy of it is still alive.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            throw err::Error(err::SqlFailed, text);
        }
    }
    open_ = true;
}

void MenuDatabase::close() {
    if (!open_) return;
    // False keeps Qt from opening the connection again just to close it.
    QSqlDatabase::database(name_, false).close();
    QSqlDatabase::removeDatabase(name_);
    open_ = false;
}

ado::Recordset MenuDatabase::openRecordset(const QString& sql) {
    if (!open_)
        throw err::Error(err::ConnectionClosed, QString::fromUtf8("A base de dados do menu está fechada."));
    QSqlQuery q(QSqlDatabase::database(name_, false));
    // One pass over the rows is all the copy below needs.
    q.setForwardOnly(true);
    if (!q.exec(sql)) throw err::Error(err::SqlFailed, q.lastError().text());
    QStringList names;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    QVector<QVector<QVariant>> rows;
    while (q.next()) {
        QVector<QVariant> row;
        row.reserve(names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QVariant v = q.value(i);
            // A NULL field becomes an invalid QVariant, not a typed null, so callers test it with
            // isNull or isValid alone.
            row << (v.isNull() ? QVariant() : v);
        }
        rows << row;
    }
    return ado::Recordset(names, rows);
}

}  // namespace desk
