// Run: the launcher. Brings up the main program through its class "Orvanta.General",
// names its settings branch and starts it. Every failure passes unnoticed, but for two
// the user must hear of: a running program that does not answer, and one that cannot
// be reached safely (its socket's folder or process not the user's own).
#include <QApplication>

#include "platform/com/Com.h"
#include "platform/com/ObjectServer.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Trace.h"

namespace {

const QString kTitle = QStringLiteral("Brevo ZUR Software");

// Shows what the user must hear of; false for any other failure.
bool tell(const err::Error& e) {
    QString text;
    if (e.number() == com::NotAnswering)
        text = QStringLiteral("O programa de contabilidade que está em execução não responde.\n\n"
                              "Aguarde que termine o que está a fazer, ou feche-o, e tente de novo.");
    else if (e.number() == com::AccessDenied)
        text = QStringLiteral("Não é possível abrir o programa de contabilidade com segurança: a sua "
                              "ligação ao programa não é só sua.\n\nPeça ao administrador do sistema "
                              "que a verifique.");
    else
        return false;
    ui::InstallTrace(false);
    ui::MessageBox(text, ui::OKOnly | ui::Critical, kTitle);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    com::Object general;
    try {
        general = com::createObject(QStringLiteral("Orvanta.General"));
    } catch (const err::Error& e) {
        if (tell(e)) return 1;
    } catch (...) {
    }
    try {
        com::setProperty(general.get(), QStringLiteral("RegistryServer"), QStringLiteral("ZUR"));
    } catch (const err::Error& e) {
        if (tell(e)) return 1;
    } catch (...) {
    }
    try {
        com::call(general.get(), QStringLiteral("Start"));
    } catch (const err::Error& e) {
        if (tell(e)) return 1;
    } catch (...) {
    }
    general.reset();
    return 0;
}
