#pragma once
// The benchmarks' databases: the seeded ledger of the default options on each engine,
// and the closing's ledger (ledger::Options::closing) in databases of their own, each
// built once and kept between runs.
//
// The ledgers hold CONTAB_BENCH_LINES lines (default 1,000,000), so that the same cases
// run on a small firm's books and on a large one. Each size has databases of its own,
// named after it (all but the default's), kept beside the others.
//
// The embedded database is kept in the common data folder (the benchmarks point it at
// CONTAB_BENCH_DIR, default <temp>/contabilidade-bench); PostgreSQL is used when
// scripts/pg-server.sh's server is up (CONTAB_TEST_PG_*), its database kept while the
// server lives.
#include <QList>
#include <QString>

#include "benchmarks/ledger/LedgerGenerator.h"
#include "platform/ado/Connection.h"

namespace bench {

enum class Engine { Embedded, Server };

const char* engineName(Engine e);

// The engines to measure: the embedded one, and the server when scripts/pg-server.sh's
// server is up (CONTAB_TEST_PG_HOST set).
QList<Engine> enginesToMeasure();

struct Database {
    ado::ConnectionValues values;
    QString file;  // the embedded database's file
};

// Points the common data folder, where the embedded databases are kept, at
// CONTAB_BENCH_DIR (default <temp>/contabilidade-bench), made when missing. Called before
// the application object is made.
void useBenchFolder();

// The ledgers' size: CONTAB_BENCH_LINES, default 1,000,000.
int benchLines();
// The name of a database of the ledgers of that size: `name` itself for the default,
// else `name` and the size ("RazaoBench_100000").
QString sizedName(const QString& name);

// The ledger of the default options, of benchLines() lines.
const ledger::Ledger& theLedger();
// The closing's ledger: the default options with `closing` set.
const ledger::Ledger& closingLedger();

// The engine's database with the schema (scripts 1 to 3, run again since they are
// repeatable) and the ledger loaded when it did not hold it yet.
Database database(Engine e);
// The same for the closing's ledger.
Database closingDatabase(Engine e);
// A database of its own named `catalog` (in lower case on the server; sized by the
// caller) holding the ledger `l`, built as database() builds its own.
Database ledgerDatabase(Engine e, const QString& catalog, const ledger::Ledger& l);

}  // namespace bench
