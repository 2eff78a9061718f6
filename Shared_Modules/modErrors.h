#pragma once
// The one error guard of the system. A procedure that has an error handler of its
// own runs its body through guarded(): an err::Error (or any other exception)
// is reported to the outside error reporter by the reporting rules below, and the
// procedure returns its neutral value. Nothing is re-raised, but a lost link.
//
// A lost link to the database (ado::LinkLost: cut, a server held off, a refused reopen)
// ends the whole action the user asked for: a guard inside another guard of this library,
// in the same delivery of an event (platform/events), passes it on, so that the procedure
// that called the inner one does not go on with what it could not read; the outermost
// guard tells it once, in a box and one log line, and returns the neutral value. A
// handler that a delivery runs (the application's loop, a box's or a dialog's exec(),
// processEvents() inside a long fill, an event the action sends itself, such as the focus
// change of a setFocus()) is the outermost guard of its own action, whatever guards wait
// below it: no lost link leaves it into Qt's event dispatch. The action below goes on as
// after any other box; its next read fails at once, and quietly. A slot run by a signal
// that the action's own call emits (a setter's textChanged) is no delivery: its lost link
// goes on, through the signal, to the caller's guard.
//
// Within a read nobody asked for (ado::inBackground(): a timer's) it stays quiet, and
// after a box already shown in the same action (LostLinkTold()) too. A library called
// from another (com::call) has guards of its own: its outermost one tells, and the
// caller's reads that follow fail at once, quietly.
#include <QString>
#include <exception>
#include <utility>

#include "platform/ado/Errors.h"
#include "platform/ado/LostLinkLatch.h"
#include "platform/error/Error.h"

namespace sm {

// What the box says of a read the user asked for (a report, a list, a search) whose link
// to the database was lost: it was not read, nothing was changed, and it can be asked for
// again; a document it was to make was not made, so that the file left in the folder (the
// one of an earlier request) is not taken for this one (ReadTextsOf, modLostWrites.h).
struct ReadTexts {
    QString notRead;  // the whole box, its last sentence "Pode pedi-lo de novo."
    QString title;    // the box's title
};

// Who reports and how.
struct ErrorContext {
    QString product;   // "Brevo Software"
    QString group;     // "Brevo Software Modules", "Menu", ...
    QString object;    // module or window name
    // Description as "Error Number = n | Description = text" (true) or the text alone.
    bool numbered = true;
    // Report errors whose text is blank (the default rule skips them).
    bool reportBlank = false;
    // Report error 3709 too (the default rule skips it).
    bool reportClosedConnection = false;
    // What the guard's box says of a read of this window cut by a lost link; empty: the
    // general text ("A leitura não foi feita: …").
    ReadTexts lostRead = {};
};

// Creates the error reporter ("ErrorReporting.General") and calls its Report with the
// five texts. Any failure of the reporter itself is ignored.
void Report(const QString& product, const QString& group, const QString& object,
            const QString& procedure, const QString& description);

// Applies the rules of `ctx` (0 and, by default, 3709 and blank texts are not
// reported) and reports.
void ReportError(const ErrorContext& ctx, const QString& procedure, long number,
                 const QString& text);
void ReportError(const ErrorContext& ctx, const QString& procedure, const err::Error& e);

// Number and text of any exception: err::Error as it is; others as error 5.
std::pair<long, QString> Describe(const std::exception& e);

// True from the moment a lost link was told to the user in the action now running until
// control is back in the event loop it ran from, in every library of the process. A
// window asks it right after its load or fill to decide not to show itself, or to mark
// a part that was not read.
bool LostLinkTold();

// What the outermost guard does with a lost link: tells it once (the window's words of
// ctx.lostRead, the general read text, a write's text for a write, the refusal's words
// for a refused reopen), unless in the background or already told in this action.
void TellLostLink(const ado::LinkLost& lost, const ErrorContext& ctx, const QString& procedure);

// The errors no handler took (platform/events: one that reached the application's
// notify(), a call-back's, a call from another process): a lost link told once in the
// words of `ctx`, as the outermost guard tells it, any other error reported by `ctx`.
// Installed once by the program.
void InstallUnhandledTeller(const ErrorContext& ctx);

// Where a guard stands among the guards of this library now running on its thread (each
// library and each thread keeps its own): inner when another one runs below it in the
// same delivery of an event.
class GuardDepth {
public:
    GuardDepth();
    ~GuardDepth();
    GuardDepth(const GuardDepth&) = delete;
    GuardDepth& operator=(const GuardDepth&) = delete;
    // Inside another guard of this library, in the same delivery.
    bool inner() const { return inner_; }

private:
    ado::ActionHandler handler_;
    quint64 below_;  // the delivery of the guard of this library below it
    bool inner_;
};

template <class R, class F>
R guarded(const ErrorContext& ctx, const QString& procedure, R neutral, F&& body) {
    const GuardDepth depth;
    try {
        return body();
    } catch (const ado::LinkLost& lost) {
        if (depth.inner()) throw;
        TellLostLink(lost, ctx, procedure);
        return neutral;
    } catch (const std::exception& e) {
        auto d = Describe(e);
        ReportError(ctx, procedure, d.first, d.second);
        return neutral;
    }
}

template <class F>
void guarded(const ErrorContext& ctx, const QString& procedure, F&& body) {
    const GuardDepth depth;
    try {
        body();
    } catch (const ado::LinkLost& lost) {
        if (depth.inner()) throw;
        TellLostLink(lost, ctx, procedure);
    } catch (const std::exception& e) {
        auto d = Describe(e);
        ReportError(ctx, procedure, d.first, d.second);
    }
}

}  // namespace sm
