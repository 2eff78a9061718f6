#pragma once
// Automatic posting: a contact's current-account movements, recorded one leg at a time,
// become one finalised system entry once the last leg of their transaction arrives.
//
//   WriteInContasCorrentes   records one movement and its running totals (one write
//                            transaction per leg) and gathers the leg in the open
//                            transaction; the last leg runs WriteInZUR.
//   WriteInZUR               reads the integration type, the contacts' keys and the
//                            accounts, then writes the sub-accounts it lacks, the header
//                            and the numbered lines in one write transaction.
//
// Everything runs on the main program's connection (session::Session().SqlServer).
// The posting's own errors are boxes titled "ZUR"; a write whose link to the server was
// lost gets the one box that says what became of it (sm::TellLostWrite); any other error
// is reported as "modGeneral" and the call answers false. See docs/posting-and-year-end.md.
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

#include "Shared_Modules/Money.h"

namespace ado {
class Connection;
}

namespace yearend {

// The legs of one posting transaction, gathered by consecutive calls of
// WriteInContasCorrentes. One per process.
struct OpenTransaction {
    bool collecting = false;   // legs are being gathered
    int expectedLegs = 0;      // 2, or 4 when the type has a second pair
    int legsReceived = 0;
    int type = 0;              // tipo_id of the first leg
    int contact1 = 0;          // contact of the first leg
    int contact2 = 0;          // contact of the second leg
    util::Money amount1;       // first leg: its debit, or its credit when the debit is 0
    util::Money amount2;       // third leg, by the same rule; 0 in a two-leg transaction
    QString description;       // first leg's description (plain text)
    int relatedId = 0;         // first leg's related id
    QDateTime entryDate;       // date of the last leg received
    // A write of this transaction (a movement or the entry) lost its link, and its box
    // told the user what became of it: the caller shows no box of its own for the run.
    bool lostWriteTold = false;
};

const OpenTransaction& CurrentTransaction();

// Drops an unfinished gathering (the legs already recorded keep their movements); an
// abandoned gathering is written to the error log. Nothing happens when idle.
void ResetOpenTransaction();

// Records one movement on a contact's current account and takes part in the posting.
// `description` is plain text; `tableSuffix` is empty or letters, digits and "_"
// (anything else is refused before writing). A missing `date` is the server's time; a
// missing `author` the session's user. True when the movement was recorded and either
// the transaction is still being gathered or its posting succeeded. A movement whose
// link was lost answers false unless the server says it was written.
bool WriteInContasCorrentes(int contactId, int typeId, int relatedId, util::Money debit, util::Money credit,
                            const QString& description, const QString& tableSuffix,
                            const std::optional<QDateTime>& date = std::nullopt,
                            const std::optional<QString>& author = std::nullopt);

// Posts the open transaction as one finalised system entry. False when any stage ended
// it (its box shown, or its error reported); then nothing of the entry was written. An
// entry dated inside a closed period is refused with the closed-period box, tested once
// its write transaction has begun. An entry whose link was lost answers true only when
// the server says it was written.
bool WriteInZUR();

// A hook called before each write of the posting and of the year-end runs, with the
// step's name ("posting:header", "closing:line", ...). Only tests set one: it may throw
// to fail the step, or hold the process there. An empty function removes it.
void SetStepHook(std::function<void(const QString& step)> hook);
void Step(const QString& step);

}  // namespace yearend
