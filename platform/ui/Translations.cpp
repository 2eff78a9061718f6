#include "platform/ui/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ui {

namespace {

// The file dialog's type column: Qt 6 asks for these under a context that Qt's
// Portuguese files predate, so they would stay English.
class FileTypeTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
        static const struct {
            const char* source;
            const char* text;
        } texts[] = {{"Folder", "Pasta"},     {"File Folder", "Pasta"}, {"Drive", "Unidade"},
                     {"Shortcut", "Atalho"}, {"Alias", "Atalho"},       {"Unknown", "Desconhecido"}};
        for (const auto& t : texts)
            if (qstrcmp(source, t.source) == 0) return QString::fromUtf8(t.text);
        return QString();
    }
};

}  // namespace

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
    QCoreApplication::installTranslator(new FileTypeTexts(QCoreApplication::instance()));
    return installed;
}

}  // namespace ui
