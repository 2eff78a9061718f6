/*
 * Tests the object layer's late binding against the in-process Calc and against a class in a test
 * library. It covers creation by prog id or class id, argument conversion, optional and
 * by-reference arguments, properties, and the error number each failure raises. setUpClasses
 * registers Calc and writes a class table into the test root once per process, and every fixture
 * SetUp calls it before creating a fresh Calc. errorOf turns a thrown err::Error into its number,
 * so the table-driven cases can compare failures, with 0 meaning nothing was thrown.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTextStream>

#include "platform/com/Com.h"
#include "platform/error/Error.h"
#include "tests/platform/com/Calc.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Both ids are given in upper case here and lowered in the tests, which shows that lookup by class
// id ignores case.
constexpr const char* kCalcClassId = "{E91813F2-1D0C-4C1E-9E51-0A4B6F3C2D10}";
constexpr const char* kLibraryClassId = "{7A0C11D5-5B2E-4F7A-8C3D-2E9F4B6A1C08}";

// Registers the in-process class and a class table naming the test library once.
void setUpClasses() {
    // Registration and the class table are process-wide, so the static flag stops every later
    // SetUp from repeating them.
    static bool done = false;
    if (done) return;
    done = true;
    com::registerClass(QStringLiteral("ComTest.Calc"), QString::fromLatin1(kCalcClassId),
                       [] { return new Calc; });
    const QString table = testenv::root() + QStringLiteral("/extra-classes.txt");
    QFile f(table);
    // An ASSERT in a void function only returns from setUpClasses, and done is already true, so a
    // failed write is not tried again in later tests.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&f);
    // Each line holds a prog id, a class id or "-", and a library path, separated by tabs. The
    // entries that cannot give an object, and the line without tabs, each get a case that must
    // fail with CannotCreateObject while the good entries still work.
    out << "ComTest.Library\t" << kLibraryClassId << "\t" << COM_TEST_LIBRARY << "\n"
        << "ComTest.Declined\t-\t" << COM_TEST_LIBRARY << "\n"
        << "ComTest.Absent\t-\tlibNoSuchLibrary.so\n"
        << "ComTest.NotALibrary\t-\textra-classes.txt\n"
        << "malformed line without tabs\n";
    f.close();
    com::addClassTable(table);
}

class ComTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpClasses();
        // A new Calc for each test keeps property values from one test out of the next.
        calc = com::createObject(QStringLiteral("ComTest.Calc"));
    }
    com::Object calc;
};

// Only err::Error is caught, so any other exception still fails the test.
long errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const err::Error& e) {
        return e.number();
    }
    return 0;
}

TEST_F(ComTest, CreatesByProgIdOrClassIdWithoutRegardToCase) {
    struct Case {
        QString id;
        bool created;
    } cases[] = {
        {QStringLiteral("ComTest.Calc"), true},
        {QStringLiteral("comtest.CALC"), true},
        {QString::fromLatin1(kCalcClassId).toLower(), true},
        {QStringLiteral("ComTest.Library"), true},
        {QString::fromLatin1(kLibraryClassId).toLower(), true},
        {QStringLiteral("COMTEST.LIBRARY"), true},
        {QStringLiteral("ComTest.Declined"), false},     // the library returns nullptr
        {QStringLiteral("ComTest.Absent"), false},       // the library file is not there
        {QStringLiteral("ComTest.NotALibrary"), false},  // not a loadable library
        {QStringLiteral("ComTest.Unknown"), false},
        {QStringLiteral("{00000000-0000-0000-0000-000000000000}"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        if (c.created) {
            com::Object o = com::createObject(c.id);
            EXPECT_NE(o, nullptr);
        } else {
            // Whatever the cause, whether unknown id, absent library, a library that declines, or
            // an empty id, each refusal comes out as CannotCreateObject.
            EXPECT_EQ(errorOf([&] { com::createObject(c.id); }), err::CannotCreateObject);
        }
    }
}

TEST_F(ComTest, ReadsTheProgramFoldersTableWithLibrariesNamedRelativeToIt) {
    const QString folder = testenv::root() + QStringLiteral("/program");
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/classes.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    // The library is named relative to the table's own folder, so creation succeeds only if paths
    // are resolved against that folder.
    QTextStream(&f) << "ComTest.Beside\t-\t" << QDir(folder).relativeFilePath(COM_TEST_LIBRARY) << "\n";
    f.close();
    // The saved value is put back before the second check, so later tests see the build's program
    // folder again.
    const QByteArray saved = qgetenv("CONTAB_PROGRAM_DIR");
    qputenv("CONTAB_PROGRAM_DIR", folder.toUtf8());
    EXPECT_NE(com::createObject(QStringLiteral("ComTest.Beside")), nullptr);
    // Back in the build's program folder, whose table does not name it.
    qputenv("CONTAB_PROGRAM_DIR", saved);
    EXPECT_EQ(errorOf([] { com::createObject(QStringLiteral("ComTest.Beside")); }), err::CannotCreateObject);
}

TEST_F(ComTest, ConvertsArgumentsToTheParameterTypes) {
    QObject* c = calc.get();
    EXPECT_EQ(com::call(c, "Add", {2, 3}).toInt(), 5);
    // The text "2" and the double 3.0 are both converted to Add's int parameters.
    EXPECT_EQ(com::call(c, "Add", {QStringLiteral("2"), 3.0}).toInt(), 5);
    // 4000000000 does not fit in an int, but the qlonglong parameter keeps it, so doubling gives
    // 8000000000.
    EXPECT_EQ(com::call(c, "Twice", {QStringLiteral("4000000000")}).toLongLong(), 8000000000LL);
    EXPECT_DOUBLE_EQ(com::call(c, "Half", {QStringLiteral("5")}).toDouble(), 2.5);
    EXPECT_EQ(com::call(c, "Not", {0}).toBool(), true);
    // The null QVariant in the middle arrives as an empty string, so the result has two bars with
    // nothing between them.
    EXPECT_EQ(com::call(c, "Middle", {1, QVariant(), 2.5}).toString(), QStringLiteral("1||2.5"));
    EXPECT_EQ(com::call(c, "add", {1, 1}).toInt(), 2);  // late binding ignores case
    QVariant v = com::call(c, "Echo", {QStringLiteral("x")});
    EXPECT_EQ(v, QVariant(QStringLiteral("x")));
}

TEST_F(ComTest, OptionalArgumentsMayBeOmittedOrMissing) {
    QObject* c = calc.get();
    const QString hello = QStringLiteral("Olá mundo!");
    EXPECT_EQ(com::call(c, "Greet").toString(), hello);
    EXPECT_EQ(com::call(c, "Greet", {com::missing()}).toString(), hello);
    EXPECT_EQ(com::call(c, "Greet", {com::missing(), com::missing()}).toString(), hello);
    EXPECT_EQ(com::call(c, "Greet", {QStringLiteral("Ana"), com::missing()}).toString(),
              QStringLiteral("Olá Ana!"));
    // A missing optional argument before a given one takes its type's empty value.
    EXPECT_EQ(com::call(c, "Greet", {com::missing(), "?"}).toString(), QStringLiteral("Olá ?"));
    // A QVariant parameter receives the marker itself, so the member can tell.
    EXPECT_EQ(com::call(c, "Probe", {com::missing()}).toString(), QStringLiteral("missing"));
    // A plain null QVariant is not the marker, so Probe sees it as null.
    EXPECT_EQ(com::call(c, "Probe", {QVariant()}).toString(), QStringLiteral("null"));
    EXPECT_EQ(com::call(c, "Probe", {0}).toString(), QStringLiteral("value"));
    EXPECT_TRUE(com::isMissing(com::missing()));
    EXPECT_FALSE(com::isMissing(QVariant()));
}

TEST_F(ComTest, ByReferenceArgumentsAreWrittenBack) {
    QVariantList args{QStringLiteral("texto"), 42};
    // args is passed as a non-const list, and Swap's reference parameters are written back into
    // it.
    com::call(calc.get(), "Swap", args);
    EXPECT_EQ(args[0], QVariant(QStringLiteral("42")));
    EXPECT_EQ(args[1], QVariant(QStringLiteral("texto")));
}

TEST_F(ComTest, ObjectArguments) {
    QObject named;
    named.setObjectName(QStringLiteral("chamador"));
    EXPECT_EQ(com::call(calc.get(), "NameOf", {QVariant::fromValue(&named)}).toString(),
              QStringLiteral("chamador"));
    // A null QVariant passes as a null pointer, which gives "nada". Text cannot become an object,
    // so that call fails with TypeMismatch.
    EXPECT_EQ(com::call(calc.get(), "NameOf", {QVariant()}).toString(), QStringLiteral("nada"));
    EXPECT_EQ(errorOf([&] { com::call(calc.get(), "NameOf", {QStringLiteral("x")}); }),
              err::TypeMismatch);
}

TEST_F(ComTest, Properties) {
    QObject* c = calc.get();
    com::setProperty(c, "Caption", QStringLiteral("Balancete"));
    EXPECT_EQ(com::getProperty(c, "Caption").toString(), QStringLiteral("Balancete"));
    // A call with no arguments on a property's name reads the property, and the name's case does
    // not matter.
    EXPECT_EQ(com::call(c, "caption").toString(), QStringLiteral("Balancete"));  // read by call
    // The text "12" is converted to the int property, whereas "doze" fails with TypeMismatch.
    com::setProperty(c, "Size", QStringLiteral("12"));
    EXPECT_EQ(com::getProperty(c, "Size").toInt(), 12);
    EXPECT_EQ(com::getProperty(c, "Count").toInt(), 7);
    EXPECT_TRUE(com::hasMember(c, "Caption"));
    EXPECT_TRUE(com::hasMember(c, "Add"));
    // deleteLater is inherited from QObject, so it is neither reported as a member nor callable.
    EXPECT_FALSE(com::hasMember(c, "deleteLater"));  // only the class's own members
    EXPECT_FALSE(com::hasMember(nullptr, "Add"));
}

// A wrong argument count, a missing required argument and an error thrown by the member each come
// back with their own number, as this table lists. A null object gives ObjectMissing for a call, a
// read or a write alike.
TEST_F(ComTest, FailuresAreErrorsTheCallerCatches) {
    QObject* c = calc.get();
    struct Case {
        const char* what;
        std::function<void()> f;
        long number;
    } cases[] = {
        {"unknown method", [&] { com::call(c, "Nothing", {1}); }, err::NotSupported},
        {"unknown property", [&] { com::getProperty(c, "Nothing"); }, err::NotSupported},
        {"unknown member read", [&] { com::call(c, "Nothing"); }, err::NotSupported},
        {"set unknown", [&] { com::setProperty(c, "Nothing", 1); }, err::NotSupported},
        {"set read-only", [&] { com::setProperty(c, "Count", 1); }, err::NotSupported},
        {"QObject's own", [&] { com::call(c, "deleteLater"); }, err::NotSupported},
        {"set wrong type", [&] { com::setProperty(c, "Size", QStringLiteral("doze")); }, err::TypeMismatch},
        {"wrong type", [&] { com::call(c, "Add", {QStringLiteral("dois"), 1}); }, err::TypeMismatch},
        {"too few", [&] { com::call(c, "Add", {1}); }, 450},
        {"too many", [&] { com::call(c, "Add", {1, 2, 3}); }, 450},
        {"missing required", [&] { com::call(c, "Add", {1, com::missing()}); }, 449},
        {"missing in the middle", [&] { com::call(c, "Middle", {1, com::missing(), 2}); }, 449},
        {"null object call", [&] { com::call(nullptr, "Add", {1, 2}); }, err::ObjectMissing},
        {"null object get", [&] { com::getProperty(nullptr, "Caption"); }, err::ObjectMissing},
        {"null object set", [&] { com::setProperty(nullptr, "Caption", 1); }, err::ObjectMissing},
        {"thrown by member", [&] { com::call(c, "Fail"); }, 1234},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(errorOf(k.f), k.number);
    }
    // Besides the number, the description the caller sees for an unknown member is checked.
    try {
        com::call(c, "Nothing");
    } catch (const err::Error& e) {
        EXPECT_EQ(e.description(), QString::fromUtf8("O objecto não suporta esta propriedade ou método"));
    }
}

// callBack gives an invalid QVariant instead of throwing when the member is unknown, the member
// throws, or the object is null. A call that succeeds still returns its value.
TEST_F(ComTest, CallBacksIgnoreFailures) {
    EXPECT_FALSE(com::callBack(calc.get(), "hwnd").isValid());
    EXPECT_FALSE(com::callBack(calc.get(), "Fail").isValid());
    EXPECT_FALSE(com::callBack(nullptr, "RemoteKey", {1, 9011}).isValid());
    EXPECT_EQ(com::callBack(calc.get(), "Add", {1, 2}).toInt(), 3);
}

// The library keeps its own copy of the object layer: the marker, errors and call-backs
// must still mean the same on both sides.
TEST_F(ComTest, ObjectsFromALibraryBehaveTheSame) {
    // Comes from the test library through the class table that setUpClasses wrote.
    com::Object lib = com::createObject(QStringLiteral("ComTest.Library"));
    EXPECT_EQ(com::call(lib.get(), "Probe", {com::missing()}).toString(), QStringLiteral("missing"));
    EXPECT_EQ(com::call(lib.get(), "Probe").toString(), QStringLiteral("null"));
    // The error number the library's member throws reaches the caller unchanged.
    EXPECT_EQ(errorOf([&] { com::call(lib.get(), "Fail"); }), err::SqlFailed);
    EXPECT_EQ(errorOf([&] { com::call(lib.get(), "Nothing", {1}); }), err::NotSupported);
    // A caller without `hwnd` is asked and nothing fails.
    EXPECT_FALSE(com::call(lib.get(), "AskCaller", {QVariant::fromValue<QObject*>(calc.get())}).isValid());
}

}  // namespace
