// Run: the launcher. Brings up the main program through its class "Orvanta.General",
// names its settings branch and starts it. Every failure passes unnoticed.
#include <QCoreApplication>

#include "platform/com/Com.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    com::Object general;
    try {
        general = com::createObject(QStringLiteral("Orvanta.General"));
    } catch (...) {
    }
    try {
        com::setProperty(general.get(), QStringLiteral("RegistryServer"), QStringLiteral("ZUR"));
    } catch (...) {
    }
    try {
        com::call(general.get(), QStringLiteral("Start"));
    } catch (...) {
    }
    general.reset();
    return 0;
}
