// Stand-in definitions for the windows of parts of the main program that a build may
// not hold yet. Each part that owns a window defines its entry point without `weak`,
// which replaces the one here at link time.
#include "main/MainHooks.h"

#include <QString>

#include "platform/ui/Boxes.h"

namespace hooks {
namespace {
void notAvailable(const QString& what) {
    ui::MessageBox(QStringLiteral("%1 não está disponível nesta versão do programa.").arg(what),
                   ui::OKOnly | ui::Information);
}
}  // namespace

__attribute__((weak)) void ShowLoginWindow() { notAvailable(QStringLiteral("A janela de login")); }
__attribute__((weak)) void UnloadLoginWindow() {}
__attribute__((weak)) bool LoginWindowLoaded() { return false; }
__attribute__((weak)) void ShowStartUpWizard() {
    notAvailable(QStringLiteral("O assistente de configuração do servidor"));
}
__attribute__((weak)) void ShowInstallDemoWizard() {
    notAvailable(QStringLiteral("O assistente da base de dados de demonstração"));
}
__attribute__((weak)) void ShowAccessSettings() {
    notAvailable(QStringLiteral("A janela de definições de acesso"));
}
__attribute__((weak)) void LoadMenuForm() {}
__attribute__((weak)) bool MenuFormLoaded() { return false; }
__attribute__((weak)) void ShowMainWindow() { notAvailable(QStringLiteral("A janela principal")); }
__attribute__((weak)) void Procedure_Library(QString&) {}
__attribute__((weak)) void ShowEncerramento(QWidget*) {
    notAvailable(QStringLiteral("O encerramento do exercício"));
}
__attribute__((weak)) void ShowAbertura(QWidget*) {
    notAvailable(QStringLiteral("A abertura do exercício"));
}
__attribute__((weak)) void ShowIntegracao(QWidget*) {
    notAvailable(QStringLiteral("A integração de dados"));
}
__attribute__((weak)) void ShowIntegracaoShared() { notAvailable(QStringLiteral("A integração de dados")); }

__attribute__((weak)) void ShowAutomaticRepair(QWidget*) {
    notAvailable(QStringLiteral("A reparação de lançamentos automáticos"));
}

}  // namespace hooks
