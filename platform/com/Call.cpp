// Calls by member name through the meta-object system.
//
// Overloads are chosen by argument count: moc gives a member with default arguments
// one method per count, so omitted trailing arguments pick the shorter form. Names are
// matched exactly first and then without regard to case, as late binding did.
#include <QMetaMethod>
#include <QMetaProperty>
#include <vector>

#include "platform/ado/Errors.h"
#include "platform/com/Com.h"
#include "platform/com/RemoteObject.h"
#include "platform/error/Error.h"
#include "platform/events/Deliveries.h"

namespace com {
struct Missing {};
}  // namespace com
Q_DECLARE_METATYPE(com::Missing)

namespace com {
namespace {

constexpr long WrongArgumentCount = 450;
constexpr long ArgumentNotOptional = 449;

[[noreturn]] void notSupported() {
    throw err::notSupported();
}

void requireObject(QObject* o) {
    if (!o)
        throw err::objectNotSet();
}

bool sameName(const QByteArray& a, const QString& b, Qt::CaseSensitivity cs) {
    return QString::fromLatin1(a).compare(b, cs) == 0;
}

// Public methods of the object's own classes (not QObject's deleteLater and the like).
std::vector<QMetaMethod> methodsNamed(const QMetaObject* mo, const QString& name) {
    std::vector<QMetaMethod> found;
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = QObject::staticMetaObject.methodCount(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.access() != QMetaMethod::Public) continue;
            if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot) continue;
            if (sameName(m.name(), name, cs)) found.push_back(m);
        }
        if (!found.empty()) break;
    }
    return found;
}

QMetaProperty propertyNamed(const QMetaObject* mo, const QString& name) {
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
        for (int i = QObject::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i)
            if (sameName(mo->property(i).name(), name, cs)) return mo->property(i);
    return {};
}

struct Param {
    QMetaType type;
    bool byRef = false;
    bool isVariant() const { return type.id() == QMetaType::QVariant; }
};

Param paramOf(const QMetaMethod& m, int i) {
    QByteArray name = m.parameterTypeName(i);
    // moc keeps '&' only for non-const references: the by-reference arguments.
    if (name.endsWith('&')) {
        name.chop(1);
        return {QMetaType::fromName(name), true};
    }
    return {m.parameterMetaType(i), false};
}

// Converts one argument to a parameter's type. A missing marker reaches a QVariant
// parameter as itself; for other types it becomes the type's empty value, but only
// when `missingAsDefault` (otherwise the overload does not fit).
bool convertArg(const QVariant& in, const Param& p, bool missingAsDefault, QVariant& out) {
    if (p.isVariant()) {
        out = in;
        return true;
    }
    if (!p.type.isValid()) return false;
    if (isMissing(in)) {
        if (!missingAsDefault) return false;
        out = QVariant(p.type);
        return true;
    }
    if (!in.isValid()) {  // Null into a typed parameter: its empty value
        out = QVariant(p.type);
        return true;
    }
    if (in.metaType() == p.type) {
        out = in;
        return true;
    }
    if (p.type.flags() & QMetaType::PointerToQObject) {
        if (!(in.metaType().flags() & QMetaType::PointerToQObject)) return false;
        QObject* obj = *static_cast<QObject* const*>(in.constData());
        if (obj && p.type.metaObject() && !obj->metaObject()->inherits(p.type.metaObject()))
            return false;
        out = QVariant(p.type, &obj);
        return true;
    }
    out = in;
    return out.convert(p.type);
}

// `optionalFrom`: the first parameter that may be left out (a missing marker there
// takes the type's empty value).
bool convertArgs(const QMetaMethod& m, const QVariantList& args, int optionalFrom,
                 std::vector<QVariant>& storage) {
    storage.assign(m.parameterCount(), QVariant());
    for (int i = 0; i < m.parameterCount(); ++i)
        if (!convertArg(args[i], paramOf(m, i), i >= optionalFrom, storage[i])) return false;
    return true;
}

QVariant invoke(QObject* o, const QMetaMethod& m, std::vector<QVariant>& storage,
                QVariantList& args) {
    const int n = m.parameterCount();
    std::vector<void*> argv(n + 1, nullptr);
    const QMetaType rt = m.returnMetaType();
    QVariant result;
    const bool returnsVariant = rt.id() == QMetaType::QVariant;
    if (!returnsVariant && rt.isValid() && rt.id() != QMetaType::Void) result = QVariant(rt);
    argv[0] = returnsVariant ? static_cast<void*>(&result) : (result.isValid() ? result.data() : nullptr);
    for (int i = 0; i < n; ++i)
        argv[i + 1] = paramOf(m, i).isVariant() ? static_cast<void*>(&storage[i]) : storage[i].data();

    QMetaObject::metacall(o, QMetaObject::InvokeMetaMethod, m.methodIndex(), argv.data());

    for (int i = 0; i < n; ++i)
        if (paramOf(m, i).byRef && !isMissing(args[i])) args[i] = storage[i];
    return result;
}

}  // namespace

QVariant missing() { return QVariant::fromValue(Missing{}); }

bool isMissing(const QVariant& v) {
    // Each library holds its own copy of this layer; the type name is what they share.
    return v.metaType() == QMetaType::fromType<Missing>() ||
           (v.metaType().isValid() && qstrcmp(v.metaType().name(), "com::Missing") == 0);
}

QVariant call(QObject* object, const QString& member, QVariantList& args) {
    requireObject(object);
    if (auto* remote = qobject_cast<RemoteObject*>(object))
        return remote->request(RemoteOp::Call, member, args);
    const std::vector<QMetaMethod> methods = methodsNamed(object->metaObject(), member);
    if (methods.empty()) {
        if (args.isEmpty()) return getProperty(object, member);
        notSupported();
    }
    const int n = args.size();
    int trailingMissing = 0;
    while (trailingMissing < n && isMissing(args[n - 1 - trailingMissing])) ++trailingMissing;

    std::vector<QVariant> storage;
    // Exact count first; then the shorter forms that leave out trailing missing ones.
    for (int k = n; k >= n - trailingMissing; --k)
        for (const QMetaMethod& m : methods)
            if (m.parameterCount() == k && convertArgs(m, args, n + 1, storage))
                return invoke(object, m, storage, args);
    // A missing argument in the middle of optional ones takes the type's empty value;
    // moc makes one method per count, so the shortest count marks the optional ones.
    int required = n;
    for (const QMetaMethod& m : methods) required = qMin(required, m.parameterCount());
    for (const QMetaMethod& m : methods)
        if (m.parameterCount() == n && convertArgs(m, args, required, storage))
            return invoke(object, m, storage, args);

    bool countFits = false;
    for (const QMetaMethod& m : methods)
        countFits = countFits || (m.parameterCount() <= n && m.parameterCount() >= n - trailingMissing);
    if (!countFits)
        throw err::Error(WrongArgumentCount,
                         QString::fromUtf8("Número de argumentos errado ou atribuição de propriedade inválida"));
    for (int i = 0; i < qMin(n, required); ++i)
        if (isMissing(args[i]))
            throw err::Error(ArgumentNotOptional, QString::fromUtf8("Argumento não opcional"));
    throw err::typeMismatch();
}

QVariant call(QObject* object, const QString& member, const QVariantList& args) {
    QVariantList copy = args;
    return call(object, member, copy);
}

QVariant getProperty(QObject* object, const QString& name) {
    requireObject(object);
    if (auto* remote = qobject_cast<RemoteObject*>(object)) {
        QVariantList none;
        return remote->request(RemoteOp::Get, name, none);
    }
    const QMetaProperty p = propertyNamed(object->metaObject(), name);
    if (!p.isValid() || !p.isReadable()) notSupported();
    return p.read(object);
}

void setProperty(QObject* object, const QString& name, const QVariant& value) {
    requireObject(object);
    if (auto* remote = qobject_cast<RemoteObject*>(object)) {
        QVariantList args{value};
        remote->request(RemoteOp::Set, name, args);
        return;
    }
    const QMetaProperty p = propertyNamed(object->metaObject(), name);
    if (!p.isValid() || !p.isWritable()) notSupported();
    QVariant converted;
    if (!convertArg(value, Param{p.metaType(), false}, false, converted) || !p.write(object, converted))
        throw err::typeMismatch();
}

bool hasMember(QObject* object, const QString& name) {
    if (!object) return false;
    if (auto* remote = qobject_cast<RemoteObject*>(object)) {
        QVariantList none;
        try {
            return remote->request(RemoteOp::Has, name, none).toBool();
        } catch (const err::Error&) {
            return false;
        }
    }
    return !methodsNamed(object->metaObject(), name).empty() ||
           propertyNamed(object->metaObject(), name).isValid();
}

QVariant callBack(QObject* object, const QString& member, const QVariantList& args) {
    try {
        return call(object, member, args);
    } catch (const ado::LinkLost&) {
        // A member that let its lost link out: told once, as the outermost guard tells
        // it, since the caller expects nothing of a call-back.
        events::tell(std::current_exception(), member);
        return {};
    } catch (...) {
        return {};  // the caller object may not answer: callers expect nothing
    }
}

}  // namespace com
