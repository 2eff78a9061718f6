#pragma once
// The locale table: tests that turn numbers into texts or texts into numbers run under
// the C locale and under two locales whose decimal mark is a comma, whatever the machine
// runs, so that a conversion that follows the machine's locale fails on any machine.
// Each case puts its locale in effect for the whole process, the C library's (every
// printf, strtod, ... follows it) and Qt's default, and puts the previous one back after.
// A locale that cannot be put in effect fails the test: it is never skipped.
#include <gtest/gtest.h>

#include <QLocale>
#include <QByteArray>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace testenv {

struct LocaleCase {
    const char* name;          // as setlocale() takes it
    const char* decimalPoint;  // what localeconv() gives under it
};

// Tests show a case by its name.
inline void PrintTo(const LocaleCase& locale, std::ostream* out) { *out << locale.name; }

inline constexpr LocaleCase LocaleTable[] = {
    {"C", "."},
    {"pt_PT.UTF-8", ","},
    {"de_DE.UTF-8", ","},
};

// Puts a locale in effect while it lives. tookEffect() says whether it did: the C
// library's and Qt's decimal marks are then the table's.
class UnderLocale {
public:
    explicit UnderLocale(const LocaleCase& locale);
    ~UnderLocale();
    UnderLocale(const UnderLocale&) = delete;
    UnderLocale& operator=(const UnderLocale&) = delete;

    // Empty when it took effect, else why not.
    const std::string& failure() const { return failure_; }
    bool tookEffect() const { return failure_.empty(); }

private:
    QByteArray previous_;
    QLocale previousQt_;
    std::string failure_;
};

// Runs `body` under each locale of the table in turn, its failures (and an exception,
// which ends that case) traced with the locale's name.
void EachLocale(const std::function<void()>& body);

// The tests' names for the table's cases: C, pt_PT_UTF_8, de_DE_UTF_8.
std::string localeName(const ::testing::TestParamInfo<LocaleCase>& info);

// A fixture whose tests run once under each locale of the table: TEST_P(suite, ...) with
// `using suite = testenv::UnderEachLocale<Fixture>;` (::testing::Test when the tests need
// no fixture of their own) and INSTANTIATE_LOCALES(suite).
template <class Fixture = ::testing::Test>
class UnderEachLocale : public Fixture, public ::testing::WithParamInterface<LocaleCase> {
protected:
    void SetUp() override {
        locale_.emplace(GetParam());
        ASSERT_TRUE(locale_->tookEffect()) << locale_->failure();
        Fixture::SetUp();
    }
    void TearDown() override {
        Fixture::TearDown();
        locale_.reset();
    }

private:
    std::optional<UnderLocale> locale_;
};

}  // namespace testenv

#define INSTANTIATE_LOCALES(suite) \
    INSTANTIATE_TEST_SUITE_P(Locales, suite, ::testing::ValuesIn(testenv::LocaleTable), testenv::localeName)
