#pragma once
// The closed-period test, and the box that refuses a locked record.
//
// What the closed period protects is the figures that count: a write that changes an
// amount, an account or a date of lines that the reports read (saving, finalising,
// reopening and removing an entry, the posting, the year closing and opening, the move
// of a sub-account) tests it. A write that changes none of them (the reconciliation tick
// of a line, the related serial number of a posted entry, the lines of an entry not
// finalised, which no report counts) tests no closed period: a document that arrives
// after a closing can still be linked to its entry.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

namespace ado {
class Connection;
}

namespace sm {

// True when `date` is at or before 23:59:59 of the day of the latest closing in force
// (tbFechos rows not annulled). A Null date is not closed and reads nothing. The
// closings are compared as dates, whatever form of date another program wrote them in.
// Any failure counts the date as closed (true) and is reported, but a link to the server
// lost on the way, which is thrown (ado::LinkLost) for the write to tell as lost.
bool IsClosedDate(const QVariant& date, ado::Connection& connection);

// The test of a write that changes figures, made inside the write's transaction on
// `connection` (after the lock of the entry's header, where the write has one): true
// when any of `dates` (Null ones left out) lies in a closed period, as IsClosedDate
// answers. It first holds the closings until the transaction ends, so that a closing
// that another workstation records either came first (and refuses the write here) or
// waits until the write has committed: a closing and a write are always one after the
// other. A failure to hold them is thrown, for the write's own error handling.
bool IsClosedForWrite(ado::Connection& connection, const QVariantList& dates);

// Tests only: called by IsClosedForWrite once it has answered, still inside the write's
// transaction and holding the closings. Empty when unused.
extern std::function<void()> AfterClosedPeriodCheck;

// The box that refuses to change a record inside a closed period (or another user's):
// `reason`, a blank line and the request to ask the administrator for the permission,
// titled "Sistema de Segurança", with the critical icon, system-modal.
void ShowLockedBox(const QString& reason);

}  // namespace sm
