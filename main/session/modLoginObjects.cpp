/*
 * Creates, configures and logs in the nine objects the session keeps, and writes shared settings
 * for the suite's other components. One fixed slot order drives both CreateLoginObjects and
 * LoginObjects. The four search slots map to entries 0 to 3 of the session's SearchObjects, and
 * the other five map to module objects fetched through ModuleObject. Each step runs through
 * step(), which lets an exception out when reporting and swallows it otherwise. LoginObjects calls
 * the search objects that CreateLoginObjects stored in the session, so creation comes first.
 */
#include "main/session/modLoginObjects.h"

#include <QCoreApplication>

#include "Shared_Modules/modRegistry.h"
#include "main/session/SessionValues.h"
#include "platform/error/Error.h"

namespace session {
namespace {

// The nine objects in the order the login creates and logs them in.
enum class Slot { Search1, Varnel, Balanco, Lumet, Search2, Search3, Vazideviriv, Mapas, Search4 };
const Slot kOrder[] = {Slot::Search1, Slot::Varnel,      Slot::Balanco, Slot::Lumet,  Slot::Search2,
                       Slot::Search3, Slot::Vazideviriv, Slot::Mapas,   Slot::Search4};

// Sets `index` only for search slots; for the others it stays as passed and the answer is false.
bool isSearch(Slot s, int& index) {
    switch (s) {
    case Slot::Search1: index = 0; return true;
    case Slot::Search2: index = 1; return true;
    case Slot::Search3: index = 2; return true;
    case Slot::Search4: index = 3; return true;
    default: return false;
    }
}

// Meant for non-search slots; any other slot, search slots included, falls to Mapas.
Module moduleOf(Slot s) {
    switch (s) {
    case Slot::Varnel: return Module::Varnel;
    case Slot::Balanco: return Module::Balanco;
    case Slot::Lumet: return Module::Lumet;
    case Slot::Vazideviriv: return Module::Vazideviriv;
    default: return Module::Mapas;
    }
}

template <class F>
void step(bool reporting, F&& f) {
    if (reporting) {
        f();
        return;
    }
    // Without reporting, any exception is dropped and the caller moves on to the next step.
    try {
        f();
    } catch (...) {
    }
}

[[noreturn]] void cannotCreate() {
    throw err::cannotCreateObject();
}

// A module variable creates its object when used while empty.
QObject* module(Slot s) {
    QObject* o = ModuleObject(moduleOf(s));
    // A null object becomes the cannot-create error, which step() then reports or drops.
    if (!o) cannotCreate();
    return o;
}

void login(Slot s, const QString& user, const QString& password) {
    int index = 0;
    if (isSearch(s, index)) {
        com::call(Session().SearchObjects[size_t(index)].get(), QStringLiteral("Login"), {user, password});
        return;
    }
    // Each module gets the registry server before its Login call.
    com::setProperty(module(s), QStringLiteral("RegistryServer"), Session().RegistryServer);
    com::call(module(s), QStringLiteral("Login"), {user, password});
}

}  // namespace

QString SearchClassId() { return QStringLiteral("{0EF40DCD-A326-4089-BD73-DA59703AA12F}"); }

void CreateLoginObjects(bool reporting) {
    for (Slot s : kOrder) {
        step(reporting, [s] {
            int index = 0;
            if (isSearch(s, index)) {
                com::Object& held = Session().SearchObjects[size_t(index)];
                // The old object is released before creating the new one, so a failed creation
                // leaves the slot empty rather than holding the old object.
                held.reset();
                held = com::createObject(SearchClassId());
            } else {
                // Fetching the module object is enough to create it; a null result throws through
                // module().
                module(s);
            }
        });
    }
}

void WriteSharedValues(bool reporting) {
    const QString shared = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Shared\\");
    const QString program = ProgramKey();
    const QString reference = QStringLiteral("SREF=") + program;
    const auto write = [reporting](const QString& key, const QString& name, const QString& value) {
        // The store handles a failing write itself.
        step(reporting, [&] { sm::DefinirValorString(key, name, value); });
    };
    // Three subkeys get DataServer set to the fixed text "ZUR".
    for (const char* sub : {"OUT", "CLB", "ucPelvin"})
        write(shared + QString::fromLatin1(sub), QStringLiteral("DataServer"), QStringLiteral("ZUR"));
    // Ten writes: each of the five connection names under both PEQ subkeys holds "SREF=" plus the
    // program key rather than the value itself.
    for (const char* sub : {"PEQ\\OUT01", "PEQ\\COM01"})
        for (const char* name : {"dtDataSource", "dtInitialCatalog", "dtPassword", "dtSecurityInfo", "dtUser"})
            write(shared + QString::fromLatin1(sub), QString::fromLatin1(name), reference);
    // Each write is its own step, so without reporting one failed write does not stop the rest.
    write(shared + QStringLiteral("PEQ"), QStringLiteral("DataServer"), Session().RegistryServer);
}

void LoginObjects(const QString& user, const QString& scrambledPassword, bool reporting,
                  const std::function<void()>& advance) {
    for (Slot s : kOrder) {
        // Lets pending events, such as repaints of the progress bar, run before each login.
        QCoreApplication::processEvents();
        // This extra advance and the one after the loop give 11 advances for 9 logins.
        if (s == Slot::Search4) advance();
        step(reporting, [&] { login(s, user, scrambledPassword); });
        advance();
    }
    advance();
}

}  // namespace session
