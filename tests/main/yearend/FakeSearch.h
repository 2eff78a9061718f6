#pragma once
// The search list as the repair tool sees it: "Brevo_Search.General" registered by the
// test, recording its calls and answering the pick the test scripted.
#include <QObject>
#include <QStringList>
#include <QVariant>

#include "platform/com/Com.h"

namespace yearendfix {

class FakeSearch : public QObject {
    Q_OBJECT
public:
    static QStringList& calls() {
        static QStringList c;
        return c;
    }
    static int& answer() {
        static int a = 0;
        return a;
    }
    static bool& loginOk() {
        static bool ok = true;
        return ok;
    }
    Q_INVOKABLE bool Login(const QString& User, const QString& Password) {
        calls() << QStringLiteral("Login(%1,%2)").arg(User, Password);
        return loginOk();
    }
    Q_INVOKABLE QVariant Pesquisar(const QVariant& CodigoPesquisa, const QVariant& ComClasse, const QVariant&,
                                   const QVariant&, const QVariant&, const QVariant&, const QVariant&, QObject* Caller,
                                   const QVariant& a, const QVariant& b, const QVariant& c) {
        calls() << QStringLiteral("Pesquisar(%1,%2,%3,%4,%5,%6)")
                       .arg(CodigoPesquisa.toString(), ComClasse.toString(),
                            Caller ? QStringLiteral("caller") : QStringLiteral("null"), a.toString(), b.toString(),
                            c.toString());
        return answer();
    }

    // Registered again each time: a case may have put the real component in its place.
    static void install() {
        com::registerClass(QStringLiteral("Brevo_Search.General"), QStringLiteral("{0EF40DCD-A326-4089-BD73-DA59703AA12F}"),
                           [] { return new FakeSearch; });
    }
};

}  // namespace yearendfix
