#include "suite/BrevoSearch.h"

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modErrors.h"
#include "platform/ado/Errors.h"
#include "platform/ado/LostLinkLatch.h"
#include "suite/SuiteSettings.h"

namespace suite {
namespace {

// A connection Login could not open is told in the general words of a read (the list it
// is for is not known yet), under the component's own title rather than the program's.
sm::ErrorContext loginErrors() {
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Brevo_Search"), QStringLiteral("General")};
    ctx.lostRead.title = QStringLiteral("Pesquisa");
    return ctx;
}

}  // namespace

bool BrevoSearch::Login(const QString& User, const QString& Password) {
    return sm::guarded(loginErrors(), QStringLiteral("Login"), false, [&] {
        if (User.isEmpty()) return false;
        Opening opening;
        if (!ProgramConnectionValues(QStringLiteral("PEQ"), opening.program)) return false;
        opening.user = User;
        opening.password = Password;  // kept scrambled, as it came
        return open(opening);
    });
}

bool BrevoSearch::open(Opening opening) {
    // The server was found lost a moment ago in this action and the user told: tried later.
    if (ado::reopenHeld()) {
        opening_ = opening;
        throw ado::notReadError();
    }
    // The user's own login first, on a throw-away connection: a refusal means False.
    if (!opening.proven) {
        ado::ConnectionValues given = opening.program;
        given.user = opening.user;
        given.password = sm::DencriptSerial(opening.password);
        try {
            ado::Connection test;
            test.open(given);
        } catch (const err::Error& e) {
            if (e.number() == err::LoginRefused) {
                refusal_ = ado::refusalOf(e);
                return false;
            }
            opening_ = opening;
            throw ado::lostOpen(e, true);
        }
        opening.proven = true;
    }
    // Then the component's own connection with the program's account; kept open across
    // later logins.
    if (!connection_ || !connection_->isOpen()) {
        auto own = std::make_unique<ado::Connection>();
        try {
            own->open(opening.program);
        } catch (const err::Error& e) {
            opening_ = opening;
            throw ado::lostOpen(e, true);
        }
        connection_ = std::move(own);
    }
    opening_.reset();
    refusal_.clear();
    user_ = opening.user;
    password_ = opening.password;
    return true;
}

ado::Connection& BrevoSearch::connection() {
    if (connection_ && connection_->isOpen()) return *connection_;
    if (opening_ && open(*opening_)) return *connection_;
    throw refusal_.isEmpty() ? ado::notReadError() : ado::refusedError(refusal_, true);
}

QVariant BrevoSearch::Pesquisar(const QVariant& CodigoPesquisa, const QVariant& ComClasse,
                                const QVariant& ProgIDClasse) {
    return Pesquisar(CodigoPesquisa, ComClasse, ProgIDClasse, com::missing(), com::missing(), com::missing(),
                     com::missing(), nullptr, 0, 0, 0);
}

}  // namespace suite
