#include "suite/BrevoSearch.h"

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"

namespace suite {
namespace {

// Where the main program leaves its settings branch for the suite's components.
const QString kSharedKey = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\PEQ");

sm::ErrorContext loginErrors() {
    return {QStringLiteral("Brevo Software"), QStringLiteral("Brevo_Search"), QStringLiteral("General")};
}

// The program's five connection values under its settings key; false when one is
// missing. The stored password is unscrambled here and travels no further.
bool readConnectionValues(const QString& key, ado::ConnectionValues& into) {
    const auto read = [&key](const char* name, QString& value) {
        const QVariant v = sm::ObterValorString(key, QString::fromLatin1(name), QVariant(), false);
        if (!v.isValid()) return false;
        value = v.toString();
        return true;
    };
    QString scrambled;
    if (!read("dtDataSource", into.dataSource) || !read("dtInitialCatalog", into.initialCatalog) ||
        !read("dtSecurityInfo", into.securityInfo) || !read("dtUser", into.user) ||
        !read("dtPassword", scrambled))
        return false;
    into.password = sm::DencriptSerial(scrambled);
    return true;
}

}  // namespace

bool BrevoSearch::Login(const QString& User, const QString& Password) {
    return sm::guarded(loginErrors(), QStringLiteral("Login"), false, [&] {
        if (User.isEmpty()) return false;
        const QVariant branch = sm::ObterValorString(kSharedKey, QStringLiteral("DataServer"), QVariant(), false);
        if (!branch.isValid()) return false;
        ado::ConnectionValues program;
        if (!readConnectionValues(sm::SettingsKey(branch.toString()), program)) return false;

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
