#include "platform/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ui {

QStringList InstallQtTranslations(const QString& folder) {
    const QString where = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    QStringList installed;
    // The translator installed last is asked first: the European texts go in last.
    for (const char* name : {"qtbase_pt_BR", "qt_pt_PT"}) {
        auto* t = new QTranslator(QCoreApplication::instance());
        if (t->load(QString::fromLatin1(name), where) && QCoreApplication::installTranslator(t))
            installed << QString::fromLatin1(name);
        else
            delete t;
    }
    return installed;
}

}  // namespace ui
