#include "suite/BrevoSearch.h"

namespace suite {

bool BrevoSearch::Login(const QString& User, const QString& Password) {
    if (User.isEmpty()) return false;
    user_ = User;
    password_ = Password;
    return true;
}

QVariant BrevoSearch::Pesquisar(const QVariant&, const QVariant&, const QVariant&) { return {}; }

}  // namespace suite
