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

}  // namespace err
