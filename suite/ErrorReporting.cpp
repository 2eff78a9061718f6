// Placeholder until the error reporter stand-in lands.
#include <QObject>
extern "C" __attribute__((visibility("default"))) QObject* ComCreateObject(const char*) { return nullptr; }
