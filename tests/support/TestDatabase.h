#pragma once
// Fresh ledger databases for tests, built from the project's own database/<engine>/
// 1.sql, 2.sql and 3.sql, on the embedded engine or on the PostgreSQL server that
// scripts/test.sh starts (CONTAB_TEST_PG_*).
//
// Each database comes with two logins of its own: the program's account, which owns
// it, and a second ordinary "user" login. Dropping the TestDatabase drops the database
// and both logins.
#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>

#include "platform/ado/Connection.h"

namespace testdb {

enum class Engine { Embedded, Server };

struct TestDatabase {
    Engine engine;
    QString name;
    ado::ConnectionValues program;  // the program's account
    ado::ConnectionValues user;     // a second, ordinary login
    ~TestDatabase();
};

// Builds a database; with `schema` false it stays empty. Throws err::Error on failure.
std::unique_ptr<TestDatabase> create(Engine engine, bool schema = true);
// One database per engine for the whole test program, built at first use.
TestDatabase& shared(Engine engine);

// The server's administrator (from the environment); empty values without a server.
ado::ConnectionValues serverAdmin();
// The embedded engine's administrator login of this test program (created at first use).
ado::ConnectionValues embeddedAdmin();

// A new random password of letters and digits.
QString randomPassword();

// Skips the current test on the server engine when no server is available, or fails it
// when a server is required; the caller's SetUp returns when the test is skipped or failed.
void skipWithoutEngine(Engine engine);

// For value-parameterised suites over both engines: skips the server case when no
// server is available, or fails it when a server is required.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    // True when the current test is to run (not skipped).
    bool engineAvailable() const;
};

std::string engineName(const ::testing::TestParamInfo<Engine>& info);

}  // namespace testdb

// Instantiates `suite` (a subclass of testdb::EngineTest) for both engines.
#define INSTANTIATE_ENGINES(suite)                                              \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                    \
                             ::testing::Values(testdb::Engine::Embedded,        \
                                               testdb::Engine::Server),         \
                             testdb::engineName)
