#pragma once
// Objects created by programmatic identifier (or class identifier) and called by
// member name, in place of the platform's object model.
//
// The class table `classes.txt` in the program folder names, per line, a programmatic
// identifier, a class identifier ("-" for none) and the shared library that serves the
// class, tab-separated. A library exports one C function:
//     extern "C" QObject* ComCreateObject(const char* progId);
// returning a new object (the caller owns it) or nullptr. Classes served by the
// running program itself are registered with registerClass(). A line that names a
// program instead of a library is a class that program serves to the user's other
// processes: the object comes from the running program, which is started first when
// none serves (ObjectServer.h).
//
// Calls by name go through the meta-object system: Q_INVOKABLE members (any return
// type convertible to QVariant; QVariant, QString, int, bool, double, QObject*
// parameters, by value or as non-const reference for by-reference arguments) and
// properties. An invalid QVariant is Null; missing() marks an omitted optional
// argument. Every failure is an err::Error the caller can catch.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

// Marks the one function a library exports: the factory named in the class table.
#define COM_EXPORT extern "C" __attribute__((visibility("default")))

namespace com {

using Object = std::shared_ptr<QObject>;
using Factory = std::function<QObject*()>;

// Creates an object by programmatic identifier or class identifier ("{...}"), case
// insensitive. Throws err::Error(err::CannotCreateObject) when no class answers; for a
// class a program serves (ObjectServer.h), also ServerFailed when the program started
// for it ends before it serves and NotAnswering when it does not serve in time.
Object createObject(const QString& progIdOrClassId);
// The library or program (absolute path) that the class tables name for a class; the
// empty text when none names it. Classes registered by this program are not looked at.
QString classServer(const QString& progIdOrClassId);
// Registers a class served by this program (not through the class table). An empty
// or "-" class id registers the programmatic identifier alone.
void registerClass(const QString& progId, const QString& classId, Factory factory);
// Reads one more class table (same format; library names relative to its folder),
// consulted after the program folder's own. Used where a program serves classes of
// its own libraries from elsewhere, and by the tests.
void addClassTable(const QString& filePath);

// The marker of an omitted optional argument.
QVariant missing();
bool isMissing(const QVariant& v);

// Calls a method, or reads a property when the object has no method of that name and
// no arguments are given. Names match exactly, else without regard to case. Trailing
// missing() arguments may pick a form with fewer parameters; a missing argument for an
// optional typed parameter passes its type's empty value. By-reference arguments are
// written back into `args`. Throws err::Error: NotSupported for an unknown member,
// ObjectMissing for a null object, TypeMismatch when an argument does not convert, 449
// for a missing required argument, 450 for a wrong argument count; an exception thrown
// by the member passes through.
QVariant call(QObject* object, const QString& member, QVariantList& args);
QVariant call(QObject* object, const QString& member, const QVariantList& args = {});
QVariant getProperty(QObject* object, const QString& name);
void setProperty(QObject* object, const QString& name, const QVariant& value);
bool hasMember(QObject* object, const QString& name);

// A call-back to a caller object: every failure is ignored, as callers expect, but a
// lost link that the member let out, which is told once (events::tell) as the outermost
// guard tells it. Returns the member's result, or an invalid QVariant when the call failed.
QVariant callBack(QObject* object, const QString& member, const QVariantList& args = {});

}  // namespace com
