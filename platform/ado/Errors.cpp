#include "platform/ado/Errors.h"

namespace ado {

err::Error closedError() {
    return err::Error(err::ConnectionClosed, QString::fromUtf8("A ligação à base de dados está fechada."));
}

LinkLost notWrittenError() {
    return LinkLost(WriteOutcome::NotWritten,
                    QString::fromUtf8("A ligação à base de dados perdeu-se: nada foi gravado."));
}

LinkLost unknownOutcomeError(const QString& transactionId) {
    return LinkLost(WriteOutcome::Unknown,
                    QString::fromUtf8("A ligação à base de dados perdeu-se depois de o trabalho seguir para o "
                                      "servidor: não se sabe se foi gravado."),
                    transactionId);
}

LinkLost notReadError() {
    return LinkLost(WriteOutcome::NotWritten,
                    QString::fromUtf8("A ligação à base de dados perdeu-se: a leitura não foi feita e nada foi "
                                      "alterado."))
        .asRead();
}

LinkLost heldOffError(int seconds, bool read) {
    const LinkLost lost(WriteOutcome::NotWritten,
                        QString::fromUtf8("O servidor da base de dados não respondeu há instantes: nada lhe foi "
                                          "pedido. Volta a ser tentado daqui a %1 segundos.")
                            .arg(seconds));
    return (read ? lost.asRead() : lost).heldOff(seconds);
}

err::Error loginError(const QString& user) {
    return err::Error(err::LoginRefused, QStringLiteral("Login failed for user '%1'.").arg(user));
}

err::Error databaseMissingError(const QString& catalog) {
    return err::Error(err::DatabaseMissing,
                      QStringLiteral("Cannot open database \"%1\" requested by the login. "
                                     "The login failed.")
                          .arg(catalog));
}

err::Error busyError(const QString& text) { return err::Error(err::DatabaseBusy, text); }

err::Error unreachableError(const QString& dataSource) {
    return err::Error(err::ServerUnreachable,
                      QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not "
                                     "exist or access denied. (%1)")
                          .arg(dataSource));
}

err::Error sqlError(const QString& text) { return err::Error(err::SqlFailed, text); }

err::Error rolledBackError() {
    return err::Error(err::SqlFailed, QString::fromUtf8("Uma instrução da transacção falhou: a transacção foi desfeita "
                                                        "e nada dela foi gravado."));
}

err::Error itemNotFoundError() {
    return err::Error(ItemNotFound, QString::fromUtf8("Não existe na colecção nenhum item com o nome ou o número pedido."));
}

err::Error noCurrentRecordError() {
    return err::Error(NoCurrentRecord, QString::fromUtf8("Não há registo actual: o início ou o fim foi atingido, ou o "
                                                         "registo foi eliminado. A operação pedida precisa de um registo "
                                                         "actual."));
}

}  // namespace ado
