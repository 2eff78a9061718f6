// The suite library's one entry point: a new object of a class it serves, by
// programmatic identifier (any letter case), or nullptr. The caller owns the object.
#include <QObject>
#include <QString>

#include "suite/BrevoNotify.h"
#include "suite/BrevoSearch.h"
#include "suite/BrevoDocumentos.h"
#include "suite/ErrorReporting.h"
#include "suite/PelvinGeneral.h"
#include "suite/ProgressBar.h"
#include "suite/UpgradeChecker.h"

namespace {

struct SuiteClass {
    const char* progId;
    QObject* (*create)();
};

const SuiteClass kClasses[] = {
    {"ErrorReporting.General", [] () -> QObject* { return new suite::ErrorReportingGeneral(); }},
    {"Brevo_Search.General", [] () -> QObject* { return new suite::BrevoSearch(); }},
    {"BrevoNotify.General", [] () -> QObject* { return new suite::BrevoNotify(); }},
    {"UpgradeChecker.General", [] () -> QObject* { return new suite::UpgradeChecker(); }},
    {"Pelvin.General", [] () -> QObject* { return new suite::PelvinGeneral(); }},
    {"Brevo_Documentos.General", [] () -> QObject* { return new suite::BrevoDocumentos(); }},
    {"ProgressBar.General", [] () -> QObject* { return new suite::ProgressBarGeneral(); }},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) QObject* ComCreateObject(const char* progId) {
    if (!progId) return nullptr;
    const QString wanted = QString::fromUtf8(progId).trimmed();
    for (const SuiteClass& c : kClasses)
        if (wanted.compare(QLatin1String(c.progId), Qt::CaseInsensitive) == 0) return c.create();
    return nullptr;
}
