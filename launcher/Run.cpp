// Run: the launcher. Brings up the main program through its class "Orvanta.General",
// names its settings branch and starts it. Whenever it cannot bring the system up it
// says why, on the standard error stream always and in a box when there is a display,
// and ends with status 1: a user who started it must never be left with nothing.
#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <optional>

#include "platform/com/Com.h"
#include "platform/events/Application.h"
#include "platform/com/ObjectServer.h"
#include "platform/error/Error.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Trace.h"

namespace {

const QString kTitle = QStringLiteral("Brevo ZUR Software");
const QString kClass = QStringLiteral("Orvanta.General");
// A system that answers and then goes away was closing as the launcher came: the start
// is made again, a few times.
constexpr int kAttempts = 3;

// Whether the program folder holds the program that serves the class.
bool programInstalled() {
    const QString program = com::classServer(kClass);
    return !program.isEmpty() && QFileInfo(program).isExecutable();
}

// What the user is told of a failure.
QString toTell(const err::Error& e) {
    switch (e.number()) {
    case com::NotAnswering:
        return QStringLiteral("O programa de contabilidade que está em execução não responde.\n\n"
                              "Aguarde que termine o que está a fazer, ou feche-o, e tente de novo.");
    case com::AccessDenied:
        return QStringLiteral("Não é possível abrir o programa de contabilidade com segurança: a sua "
                              "ligação ao programa não é só sua.\n\nPeça ao administrador do sistema "
                              "que a verifique.");
    case com::ServerFailed:
        return QStringLiteral("O programa de contabilidade terminou antes de abrir a sua primeira janela.\n\n"
                              "Tente de novo; se voltar a acontecer, peça ajuda ao administrador do sistema.");
    case com::Disconnected:
        return QStringLiteral("O programa de contabilidade terminou enquanto abria.\n\nTente de novo.");
    case err::CannotCreateObject:
        if (!programInstalled())
            return QStringLiteral("Não é possível abrir o programa de contabilidade: os ficheiros do programa "
                                  "não estão na pasta %1.\n\nPeça ao administrador do sistema que o instale de novo.")
                .arg(paths::programFolder());
        return QStringLiteral("Não foi possível iniciar o programa de contabilidade.\n\n"
                              "Tente de novo; se voltar a acontecer, peça ajuda ao administrador do sistema.");
    default:
        return QStringLiteral("Não foi possível abrir o programa de contabilidade (erro %1).\n\n"
                              "Tente de novo; se voltar a acontecer, peça ajuda ao administrador do sistema.")
            .arg(e.number());
    }
}

// One start: create, name the branch, start. The error that stopped it, if any.
std::optional<err::Error> start() {
    try {
        com::Object general = com::createObject(kClass);
        com::setProperty(general.get(), QStringLiteral("RegistryServer"), QStringLiteral("ZUR"));
        com::call(general.get(), QStringLiteral("Start"));
        return std::nullopt;
    } catch (const err::Error& e) {
        return e;
    } catch (const std::exception& e) {
        return err::Error(err::InvalidArgument, QString::fromLocal8Bit(e.what()));
    }
}

bool hasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The launcher shows nothing unless it must tell the user something, so it reaches
    // the windowing system only then: the main program's first window comes sooner.
    std::optional<events::CoreApplication> core(std::in_place, argc, argv);
    std::optional<err::Error> failed;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        failed = start();
        if (!failed || failed->number() != com::Disconnected) break;
    }
    if (!failed) return 0;
    const QString text = toTell(*failed);
    std::fputs((kTitle + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
    if (!hasDisplay()) return 1;
    core.reset();
    events::Application app(argc, argv);
    ui::InstallTrace(false);
    ui::MessageBox(text, ui::OKOnly | ui::Critical, kTitle);
    return 1;
}
