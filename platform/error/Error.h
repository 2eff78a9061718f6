#pragma once
// The one error type of the system: a number and a description, the pair the error
// log, the error reporter and the windows' messages show. Callers catch it, report it by the reporting rules and
// return their neutral value.
#include <QString>
#include <exception>

namespace err {

// Numbers callers test for.
constexpr long ConnectionClosed = 3709;          // closed or broken connection
constexpr long LoginRefused = -2147217843;       // wrong login name or password
constexpr long ServerUnreachable = -2147467259;  // no server at that address
constexpr long DatabaseMissing = -2147217865;    // the named database does not exist
constexpr long DatabaseBusy = -2147217871;       // held locked by another connection: timeout expired
constexpr long StatementStopped = -2147217842;   // stopped by the server: its time limit ran out, or cancelled
constexpr long SqlFailed = -2147217900;          // the statement itself failed
constexpr long NotSupported = 438;               // object has no such member
constexpr long TypeMismatch = 13;
constexpr long InvalidArgument = 5;
constexpr long ObjectMissing = 91;               // object variable not set
constexpr long CannotCreateObject = 429;         // no class with that identifier

// Default visibility: an error thrown in one library is caught by type in another.
class __attribute__((visibility("default"))) Error : public std::exception {
public:
    Error(long number, QString description)
        : number_(number), description_(std::move(description)),
          what_(description_.toUtf8()) {}
    long number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    long number_;
    QString description_;
    QByteArray what_;
};

// The system's own errors of the kinds every part meets, each with its number and its
// description as the user's boxes show it (in Portuguese); `detail` follows the
// description as it stands (" (…)", ": …").
inline Error typeMismatch(const QString& detail = QString()) {
    return Error(TypeMismatch, QStringLiteral("Tipos incompatíveis") + detail);
}
inline Error overflow(const QString& detail = QString()) {
    return Error(6, QStringLiteral("Capacidade excedida") + detail);
}
inline Error invalidUseOfNull(const QString& detail = QString()) {
    return Error(94, QStringLiteral("Utilização inválida de um valor nulo") + detail);
}
inline Error objectNotSet() { return Error(ObjectMissing, QStringLiteral("Variável de objecto não definida")); }
inline Error cannotCreateObject() {
    return Error(CannotCreateObject, QStringLiteral("Não é possível criar o objecto"));
}
inline Error notSupported() {
    return Error(NotSupported, QStringLiteral("O objecto não suporta esta propriedade ou método"));
}
inline Error invalidArgument() {
    return Error(InvalidArgument, QStringLiteral("Chamada de procedimento ou argumento inválido"));
}
inline Error elementNotFound(long number) { return Error(number, QStringLiteral("Elemento não encontrado")); }
inline Error fileNotFound(const QString& detail = QString()) {
    return Error(53, QStringLiteral("Ficheiro não encontrado") + detail);
}
inline Error permissionDenied(const QString& detail = QString()) {
    return Error(70, QStringLiteral("Permissão negada") + detail);
}
inline Error diskFull(const QString& detail = QString()) {
    return Error(61, QStringLiteral("Disco cheio") + detail);
}
inline Error accessError(const QString& detail = QString()) {
    return Error(75, QStringLiteral("Erro de acesso ao caminho ou ficheiro") + detail);
}

// A count of seconds as every text of the system says it: "1 segundo", "2 segundos".
inline QString seconds(qint64 count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" segundo") : QStringLiteral(" segundos"));
}

}  // namespace err
