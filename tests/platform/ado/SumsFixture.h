#pragma once
// An in-memory embedded database with the engine's own functions, a table t of two keys
// and two amounts, and its rows read back with their types, for the tests of the exact
// sums (SUM and somas_agrupadas).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ado/SqliteFunctions.h"

class SumsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
        ASSERT_TRUE(ado::sqlite::registerFunctions(db));
        run("CREATE TABLE t (a INTEGER, b INTEGER, x NUMERIC(19,4), y NUMERIC(19,4))");
    }
    void TearDown() override { sqlite3_close(db); }

    void run(const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

    // Rows of t with a = `a` and x the doubles given, bound as they are (no text between).
    void insert(int a, const std::vector<double>& xs) {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO t (a, b, x) VALUES (?, 1, ?)", -1, &st, nullptr), SQLITE_OK);
        run("BEGIN");
        for (double x : xs) {
            sqlite3_bind_int(st, 1, a);
            sqlite3_bind_double(st, 2, x);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        run("COMMIT");
        sqlite3_finalize(st);
    }

    // Each row as "type:value|...", types as the engine reports them (i integer, r real,
    // n null, t text), reals with 17 significant digits; `error` gets the engine's message
    // when the statement fails.
    QStringList rows(const QString& sql, QString* error = nullptr) {
        sqlite3_stmt* st = nullptr;
        QStringList out;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
            return out;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList cells;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: cells << QStringLiteral("i:%1").arg(sqlite3_column_int64(st, i)); break;
                case SQLITE_FLOAT: cells << QStringLiteral("r:") + QString::number(sqlite3_column_double(st, i), 'g', 17); break;
                case SQLITE_NULL: cells << QStringLiteral("n"); break;
                default: cells << QStringLiteral("t:") + QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                }
            }
            out << cells.join(QLatin1Char('|'));
        }
        if (rc != SQLITE_DONE && error) *error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return out;
    }

    sqlite3* db = nullptr;
};
