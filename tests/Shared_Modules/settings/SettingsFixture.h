#pragma once
// A fresh machine for every test: no shadow folder, an empty registry holding only the
// settings key, and a recorder in place of the "Formato Incorrecto:" message box.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <sys/stat.h>

#include "Shared_Modules/modRegistry.h"
#include "platform/paths/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Boxes.h"

class SettingsStore : public testing::Test {
protected:
    const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quendra\\Contabilidade");
    const QString subKey = QStringLiteral("SOFTWARE\\Quendra\\Contabilidade");

    void SetUp() override {
        QDir(folder()).removeRecursively();
        QFile::remove(folder());
        QDir().mkpath(common());
        reg::setReadOnly(false);
        QFile::remove(reg::storeFile());
        ASSERT_TRUE(reg::createKey(reg::HKEY_LOCAL_MACHINE, subKey));
        ui::script::clear();
    }
    void TearDown() override {
        sm::ShowFormatMessage = shownBefore;
        reg::setReadOnly(false);
    }

    // The "Formato Incorrecto:" messages shown since the test began.
    static QStringList messages() {
        QStringList texts;
        for (const ui::Shown& s : ui::script::shown()) {
            EXPECT_EQ(s.kind, "MessageBox");
            EXPECT_EQ(s.buttons, ui::OKOnly);
            EXPECT_EQ(s.title, ui::ApplicationTitle());
            texts << s.text;
        }
        ui::script::clear();
        return texts;
    }
    std::function<void(const QString&)> shownBefore = sm::ShowFormatMessage;

    static QString common() { return paths::commonDataFolder(); }
    static QString folder() { return common() + "/Tovel Software"; }
    static QString shadow() { return folder() + "/RegShadow.db"; }

    static void writeShadow(const QByteArray& bytes) {
        QDir().mkpath(folder());
        QFile f(shadow());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray shadowBytes() {
        QFile f(shadow());
        if (!f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll();
    }
    static ino_t shadowInode() {
        struct stat st {};
        return ::stat(QFile::encodeName(shadow()).constData(), &st) == 0 ? st.st_ino : 0;
    }
    // Puts a value straight into the registry, creating its key.
    static void regSet(const QString& sub, const QString& name, const QString& value,
                       reg::Handle root = reg::HKEY_LOCAL_MACHINE) {
        ASSERT_TRUE(reg::createKey(root, sub));
        reg::Handle k = 0;
        ASSERT_EQ(reg::openKey(root, sub, reg::Access::Write, k), reg::Success);
        ASSERT_EQ(reg::setString(k, name, value), reg::Success);
        reg::closeKey(k);
    }
    // The registry's value (as stored, NUL dropped) or "<none>".
    static QString regGet(const QString& sub, const QString& name) {
        reg::Handle k = 0;
        if (reg::openKey(reg::HKEY_LOCAL_MACHINE, sub, reg::Access::Read, k) != reg::Success)
            return "<none>";
        QString data;
        quint32 bytes = 0;
        const long rc = reg::queryString(k, name, data, bytes, 100000);
        reg::closeKey(k);
        return rc == reg::Success ? data.chopped(1) : QStringLiteral("<none>");
    }
    // Makes the shadow folder unusable even for root: a regular file stands in its place.
    static void blockShadowFolder() {
        QDir(folder()).removeRecursively();
        QFile f(folder());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// Null, and texts, in test expectations.
inline QString show(const QVariant& v) {
    return v.isValid() ? QStringLiteral("\"%1\"").arg(v.toString()) : QStringLiteral("Null");
}
