#include "suite/BrevoSearch.h"

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modErrors.h"
#include "suite/SuiteSettings.h"

namespace suite {
namespace {

sm::ErrorContext loginErrors() {
    return {QStringLiteral("Brevo Software"), QStringLiteral("Brevo_Search"), QStringLiteral("General")};
}

}  // namespace

bool BrevoSearch::Login(const QString& User, const QString& Password) {
    return sm::guarded(loginErrors(), QStringLiteral("Login"), false, [&] {
        if (User.isEmpty()) return false;
        ado::ConnectionValues program;
        if (!ProgramConnectionValues(QStringLiteral("PEQ"), program)) return false;

        // The user's own login first, on a throw-away connection: refused means False.
        ado::ConnectionValues given = program;
        given.user = User;
        given.password = sm::DencriptSerial(Password);
        try {
            ado::Connection test;
            test.open(given);
        } catch (const err::Error&) {
            return false;
        }

        // Then the component's own connection with the program's account; kept open
        // across later logins.
        if (!connection_ || !connection_->isOpen()) {
            auto own = std::make_unique<ado::Connection>();
            own->open(program);
            connection_ = std::move(own);
        }
        user_ = User;
        password_ = Password;  // kept scrambled, as it came
        return true;
    });
}

QVariant BrevoSearch::Pesquisar(const QVariant& CodigoPesquisa, const QVariant& ComClasse,
                                const QVariant& ProgIDClasse) {
    return Pesquisar(CodigoPesquisa, ComClasse, ProgIDClasse, com::missing(), com::missing(), com::missing(),
                     com::missing(), nullptr, 0, 0, 0);
}

}  // namespace suite
