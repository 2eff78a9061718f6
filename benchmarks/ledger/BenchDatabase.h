#pragma once
// The benchmarks' databases: the seeded ledger of the default options on each engine,
// and the closing's ledger (ledger::Options::closing) in databases of their own, each
// built once and kept between runs.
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

// The ledger of the default options.
const ledger::Ledger& theLedger();
// The closing's ledger: the default options with `closing` set.
const ledger::Ledger& closingLedger();

// The engine's database with the schema (scripts 1 to 3, run again since they are
// repeatable) and the ledger loaded when it did not hold it yet.
Database database(Engine e);
// The same for the closing's ledger.
Database closingDatabase(Engine e);

}  // namespace bench
