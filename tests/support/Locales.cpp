/*
 * Puts one table locale in effect for both the C library and Qt, checks both decimal marks against
 * the table, and restores both on destruction; EachLocale loops the table for plain tests, and
 * localeName names parameterized cases.
 */
#include "tests/support/Locales.h"

#include <cctype>
#include <clocale>
#include <cstring>
#include <exception>

namespace testenv {

// Copied into a QByteArray because a later setlocale may overwrite the string it returned;
// previousQt_ is constructed before the body, so it holds Qt's default from before.
UnderLocale::UnderLocale(const LocaleCase& locale) : previous_(std::setlocale(LC_ALL, nullptr)) {
    if (!std::setlocale(LC_ALL, locale.name)) {
        failure_ = std::string("the locale ") + locale.name + " is not installed on this machine";
        // Qt is left untouched, and the destructor still restores both.
        return;
    }
    // Qt names a locale without its character set: pt_PT.
    const QString qtName = QString::fromLatin1(locale.name).section(QLatin1Char('.'), 0, 0);
    // For example "pt_PT.UTF-8" becomes "pt_PT", while "C" maps to QLocale::c().
    QLocale::setDefault(qtName == QLatin1String("C") ? QLocale::c() : QLocale(qtName));
    const char* point = std::localeconv()->decimal_point;
    if (std::strcmp(point, locale.decimalPoint) != 0)
        failure_ = std::string("under ") + locale.name + " the C library's decimal mark is \"" + point +
                   "\", not \"" + locale.decimalPoint + "\"";
    else if (QLocale().decimalPoint() != QLatin1String(locale.decimalPoint))
        failure_ = std::string("under ") + locale.name + " Qt's decimal mark is \"" +
                   QLocale().decimalPoint().toStdString() + "\", not \"" + locale.decimalPoint + "\"";
}

UnderLocale::~UnderLocale() {
    std::setlocale(LC_ALL, previous_.constData());
    QLocale::setDefault(previousQt_);
}

void EachLocale(const std::function<void()>& body) {
    for (const LocaleCase& locale : LocaleTable) {
        SCOPED_TRACE(std::string("under the locale ") + locale.name);
        // Destroyed at the end of each pass, so the next case starts from the restored locale.
        UnderLocale under(locale);
        if (!under.tookEffect()) {
            ADD_FAILURE() << under.failure();
            continue;
        }
        // An exception ends this case alone, named by its locale.
        try {
            body();
        } catch (const std::exception& e) {
            ADD_FAILURE() << "exception under " << locale.name << ": " << e.what();
        }
    }
}

std::string localeName(const ::testing::TestParamInfo<LocaleCase>& info) {
    std::string name = info.param.name;
    // Test names take only letters, digits and underscores: "de_DE.UTF-8" gives "de_DE_UTF_8".
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace testenv
