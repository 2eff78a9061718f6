/*
 * Builds the errors of the database layer, each an error number with a Portuguese or English text,
 * and keeps no state. The LinkLost builders add their flags through asRead(), heldOff() and
 * refusedFor(), each of which returns a changed copy, so the flags add up along a chain. A failed
 * open comes as an OpenFailure that carries the server's refusal and its hold-off. lostOpen()
 * turns such a failure into the LinkLost of the read or write that needed the link.
 */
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

// asRead() sets only the read flag, so the outcome stays NotWritten, as it does for a write whose
// link was lost.
LinkLost notReadError() {
    return LinkLost(WriteOutcome::NotWritten,
                    QString::fromUtf8("A ligação à base de dados perdeu-se: a leitura não foi feita e nada foi "
                                      "alterado."))
        .asRead();
}

namespace {
// A lost link's refusal() for a refusal of the server, `why`.
QString refusedEntry(const QString& why) { return QString::fromUtf8("o servidor da base de dados recusou a entrada: ") + why; }
}  // namespace

// With `why` empty the text says the server did not answer, and refusal() stays empty, so
// refused() is false. With a reason, the text says the entry was refused and refusedFor() fills
// refusal(). For example, heldOffError(30, true, "") gives isRead(), heldOffSeconds() 30 and no
// refusal.
LinkLost heldOffError(int seconds, bool read, const QString& why) {
    const LinkLost lost(WriteOutcome::NotWritten,
                        why.isEmpty()
                            ? QString::fromUtf8("O servidor da base de dados não respondeu há instantes: nada lhe foi "
                                                "pedido. Volta a ser tentado daqui a %1.")
                                  .arg(err::seconds(seconds))
                            : QString::fromUtf8("O servidor da base de dados recusou a entrada há instantes: %1. Nada lhe "
                                                "foi pedido. Volta a ser tentado daqui a %2.")
                                  .arg(why, err::seconds(seconds)));
    // The copies chain in order: the read flag first when `read`, then the seconds, then the
    // refusal on the result of both.
    const LinkLost told = (read ? lost.asRead() : lost).heldOff(seconds);
    return why.isEmpty() ? told : told.refusedFor(refusedEntry(why));
}

err::Error loginError(const QString& user) {
    return err::Error(err::LoginRefused, QStringLiteral("Login failed for user '%1'.").arg(user));
}

// holdsOff defaults to false, so a refused login never holds off the program's other opens to that
// server.
OpenFailure loginRefusal(const QString& user, const QString& why) { return OpenFailure(loginError(user), why); }

OpenFailure databaseMissingRefusal(const QString& catalog) {
    return OpenFailure(databaseMissingError(catalog),
                       QString::fromUtf8("a base de dados «%1» não existe no servidor").arg(catalog));
}

// An OpenFailure answers by its own flag, whatever its number. A databaseLimitRefusal carries
// err::ServerUnreachable and still returns false.
bool holdsServerOff(const err::Error& e) {
    if (const auto* failure = dynamic_cast<const OpenFailure*>(&e)) return failure->holdsOff();
    return e.number() == err::ServerUnreachable;
}

QString serverFullReason() { return QString::fromUtf8("todas as ligações que admite estão ocupadas"); }

namespace {
// The number is err::ServerUnreachable, so callers treat the refusal as a server that cannot take
// the connection now. heldOffSeconds stays 0 because the server was tried.
OpenFailure connectionRefusal(const QString& dataSource, const QString& why, bool holdsOff) {
    return OpenFailure(err::Error(err::ServerUnreachable,
                                  QString::fromUtf8("O servidor da base de dados (%1) recusou a entrada: %2.")
                                      .arg(dataSource, why)),
                       why, holdsOff);
}
}  // namespace

// Only the server-wide refusal below passes true, so a single database's connection limit holds
// nothing off.
OpenFailure databaseLimitRefusal(const QString& dataSource, const QString& catalog) {
    return connectionRefusal(
        dataSource, QString::fromUtf8("a base de dados «%1» atingiu o seu limite de ligações simultâneas").arg(catalog),
        false);
}

OpenFailure serverFullRefusal(const QString& dataSource) {
    return connectionRefusal(dataSource, serverFullReason(), true);
}

// Both holdsOff and heldOffSeconds are set here, which is what lets lostOpen() recognise a
// hold-off and pass on the same seconds and reason.
OpenFailure heldOffRefusal(const QString& dataSource, int seconds, const QString& why) {
    const QString again = QString::fromUtf8("Tente de novo daqui a %1.").arg(err::seconds(seconds));
    return OpenFailure(err::Error(err::ServerUnreachable,
                                  why.isEmpty() ? QString::fromUtf8("O servidor da base de dados (%1) não respondeu há "
                                                                    "instantes. %2")
                                                      .arg(dataSource, again)
                                                : QString::fromUtf8("O servidor da base de dados (%1) recusou a entrada "
                                                                    "há instantes: %2. %3")
                                                      .arg(dataSource, why, again)),
                       why, true, seconds);
}

// The OpenFailure's own non-empty words come first. After that, err::DatabaseMissing gets its
// general text, and any other number falls to the name-or-password text.
QString refusalOf(const err::Error& e) {
    if (const auto* failure = dynamic_cast<const OpenFailure*>(&e); failure && !failure->refusal().isEmpty())
        return failure->refusal();
    if (e.number() == err::DatabaseMissing) return QString::fromUtf8("a base de dados não existe no servidor");
    return QString::fromUtf8("o nome do utilizador ou a palavra-passe não foram aceites");
}

LinkLost refusedError(const QString& why, bool read) {
    const LinkLost lost(WriteOutcome::NotWritten,
                        QString::fromUtf8("O servidor da base de dados recusou a entrada: %1. %2")
                            .arg(why, read ? QString::fromUtf8("A leitura não foi feita e nada foi alterado.")
                                           : QString::fromUtf8("Nada foi gravado.")));
    return (read ? lost.asRead() : lost).refusedFor(refusedEntry(why));
}

// The checks run in a fixed order: held off, then refused, then plainly lost. For example,
// heldOffRefusal(ds, 20, "") gives heldOffError(20, read, "") with no refusal.
// serverFullRefusal(ds) has 0 seconds and a refusal, so it gives refusedError().
// unreachableError(ds) is no OpenFailure, so it gives notReadError() or notWrittenError().
LinkLost lostOpen(const err::Error& e, bool read) {
    const auto* failure = dynamic_cast<const OpenFailure*>(&e);
    if (failure && failure->heldOffSeconds() > 0) return heldOffError(failure->heldOffSeconds(), read, failure->refusal());
    // A plain err::Error of err::LoginRefused without an OpenFailure still counts as refused, and
    // its words then come from refusalOf()'s general texts.
    if (e.number() == err::LoginRefused || e.number() == err::DatabaseMissing ||
        (failure && !failure->refusal().isEmpty()))
        return refusedError(refusalOf(e), read);
    return read ? notReadError() : notWrittenError();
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

// This is err::SqlFailed, not a LinkLost, so a failed statement inside a transaction is never
// reported as a lost link.
err::Error rolledBackError() {
    return err::Error(err::SqlFailed, QString::fromUtf8("Uma instrução da transacção falhou: a transacção foi desfeita "
                                                        "e nada dela foi gravado."));
}

// The number is ado's own recordset constant rather than an err:: number, as is
// noCurrentRecordError()'s below.
err::Error itemNotFoundError() {
    return err::Error(ItemNotFound, QString::fromUtf8("Não existe na colecção nenhum item com o nome ou o número pedido."));
}

err::Error noCurrentRecordError() {
    return err::Error(NoCurrentRecord, QString::fromUtf8("Não há registo actual: o início ou o fim foi atingido, ou o "
                                                         "registo foi eliminado. A operação pedida precisa de um registo "
                                                         "actual."));
}

}  // namespace ado
