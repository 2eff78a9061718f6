// Run: the launcher. Brings up the main program through its class "Orvanta.General",
// names its settings branch and starts it. Every failure passes unnoticed, but for two
// the user must hear of: a running program that does not answer, and one that cannot
// be reached safely (its socket's folder or process not the user's own).
#include <QApplication>
#include <QCoreApplication>
#include <functional>
#include <optional>

#include "platform/com/Com.h"
#include "platform/com/ObjectServer.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Trace.h"

namespace {

const QString kTitle = QStringLiteral("Brevo ZUR Software");

// What the user must hear of; empty for any other failure.
QString toTell(const err::Error& e) {
    if (e.number() == com::NotAnswering)
        return QStringLiteral("O programa de contabilidade que está em execução não responde.\n\n"
                              "Aguarde que termine o que está a fazer, ou feche-o, e tente de novo.");
    if (e.number() == com::AccessDenied)
        return QStringLiteral("Não é possível abrir o programa de contabilidade com segurança: a sua "
                              "ligação ao programa não é só sua.\n\nPeça ao administrador do sistema "
                              "que a verifique.");
    return QString();
}

}  // namespace

int main(int argc, char** argv) {
    // The launcher shows nothing unless it must tell the user something, so it reaches
    // the windowing system only then: the main program's first window comes sooner.
    std::optional<QCoreApplication> core(std::in_place, argc, argv);
    com::Object general;
    QString text;
    const auto step = [&text](const std::function<void()>& f) {
        if (!text.isEmpty()) return;
        try {
            f();
        } catch (const err::Error& e) {
            text = toTell(e);
        } catch (...) {
        }
    };
    step([&] { general = com::createObject(QStringLiteral("Orvanta.General")); });
    step([&] { com::setProperty(general.get(), QStringLiteral("RegistryServer"), QStringLiteral("ZUR")); });
    step([&] { com::call(general.get(), QStringLiteral("Start")); });
    general.reset();
    if (text.isEmpty()) return 0;
    core.reset();
    QApplication app(argc, argv);
    ui::InstallTrace(false);
    ui::MessageBox(text, ui::OKOnly | ui::Critical, kTitle);
    return 1;
}
