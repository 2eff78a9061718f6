// Engine details with no database behind them: how a failed server open is read, how
// embedded date texts are read, and the embedded write lock between two connections.
#include <gtest/gtest.h>

#include "platform/ado/Connection.h"
#include "platform/ado/PostgresEngine.h"
#include "platform/ado/SqliteEngine.h"
#include "platform/dates/Dates.h"
#include "platform/error/Error.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/Zones.h"

namespace {

// A failed open is told by the server's code and the place (routine, source file) it
// names, never by its words: the same messages in English, German and Portuguese (as a
// server set to that language sends them, through the client library's verbose errors)
// are told alike.
TEST(EngineDetailsTest, FailedServerOpensAreToldByTheServersCodeInAnyLanguage) {
    // The prefix put before the server's words; each message is tried as sent after it, and again
    // after an earlier "::1" attempt that was refused.
    const QString at = QStringLiteral("connection to server at \"127.0.0.1\", port 5432 failed: ");
    const struct {
        const char* what;
        QStringList messages;  // one per language
        // The error number openError must give for every message of the case.
        long number;
        const char* refusal;   // part of why, in Portuguese; empty: no refusal
    } cases[] = {
        {"a wrong password",
         {"FATAL:  28P01: password authentication failed for user \"x\"\nLOCATION:  auth_failed, auth.c:323\n",
          "FATAL:  28P01: Passwort-Authentifizierung für Benutzer »x« fehlgeschlagen\nORT:  auth_failed, auth.c:323\n",
          "FATAL:  28P01: autenticação do tipo password falhou para o usuário \"x\"\n"},
         err::LoginRefused, "palavra-passe do utilizador «x» não foi aceite"},
        {"no such role, NOLOGIN or no access rule",
         {"FATAL:  28000: role \"x\" is not permitted to log in\nLOCATION:  InitializeSessionUserId, miscinit.c:733\n",
          "FATAL:  28000: Rolle »x« hat keine Berechtigung zum Einloggen\nORT:  InitializeSessionUserId, miscinit.c:733\n"},
         err::LoginRefused, "o utilizador «x» não é admitido"},
        {"no such database",
         {"FATAL:  3D000: database \"Contab\" does not exist\nLOCATION:  InitPostgres, postinit.c:941\n",
          "FATAL:  3D000: Datenbank »Contab« existiert nicht\nORT:  InitPostgres, postinit.c:941\n"},
         err::DatabaseMissing, "a base de dados «Contab» não existe no servidor"},
        {"CONNECT taken away",
         {"FATAL:  42501: permission denied for database \"Contab\"\nDETAIL:  User does not have CONNECT privilege.\n"
          "LOCATION:  CheckMyDatabase, postinit.c:356\n",
          "FATAL:  42501: keine Berechtigung für Datenbank »Contab«\nDETAIL:  Benutzer hat das CONNECT-Privileg nicht.\n"
          "ORT:  CheckMyDatabase, postinit.c:356\n"},
         err::LoginRefused, "não tem permissão de ligação à base de dados «Contab»"},
        {"the role's own connection limit",
         {"FATAL:  53300: too many connections for role \"x\"\nLOCATION:  InitializeSessionUserId, miscinit.c:756\n",
          "FATAL:  53300: zu viele Verbindungen für Rolle »x«\nORT:  InitializeSessionUserId, miscinit.c:756\n"},
         err::LoginRefused, "atingiu o seu limite de ligações"},
        {"a full server",
         {"FATAL:  53300: sorry, too many clients already\nLOCATION:  InitProcess, proc.c:359\n",
          "FATAL:  53300: tut mir leid, schon zu viele Verbindungen\nORT:  InitProcess, proc.c:359\n",
          "FATAL:  53300: remaining connection slots are reserved for non-replication superuser connections\n"
          "LOCATION:  InitPostgres, postinit.c:836\n"},
         err::ServerUnreachable, "todas as ligações que admite estão ocupadas"},
        {"the database's own connection limit",
         {"FATAL:  53300: too many connections for database \"Contab\"\nLOCATION:  CheckMyDatabase, postinit.c:424\n",
          "FATAL:  53300: zu viele Verbindungen für Datenbank »Contab«\nORT:  CheckMyDatabase, postinit.c:424\n"},
         err::ServerUnreachable, "a base de dados «Contab» atingiu o seu limite de ligações simultâneas"},
        {"a server starting, shutting down or in recovery",
         {"FATAL:  57P03: the database system is starting up\nLOCATION:  ProcessStartupPacket, postmaster.c:2385\n",
          "FATAL:  57P03: das Datenbanksystem startet\nORT:  ProcessStartupPacket, postmaster.c:2385\n"},
         err::ServerUnreachable, ""},
        {"no server answering, or the client library's own failure",
         {"Connection refused\n\tIs the server running on that host and accepting TCP/IP connections?\n",
          "could not translate host name \"nohost\" to address: Name or service not known\n", "timeout expired\n", ""},
         err::ServerUnreachable, ""},
    };
    ado::ConnectionValues v;
    v.dataSource = QStringLiteral("127.0.0.1");
    v.user = QStringLiteral("x");
    v.password = QStringLiteral("secret");
    v.initialCatalog = QStringLiteral("Contab");
    for (const auto& c : cases) {
        for (const QString& message : c.messages) {
            // As the server sent it, and after a first address that did not answer.
            for (const QString& whole : {at + message, QStringLiteral("connection to server at \"::1\" failed: "
                                                                      "Connection refused\n") + at + message}) {
                // The whole text is read as one failure: with two attempts in it, the later one,
                // the server's, must still decide the number.
                const ado::OpenFailure e = ado::openError(whole, v);
                EXPECT_EQ(e.number(), c.number) << c.what << ": " << whole.toStdString();
                EXPECT_TRUE(e.refusal().contains(QString::fromUtf8(c.refusal))) << e.refusal().toStdString();
                EXPECT_EQ(e.refusal().isEmpty(), !*c.refusal) << c.what;
                // Whatever the message, the description must never repeat the password.
                EXPECT_FALSE(e.description().contains(v.password));
            }
        }
    }
    // No password given where the server asks for one.
    const ado::OpenFailure none = ado::openError(QStringLiteral("fe_sendauth: no password supplied\n"), v, true);
    // The client library's own "no password supplied" text, read with the extra true argument, is
    // still a refused login, with its own Portuguese reason.
    EXPECT_EQ(none.number(), err::LoginRefused);
    EXPECT_TRUE(none.refusal().contains(QString::fromUtf8("falta a palavra-passe"))) << none.refusal().toStdString();
}

// With exact set, only "yyyy-MM-dd HH:mm:ss" is read: a bare date, a fraction or month 13 gives no
// date. Without it a "T", a bare date or a time without seconds is read too, and a fraction is
// dropped (16:04:36.250 gives 16:04:36); an impossible day such as 30 February gives no date.
TEST(EngineDetailsTest, EmbeddedDateTexts) {
    const QDateTime full = dates::At(QDate(2012, 10, 14), QTime(16, 4, 36));
    const struct {
        const char* text;
        bool exact;
        QDateTime expected;
    } cases[] = {
        {"2012-10-14 16:04:36", true, full},
        {"2012-10-14 16:04:36", false, full},
        {"2012-10-14T16:04:36", false, full},
        {"2012-10-14 16:04:36.250", false, full},
        {"2012-10-14", false, dates::At(QDate(2012, 10, 14))},
        {"2012-10-14 16:04", false, dates::At(QDate(2012, 10, 14), QTime(16, 4))},
        {"2012-10-14", true, QDateTime()},
        {"2012-10-14 16:04:36.250", true, QDateTime()},
        {"2012-13-14 16:04:36", true, QDateTime()},
        {"2012-02-30 00:00:00", false, QDateTime()},
        {"Rua 1234-56-78 10:0", true, QDateTime()},
        {"1234567890123456789", true, QDateTime()},
    };
    for (const auto& c : cases) {
        // The length is passed apart from the text, measured here with qstrlen.
        const QDateTime d = ado::parseDateText(c.text, int(qstrlen(c.text)), c.exact);
        EXPECT_EQ(d, c.expected) << c.text;
        // Any date read must come back in UTC, not local time.
        if (d.isValid()) EXPECT_EQ(d.timeSpec(), Qt::UTC) << c.text;
    }
}

// The ISO texts of both engines, with the server's offsets after a time stamp with its
// zone passed over: the fields stay as written.
TEST(EngineDetailsTest, IsoDateTexts) {
    // With zoneAllowed a trailing offset is read past and the fields kept as written:
    // "05:30:00+05:30" gives 05:30, not 00:00. Without it the same text gives no date. Fractions
    // keep milliseconds: .123456 gives 123 ms, .5 gives 500 ms.
    const struct {
        const char* text;
        bool zoneAllowed;
        QDateTime expected;
    } cases[] = {
        {"2026-03-29", false, dates::At(QDate(2026, 3, 29))},
        {"2026-03-29 00:00:00", false, dates::At(QDate(2026, 3, 29))},
        {"2026-03-29T01:30", false, dates::At(QDate(2026, 3, 29), QTime(1, 30))},
        {"2026-03-29 05:30:00.123456", false, dates::At(QDate(2026, 3, 29), QTime(5, 30, 0, 123))},
        {"2026-03-29 05:30:00+05:30", true, dates::At(QDate(2026, 3, 29), QTime(5, 30))},
        {"2026-03-28 23:30:00.5-01", true, dates::At(QDate(2026, 3, 28), QTime(23, 30, 0, 500))},
        {"2026-03-29 05:30:00+05:30", false, QDateTime()},
        {"infinity", true, QDateTime()},
        {"-infinity", true, QDateTime()},
        {"0044-03-15 00:00:00 BC", true, QDateTime()},
        {"2026-03-29 00:00:00.", false, QDateTime()},
        {"2026-03-29 24:00:00", false, QDateTime()},
        {"", false, QDateTime()},
    };
    // Also no date: infinity, BC years, a bare trailing dot, hour 24 and an empty text.
    for (const auto& c : cases) EXPECT_EQ(dates::FromIso(QString::fromLatin1(c.text), c.zoneAllowed), c.expected) << c.text;
}

// A local date-time in an hour its zone skips (the clock going from 00:00 to 01:00) is
// no valid instant, but it still holds the day and time it was given: its text is those
// fields, never no date.
TEST(EngineDetailsTest, ALocalDateTimeInASkippedHourIsWrittenAsItsFields) {
    // Each zone of the table is set in turn, with a skipped local date and time for each.
    for (const testenv::ZoneCase& zone : testenv::ZoneTable) {
        const testenv::UnderZone under(zone.zone);
        // The checks below depend on the zone being in effect, so the test stops here if it is
        // not.
        ASSERT_TRUE(testenv::ZoneInEffect(zone)) << zone.name;
        // The expected text is the skipped day and hour and minute, with seconds always 00.
        const QString fields = QString::asprintf("%04d-%02d-%02d %02d:%02d:00", zone.skippedYear, zone.skippedMonth,
                                                 zone.skippedDay, zone.skippedHour, zone.skippedMinute);
        EXPECT_EQ(dates::Text(zone.skippedLocal()), fields) << zone.name;
        // The same clock time a day later is an ordinary local time; its text must match Qt's own
        // formatting of it.
        const QDateTime dayAfter(zone.skippedDate().addDays(1), QTime(zone.skippedHour, zone.skippedMinute));
        EXPECT_EQ(dates::Text(dayAfter), dayAfter.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) << zone.name;
    }
    // A null date gives an empty text.
    EXPECT_EQ(dates::Text(QDateTime()), QString());
}

// Two connections to the shared embedded database; b's one-second timeout keeps its wait for the
// write lock short.
TEST(EngineDetailsTest, EmbeddedWriteTransactionsExcludeEachOther) {
    testdb::TestDatabase& db = testdb::shared(testdb::Engine::Embedded);
    ado::ConnectionValues quick = db.program;
    quick.timeoutSeconds = 1;
    ado::Connection a, b;
    a.open(db.program);
    b.open(quick);
    a.beginWriteTrans();
    try {
        // While a holds a write transaction, b's must fail with DatabaseBusy; reaching the next
        // line means both were granted.
        b.beginWriteTrans();
        ADD_FAILURE() << "two write transactions at once";
    } catch (const err::Error& e) {
        EXPECT_EQ(e.number(), err::DatabaseBusy);
    }
    // A begin that fails must not leave b counting an open transaction.
    EXPECT_EQ(b.transactionDepth(), 0);
    // Once a commits, the lock is free and b's begin succeeds, its depth 1.
    a.commitTrans();
    b.beginWriteTrans();
    EXPECT_EQ(b.transactionDepth(), 1);
    // Rolled back so the shared database keeps nothing from this test.
    b.rollbackTrans();
}

}  // namespace
