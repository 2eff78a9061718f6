#include "main/session/SessionValues.h"

#include "platform/error/Error.h"

namespace session {
namespace {

// Class identifiers of the module libraries, in Module order.
const char* const kModuleClassIds[ModuleCount] = {
    "{E91813F2-514C-4AC6-965F-FD2840A0C217}",  // Varnel.General
    "{D79A5FBB-6448-4D4F-A9BA-5B15C814E600}",  // Balanco.General
    "{51D7DE85-F9BE-43CC-A2E2-EE674873EEC2}",  // ZUR_Lumet.General
    "{1C5D204D-23DA-404B-8DE4-444D4CBDF633}",  // ZUR_Vazideviriv.General
    "{57FDC5DE-4545-475E-B2AB-86AED869B6B9}",  // ZUR_Mapas.General
};

}  // namespace

SessionValues& Session() {
    // Never destroyed: the shared connection and the objects live until the process
    // ends; releasing them from a static destructor would run after Qt's own globals.
    static SessionValues* s = new SessionValues;
    return *s;
}

QString ProgramKey() {
    SessionValues& s = Session();
    if (s.RegistryServer.isEmpty()) s.RegistryServer = QStringLiteral("Contabilidade");
    return QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\") + s.RegistryServer;
}

QObject* ModuleObject(Module m) {
    com::Object& held = Session().ModuleObjects[size_t(m)];
    if (!held) {
        try {
            held = com::createObject(QString::fromLatin1(kModuleClassIds[int(m)]));
        } catch (const err::Error&) {
            return nullptr;  // tried again at the next use
        }
    }
    return held.get();
}

}  // namespace session
