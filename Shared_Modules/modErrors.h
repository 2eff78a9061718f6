#pragma once
// The one error guard of the system. A procedure that has an error handler of its
// own runs its body through guarded(): an err::Error (or any other exception)
// is reported to the outside error reporter by the reporting rules below, and the
// procedure returns its neutral value. Nothing is re-raised.
#include <QString>
#include <exception>
#include <utility>

#include "platform/error/Error.h"

namespace sm {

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

template <class R, class F>
R guarded(const ErrorContext& ctx, const QString& procedure, R neutral, F&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        auto d = Describe(e);
        ReportError(ctx, procedure, d.first, d.second);
        return neutral;
    }
}

template <class F>
void guarded(const ErrorContext& ctx, const QString& procedure, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        auto d = Describe(e);
        ReportError(ctx, procedure, d.first, d.second);
    }
}

}  // namespace sm
