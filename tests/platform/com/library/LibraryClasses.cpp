// The library side: served through ComCreateObject, with its own copy of the object layer.
#include <QObject>
#include <QVariant>

#include "platform/com/Com.h"
#include "platform/error/Error.h"

namespace {

class LibObject : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString Probe(QVariant v = QVariant()) {
        if (com::isMissing(v)) return QStringLiteral("missing");
        return v.isValid() ? QStringLiteral("value") : QStringLiteral("null");
    }
    Q_INVOKABLE void Fail() { throw err::Error(err::SqlFailed, QStringLiteral("Falhou na biblioteca")); }
    // Calls back the caller by name; a caller that does not answer is no error.
    Q_INVOKABLE QVariant AskCaller(QObject* caller) {
        return com::callBack(caller, QStringLiteral("hwnd"));
    }
};

}  // namespace

COM_EXPORT QObject* ComCreateObject(const char* progId) {
    if (qstrcmp(progId, "ComTest.Library") == 0 || qstrcmp(progId, "ComTest.Beside") == 0)
        return new LibObject;
    return nullptr;  // every other class of the table: the library declines
}

#include "LibraryClasses.moc"
