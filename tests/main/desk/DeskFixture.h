#pragma once
// What the desk's tests share: the session's connection on a fresh ledger database,
// users, groups and communications written straight into it, module objects that
// record their calls, and a process table that ends nothing real.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modEncriptSerial.h"
#include "main/session/SessionValues.h"
#include "platform/com/Com.h"
#include "platform/error/Error.h"
#include "platform/process/Process.h"
#include "tests/support/SearchComponent.h"
#include "tests/support/TestDatabase.h"

namespace deskfix {

// Every call a fake module received: "Varnel.Show", "Mapas.ShowDiario", ...
inline QStringList& calls() {
    static QStringList c;
    return c;
}
// Errors the next calls of fake modules throw (one each), by number.
inline QList<long>& failures() {
    static QList<long> f;
    return f;
}

class FakeModule : public QObject {
    Q_OBJECT
public:
    explicit FakeModule(QString name) : name_(std::move(name)) {}
    Q_INVOKABLE void Show() { record(QStringLiteral("Show")); }
    Q_INVOKABLE void ShowBalancete() { record(QStringLiteral("ShowBalancete")); }
    Q_INVOKABLE void ShowBalanco() { record(QStringLiteral("ShowBalanco")); }
    Q_INVOKABLE void ShowLumet() { record(QStringLiteral("ShowLumet")); }
    Q_INVOKABLE void ShowDiario() { record(QStringLiteral("ShowDiario")); }
    Q_INVOKABLE void NovoRegisto(const QVariant& Table, const QVariant& PKey, const QVariant& Contacto_ID,
                                 QObject* Caller) {
        record(QStringLiteral("NovoRegisto(%1,%2,%3,%4)")
                   .arg(Table.toString(), com::isMissing(PKey) ? QStringLiteral("missing") : PKey.toString(),
                        Contacto_ID.toString(), Caller ? QStringLiteral("caller") : QStringLiteral("none")));
    }

private:
    void record(const QString& member) {
        calls() << name_ + QLatin1Char('.') + member;
        if (!failures().isEmpty()) throw err::Error(failures().takeFirst(), QStringLiteral("falhou"));
    }
    QString name_;
};

// Registers the five module classes (by class identifier) once.
inline void registerFakeModules() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::pair<const char*, const char*> classes[] = {
        {"Varnel.General", "{E91813F2-514C-4AC6-965F-FD2840A0C217}"},
        {"Balanco.General", "{D79A5FBB-6448-4D4F-A9BA-5B15C814E600}"},
        {"ZUR_Lumet.General", "{51D7DE85-F9BE-43CC-A2E2-EE674873EEC2}"},
        {"ZUR_Vazideviriv.General", "{1C5D204D-23DA-404B-8DE4-444D4CBDF633}"},
        {"ZUR_Mapas.General", "{57FDC5DE-4545-475E-B2AB-86AED869B6B9}"},
    };
    for (const auto& c : classes) {
        const QString name = QString::fromLatin1(c.first).section(QLatin1Char('.'), 0, 0);
        com::registerClass(QString::fromLatin1(c.first), QString::fromLatin1(c.second),
                           [name] { return new FakeModule(name); });
    }
}

// A process table of the test's own making.
class FakeProcesses : public process::ProcessTable {
public:
    QList<process::ProcessInfo> processes;
    QList<qint64> ended;
    qint64 own = 100;
    uint uid = 1000;
    QList<process::ProcessInfo> list() const override { return processes; }
    bool end(qint64 pid) override {
        ended << pid;
        return true;
    }
    qint64 ownPid() const override { return own; }
    uint ownUid() const override { return uid; }
};

inline QString lit(const QVariant& v) { return sm::SqlField(v, sm::SqlTextEmpty); }
inline QString dateLit(const QDateTime& d) { return sm::SqlField(d, sm::SqlDate); }

// The session's connection on the shared database of the engine, its desk tables empty.
inline void openSession(testdb::Engine engine) {
    auto& s = session::Session();
    if (s.SqlServer.isOpen()) s.SqlServer.close();
    s.SqlServer.open(testdb::shared(engine).program);
    for (const char* table : {"tbContactos_Comunicacoes", "tbUsers", "tbGroups", "tbGroups_Users_Links"})
        s.SqlServer.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

// The session's four search objects, made and logged in as the program's login leaves
// them, on the shared database of the engine.
inline void loginSearchObjects(testdb::Engine engine) {
    const testdb::TestDatabase& db = testdb::shared(engine);
    testsupport::searchReaches(db.program);
    auto& s = session::Session();
    for (int i = 0; i < session::SearchCount; ++i) {
        s.SearchObjects[i] = com::createObject(QStringLiteral("Brevo_Search.General"));
        EXPECT_TRUE(com::call(s.SearchObjects[i].get(), QStringLiteral("Login"),
                              {db.user.user, sm::EncriptSerial(db.user.password)})
                        .toBool());
    }
}

inline void addUser(int id, const QString& login, const QVariant& code) {
    session::Session().SqlServer.execute(QStringLiteral("INSERT INTO tbUsers (user_id, descrit, code) VALUES (%1, %2, %3)")
                                             .arg(id)
                                             .arg(lit(login), code.isNull() ? QStringLiteral("null") : lit(code)));
}
inline void addGroup(int id, const QVariant& code) {
    session::Session().SqlServer.execute(QStringLiteral("INSERT INTO tbGroups (group_id, code) VALUES (%1, %2)")
                                             .arg(id)
                                             .arg(code.isNull() ? QStringLiteral("null") : lit(code)));
}
inline void link(int user, int group) {
    session::Session().SqlServer.execute(
        QStringLiteral("INSERT INTO tbGroups_Users_Links (group_id, user_id) VALUES (%1, %2)").arg(group).arg(user));
}
// A communication; returns its id.
inline int addIssue(int id, int estado, const QDateTime& datahora, const QVariant& assunto,
                    const QString& userCode = QStringLiteral("U1"), const QString& groupCode = QString(),
                    const QVariant& mensagem = QVariant()) {
    session::Session().SqlServer.execute(
        QStringLiteral("INSERT INTO tbContactos_Comunicacoes (comunicacao_id, estado_id, datahora, assunto, mensagem, "
                       "user_code, group_code) VALUES (%1, %2, %3, %4, %5, %6, %7)")
            .arg(id)
            .arg(estado)
            .arg(dateLit(datahora), assunto.isNull() ? QStringLiteral("null") : lit(assunto),
                 mensagem.isNull() ? QStringLiteral("null") : lit(mensagem), lit(userCode), lit(groupCode)));
    return id;
}

// The server's clock now, to the second.
inline QDateTime serverNow() { return session::Session().SqlServer.serverDate(); }

}  // namespace deskfix
