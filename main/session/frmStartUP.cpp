/*
 * A six-step set-up wizard built on WizardFrame: a welcome, the data server and database, the
 * administrative SQL login, the print templates folder, the upgrade account and a closing page.
 * Every add call's first argument names the step whose panel gets the item. Next and Previous move
 * between the steps and switch the three buttons. Finish writes the collected values into the
 * program key and its Upgrade subkey, with passwords scrambled, and copies the server values into
 * the session. It then opens the login window and closes. Closing always deletes the window, and
 * ShowStartUpWizard keeps at most one alive through a guarded pointer.
 */
#include "main/session/frmStartUP.h"

#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "main/MainHooks.h"
#include "main/session/SessionValues.h"
#include "main/session/modDemo.h"
#include "main/session/modGeneral.h"
#include "main/session/modOpenFile.h"

namespace {
const QString SupportNote = QStringLiteral(
    "Para qualquer dúvida sobre as configurações iniciais contacte o apoio técnico da Quendra "
    "pelo telefone 21 000 00 00.");
const QString LoginHint = QStringLiteral(
    "Normalmente o utilizador \"sa\", do motor de dados SQL, tem as permissões necessárias.");

// The guarded pointer turns null once the deleteLater in closeEvent has run, so the next
// ShowStartUpWizard builds a fresh wizard with its defaults again.
QPointer<frmStartUP> g_wizard;
}  // namespace

// The 6 is the step count; the Next handler stops there and the Previous handler's jump back from
// the closing page relies on it.
frmStartUP::frmStartUP(QWidget* parent)
    : WizardFrame(QStringLiteral("Configurações Iniciais"),
                  QStringLiteral("Configurações Iniciais..."), 6, parent) {
    setObjectName(QStringLiteral("frmStartUP"));

    addText(1, QStringLiteral("Bemvindo ao Brevo Contabilidade Software."));
    addText(1, QStringLiteral("Este assistente irá ajudá-lo a configurar as definições iniciais do "
                              "seu sistema."));
    addText(1, QStringLiteral("Depois de finalizar as configurações iniciais poderá trabalhar "
                              "correctamente com o Software."));
    addText(1, QStringLiteral("Clique em \"Seguinte\" para iniciar as configurações iniciais."));
    addStretch(1);

    addHeading(2, QStringLiteral("Servidor de Dados SQL"));
    addText(2, QStringLiteral("Em primeiro lugar o Brevo Gestão Software necessita de saber qual o "
                              "servidor e base de dados que fornecem os dados necessários para que "
                              "a aplicação possa funcionar correctamente."));
    // The boolean argument is true only for the two password fields (FXPassword and
    // FXUpgradesPassword); all other fields pass false.
    FXServer = addField(2, QStringLiteral("Servidor:"), QStringLiteral("FXServer"),
                        QStringLiteral("(local)"), false,
                        QStringLiteral("Ex: \"servidor\". Se o servidor de dados estiver neste "
                                       "computador coloque \"(local)\"."));
    FXDatabase = addField(2, QStringLiteral("Base de Dados:"), QStringLiteral("FXDatabase"),
                          QStringLiteral("Seguros_brevo"), false,
                          QStringLiteral("Aqui deve colocar o nome da base de dados do servidor SQL."));
    addStretch(2);
    addText(2, SupportNote);

    addHeading(3, QStringLiteral("Credênciais Administrativas - Servidor SQL"));
    addText(3, QStringLiteral("O Assistente precisa de saber qual o utilizador e palavra-passe com "
                              "credênciais administrativas para que a aplicação possa ligar ao "
                              "servidor de dados."));
    FXUtilizador = addField(3, QStringLiteral("Utilizador:"), QStringLiteral("FXUtilizador"),
                            QStringLiteral("sa"), false, LoginHint);
    // Pre-filled from demo::ServerPassword, which reads the DefaultPassword setting descrambled or
    // falls back to a built-in value.
    FXPassword = addField(3, QStringLiteral("Palavra-passe:"), QStringLiteral("FXPassword"),
                          demo::ServerPassword(), true);
    addStretch(3);
    addText(3, SupportNote);

    addHeading(4, QStringLiteral("Templates de Impressão"));
    addText(4, QStringLiteral("Indique agora qual a localização dos ficheiros com os templates de "
                              "impressão."));
    addText(4, QStringLiteral("Os templates de impressão são ficheiros do tipo WORD que guardam as "
                              "suas preferências e definições sobre o formatação das impressões "
                              "que serão realizadas pelo Software."));
    FXTemplates = addField(4, QStringLiteral("Templates de Impressão:"), QStringLiteral("FXTemplates"),
                           QString(), false);
    auto* browse = new QPushButton(QStringLiteral("Procurar"), panel(4));
    browse->setObjectName(QStringLiteral("Command4"));
    browse->setAutoDefault(false);
    // "Procurar" to the right of the field, on the field's row.
    auto* row = static_cast<QHBoxLayout*>(panelLayout(4)->itemAt(panelLayout(4)->count() - 1)->layout());
    row->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, &frmStartUP::Command4_Click);
    addText(4, QStringLiteral("Se não indicar a localização dos templates de impressão, o Software "
                              "irá utilizar uma formatação automática."));
    addStretch(4);
    addText(4, SupportNote);

    addHeading(5, QStringLiteral("Actualizações Automáticas - UPGRADES"));
    addText(5, QStringLiteral("O assistente precisa agora de saber as definições de acesso aos "
                              "UPGRADES."));
    addText(5, QStringLiteral("Para que possa ter sempre a última versão do Software instalada no "
                              "seu sistema, a Quendra tem um serviço especial de UPGRADING. Este "
                              "serviço permite a instalação cómoda, rápida e segura de novas "
                              "funcionalidades e tecnologias."));
    addText(5, QStringLiteral("Para ter acesso aos UPGRADES é necessário que indique um utilizador e "
                              "a palavra-passe."));
    FXUpgradesUsername = addField(5, QStringLiteral("Utilizador:"), QStringLiteral("FXUpgradesUsername"),
                                  QString(), false, LoginHint);
    FXUpgradesPassword = addField(5, QStringLiteral("Palavra-passe:"),
                                  QStringLiteral("FXUpgradesPassword"), QString(), true);
    addText(5, QStringLiteral("IMPORTANTE: se não definir um utilizador válido, não poderá receber "
                              "actualizações do Software."));
    addStretch(5);

    addHeading(6, QStringLiteral("Configurações Iniciais concluídas!"));
    addText(6, QStringLiteral("Foram recolhidas todas as informações necessárias para poder começar "
                              "a utilizar o Software."));
    addText(6, QStringLiteral("Clique em \"Finalizar\" para começar a utilizar o Software agora!"));
    addStretch(6);

    // The wizard frame's own buttons, bound to the handlers named as in the header.
    connect(nextButton(), &QPushButton::clicked, this, &frmStartUP::Command1_Click);
    connect(finishButton(), &QPushButton::clicked, this, &frmStartUP::Command2_Click);
    connect(previousButton(), &QPushButton::clicked, this, &frmStartUP::Command3_Click);
}

// Reaching step 6 sets the flags to (true, false, true); any other step gets (true, true, false).
// Previous always becomes available after a forward move, so 1→2 turns it on.
void frmStartUP::Command1_Click() {
    const int step = currentStep();
    // On the closing page Next does nothing.
    if (step >= 6) return;
    showStep(step + 1);
    if (step + 1 == 6)
        setButtons(true, false, true);
    else
        setButtons(true, true, false);
}

void frmStartUP::Command3_Click() {
    const int step = currentStep();
    // Step 1 has nothing before it.
    if (step <= 1) return;
    // From the closing step the way back lands on the print templates.
    const int to = step == 6 ? 4 : step - 1;
    showStep(to);
    setButtons(to > 1, true, false);
}

// The user picks any file inside the templates folder; the field receives that file's folder, not
// the file.
void frmStartUP::Command4_Click() {
    // The dialog starts at the file system's root.
    const QString path = comdlg::OpenFileName(QDir::rootPath(), QStringLiteral("Template de Impressão"),
                                              QStringLiteral("Todos os ficheiros"),
                                              QStringLiteral("*.*"));
    if (path.isEmpty()) return;
    // Scans from the end for the last backslash or slash and keeps what is before it. Example:
    // "C:\Modelos\carta.dot" gives "C:\Modelos". A path with no separator leaves the field as it
    // was.
    for (int i = path.size() - 1; i >= 0; --i) {
        if (path[i] == QLatin1Char('\\') || path[i] == QLatin1Char('/')) {
            FXTemplates->setText(path.left(i));
            return;
        }
    }
}

// Writes the settings first, then the session copies, then hands over to the login window. Nothing
// here tests the values against a server.
void frmStartUP::Command2_Click() {
    session::SessionValues& s = session::Session();
    const QString K = session::ProgramKey();  // an empty branch becomes "Contabilidade"
    const QString U = K + QStringLiteral("\\Upgrade");
    sm::DefinirValorString(K, QStringLiteral("dtDataSource"), FXServer->text());
    sm::DefinirValorString(K, QStringLiteral("dtInitialCatalog"), FXDatabase->text());
    // The stored security flag is always "False", whatever was typed elsewhere.
    sm::DefinirValorString(K, QStringLiteral("dtSecurityInfo"), QStringLiteral("False"));
    sm::DefinirValorString(K, QStringLiteral("dtUser"), FXUtilizador->text());
    // The stored password is scrambled with the MainProgram scrambler, the one the login
    // procedure's profile reader descrambles with.
    sm::DefinirValorString(K, QStringLiteral("dtPassword"),
                           sm::EncriptSerial(FXPassword->text(), sm::Scrambler::MainProgram));
    sm::DefinirValorString(K, QStringLiteral("Templates"), FXTemplates->text());
    sm::DefinirValorString(U, QStringLiteral("Username"), FXUpgradesUsername->text());
    sm::DefinirValorString(U, QStringLiteral("Password"),
                           sm::EncriptSerial(FXUpgradesPassword->text(), sm::Scrambler::MainProgram));
    // The session copies hold the password as typed, the same unscrambled form readProfileCopies
    // leaves after descrambling a profile. SetTrueLoginValues is called after all five are set, as
    // it is after the profile copies in the login procedure.
    s.dtDataSource = FXServer->text();
    s.dtInitialCatalog = FXDatabase->text();
    s.dtSecurityInfo = QStringLiteral("False");
    s.dtUser = FXUtilizador->text();
    s.dtPassword = FXPassword->text();
    session::SetTrueLoginValues();
    // The login window is shown before close(); close() runs closeEvent, which schedules the
    // wizard's deletion, so no field may be read after it.
    hooks::ShowLoginWindow();
    close();
}

// Accepting and deleting on every close means closing the window in any way discards the typed
// values.
void frmStartUP::closeEvent(QCloseEvent* event) {
    event->accept();
    deleteLater();
}

namespace hooks {
// A second call while the wizard is open only shows it again and brings it to the front.
void ShowStartUpWizard() {
    if (!g_wizard) g_wizard = new frmStartUP;
    g_wizard->show();
    g_wizard->raise();
}
}  // namespace hooks
