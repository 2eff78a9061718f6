#pragma once
// What the user is told of a write whose link to the database server was lost, in one
// place for every write of every window.
//
// A write lost with its link is either not written (the link was found dead before the
// write or its COMMIT left, or a statement of its transaction failed before the COMMIT)
// or of unknown outcome (the link was lost once it had left). The unknown one is asked
// about on the link opened again: the server numbers each write's transaction before it
// leaves, and answers whether that transaction committed. The user gets one box: not
// written; written; or, when the server cannot be reached to ask, that nobody knows and
// where to look before doing it again. Each write is reported once to the error log,
// error 3709 included, which the reporting rules otherwise skip. The window then shows
// what is stored, and never shows as saved what is not known to be.
#include <QString>
#include <exception>
#include <optional>

#include "Shared_Modules/modErrors.h"

namespace ado {
class Connection;
}

namespace sm {

enum class WriteFate { Written, NotWritten, Unknown };

// What the boxes say of one write.
struct WriteTexts {
    QString notWritten;  // nothing of it is in the database
    QString written;     // it is, though its answer was lost
    QString unknown;     // nobody can tell yet, and where to look before doing it again
    QString title;       // the boxes' title
};

// The usual texts for a write named by `subject` ("a linha", "o lançamento"), whose
// participle agrees with it (`feminine`), and what to look for where before doing it
// again (`lookFor`: "a linha no lançamento").
WriteTexts WriteTextsOf(const QString& subject, bool feminine, const QString& lookFor,
                        const QString& title = QString());

// When `e` is a write lost with its link (ado::LinkLost): reports it once (by `ctx`,
// error 3709 included, in a write's words whatever the statement met), asks on `cn` what
// became of a write of unknown outcome, shows the one box and answers what became of it;
// the user action is then told (LostLinkTold()). For any other error: nullopt, for the
// caller's own handling. A write not written after a lost link was already told in this
// action shows and logs nothing more.
std::optional<WriteFate> TellLostWrite(ado::Connection& cn, const std::exception& e, const ErrorContext& ctx,
                                       const QString& procedure, const WriteTexts& texts);

// After a write whose link was lost, the key a window looks for: the first value of the
// first row `select` (one "?" bound to `key`) reads, 0 when it reads no row; nullopt while
// the database cannot be read (the link still lost), so that the window keeps what it
// showed.
std::optional<qint64> ReadBackKey(ado::Connection& cn, const QString& select, const QVariant& key);

// The usual texts for a read named by `subject` ("o balancete", "a pesquisa de
// documentos"), whose participle agrees with it (`feminine`); with `document` (a file
// name such as "Balancete.doc"), the sentence that the document was not made.
ReadTexts ReadTextsOf(const QString& subject, bool feminine, const QString& document = QString(),
                      const QString& title = QString());

// A box's last sentence while the server is held off (`heldOffSeconds` > 0): the "de
// novo." that ends it becomes "de novo daqui a N segundos." ("1 segundo", err::seconds());
// a text without it gets "Pode fazê-lo de novo daqui a N segundos.". Other texts are
// returned as they are.
QString WhenAgain(const QString& text, int heldOffSeconds);

// When `e` is a lost link (ado::LinkLost: a read cut, a server held off, a reopen refused,
// whatever the engine calls it) on a read the user asked for: reports it once by `ctx`
// with the read's own text (error 3709 included; a refusal in its own words), shows the
// one box, and answers true. The read is not sent again: the user asks again. Within a
// Background scope (a timer's read), or when a lost link was already told in this user
// action (LostLinkTold()), it answers true and shows and logs nothing. For any other
// error: false, for the caller's own handling.
bool TellLostRead(const std::exception& e, const ErrorContext& ctx, const QString& procedure,
                  const ReadTexts& texts);

}  // namespace sm
