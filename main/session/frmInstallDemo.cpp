/*
 * Runs the demonstration setup wizard over four pages: a greeting, the server administrator's name
 * and password, the database build with its task markers and progress bar, and a closing page.
 * "Seguinte" tests a connection with the typed credentials through tryOpen and, once one opens,
 * DoInstallDB runs the numbered SQL scripts batch by batch. InstallingDB and createdHere_ are
 * shared by the build, failBuild and closeEvent: a close that clears InstallingDB stops the build
 * at its next script line, and createdHere_ decides whether the database is dropped. "Finalizar"
 * stores the connection settings in the settings store and the session, then opens the login
 * window.
 */
#include "main/session/frmInstallDemo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modRegistry.h"
#include "main/MainHooks.h"
#include "main/session/SessionValues.h"
#include "main/session/modDemo.h"
#include "main/session/modGeneral.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Scripts.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"

namespace {

// Placed between the heading, the error description and the failing batch in the messages below,
// so each part stands apart.
const QString Crlf2 = QStringLiteral("\n\r\n\r");  // LF CR LF CR, as the messages join

// The wizard's checks wait a few seconds for a database another process holds locked;
// the scripts' statements keep the usual wait.
long tryOpen(ado::Connection& c, const ado::ConnectionValues& v) {
    try {
        // The busy wait is set before open so that it governs the open itself; DoInstallDB clears
        // it again before the scripts run.
        c.setBusyWait(session::CheckWait());
        c.open(v);
        return 0;
    } catch (const err::Error& e) {
        // An error whose number is 0 is reported as 1, so a failed open is never read as the 0
        // that means success.
        return e.number() ? e.number() : 1;
    }
}

// A server that could not be reached or a database that could not be opened: the
// failures the wizard answers with its own message.
bool failedToOpen(long e) { return e == err::ServerUnreachable || e == err::DatabaseMissing; }

// Only one wizard exists at a time: ShowInstallDemoWizard reuses it while it lives, and once the
// deleteLater from a close has run, the pointer reads null and the next call makes a new one.
QPointer<frmInstallDemo> g_wizard;

}  // namespace

// The pages are addressed by the numbers 1 to 4 in every add call below, and currentStep and
// showStep use the same numbers.
frmInstallDemo::frmInstallDemo(QWidget* parent)
    : WizardFrame(QStringLiteral("Configurações Iniciais (versão de demonstração)"),
                  QStringLiteral("Configurações Iniciais (versão de demostração) ..."), 4, parent) {
    setObjectName(QStringLiteral("frmInstallDemo"));

    addText(1, QStringLiteral("Bemvindo ao Brevo Contabilidade Software."));
    addText(1, QStringLiteral("Durante as configurações iniciais serão executadas as seguintes tarefas:"));
    addText(1, QStringLiteral("1 - Instalação/verificação do Servidor de Dados SQL;"));
    addText(1, QStringLiteral("2 - Construção de uma base de dados de demonstração;"));
    addText(1, QStringLiteral("Clique em \"Seguinte\" para iniciar as configurações iniciais."));
    addStretch(1);

    addHeading(2, QStringLiteral("Ligar ao Servidor SQL"));
    addText(2, QStringLiteral("O Assistente precisa de saber o nome de utilizador e palavra-passe com "
                              "credênciais administrativas do servidor SQL, existente no seu "
                              "computador, para que seja possível criar uma base de dados de "
                              "demonstração."));
    // The name and password start from the demo module's administrator values, so a first run can
    // go on without typing them.
    FXUtilizador = addField(2, QStringLiteral("Utilizador:"), QStringLiteral("FXUtilizador"),
                            demo::AdminName(), false,
                            QStringLiteral("Normalmente o utilizador \"sa\", do motor de dados SQL, "
                                           "tem as permissões necessárias."));
    FXPassword = addField(2, QStringLiteral("Palavra-passe:"), QStringLiteral("FXPassword"),
                          demo::AdminPassword(), true);
    addStretch(2);
    addText(2, QStringLiteral("Para qualquer dúvida sobre as configurações iniciais contacte o "
                              "apoio técnico da Quendra pelo telefone 21 000 00 00."));

    addHeading(3, QStringLiteral("Construindo a base de dados de demostração"));
    addText(3, QStringLiteral("Neste momento está a ser construída uma base de dados de "
                              "demonstração do Software."));
    addText(3, QStringLiteral("Aguarde alguns momentos ..."));
    // Task i of this list belongs to script i+1 in DoInstallDB, and Pic[i] is its marker.
    const QString tasks[4] = {
        QStringLiteral("- Criação de Tabelas"), QStringLiteral("- Registando Views"),
        QStringLiteral("- Registando Stored Procedures"),
        QStringLiteral("- Introduzindo Dados  (esta operação pode levar alguns minutos)")};
    for (int i = 0; i < 4; ++i) {
        auto* row = new QHBoxLayout;
        Pic[i] = new QLabel(panel(3));
        Pic[i]->setObjectName(QStringLiteral("Pic%1").arg(i + 1));
        Pic[i]->setFixedSize(16, 16);
        // The "image" property holds the marker state read by markerImage; 0 means the task has
        // not started.
        Pic[i]->setProperty("image", 0);
        row->addWidget(Pic[i]);
        row->addWidget(new QLabel(tasks[i], panel(3)), 1);
        panelLayout(3)->addLayout(row);
    }
    addStretch(3);
    addText(3, QStringLiteral("Evolução..."));
    ProgressBar1 = new QProgressBar(panel(3));
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    panelLayout(3)->addWidget(ProgressBar1);

    addHeading(4, QStringLiteral("Configurações Iniciais concluídas!"));
    addText(4, QStringLiteral("Foram efectuadas todas as operações necessárias para poder começar "
                              "a utilizar o Software."));
    addText(4, QStringLiteral("Clique em \"Finalizar\" para começar a utilizar o Software agora!"));
    addStretch(4);

    connect(nextButton(), &QPushButton::clicked, this, &frmInstallDemo::Command1_Click);
    connect(finishButton(), &QPushButton::clicked, this, &frmInstallDemo::Command2_Click);
    connect(previousButton(), &QPushButton::clicked, this, &frmInstallDemo::Command3_Click);
}

// i is 1-based, as in setMarker: task 1 is Pic[0].
int frmInstallDemo::markerImage(int i) const { return Pic[i - 1]->property("image").toInt(); }

void frmInstallDemo::setMarker(int i, int image) {
    QLabel* p = Pic[i - 1];
    p->setProperty("image", image);
    // Image 1 (running) shows an arrow, and any other value shows a check mark; the number itself
    // stays in the property.
    const auto icon = image == 1 ? QStyle::SP_ArrowRight : QStyle::SP_DialogApplyButton;
    p->setPixmap(style()->standardIcon(icon).pixmap(16, 16));
}

// Built afresh at each call, so every attempt uses what the two fields hold at that moment, with a
// 15-second timeout.
ado::ConnectionValues frmInstallDemo::demoValues() const {
    ado::ConnectionValues v;
    v.dataSource = demo::DataSource();
    v.initialCatalog = demo::Catalog();
    v.securityInfo = QStringLiteral("False");
    v.user = FXUtilizador->text();
    v.password = FXPassword->text();
    v.timeoutSeconds = 15;
    return v;
}

// Works only from page 1 or 2. If the test open succeeds, page 3 and the build follow. A refused
// login returns to page 2, with an error only when the user was already there. A busy database
// shows a message and builds nothing. An unreachable server or a missing database gets a 5-second
// wait and one retry, after which anything but a refused login goes on to build, where DoInstallDB
// creates a missing database. Any other error number builds nothing and shows no message.
void frmInstallDemo::Command1_Click() {
    const int from = currentStep();
    if (from != 1 && from != 2) return;
    // The wizard can be closed and deleted while demo::Wait or the build runs, so every later step
    // first checks self.
    QPointer<frmInstallDemo> self(this);
    setButtons(false, false, false);
    // The embedded engine is the local server: its administrator is made on first use.
    demo::EnsureAdministrator();
    bool build = false;
    {
        // The test connection lives only in this block; DoInstallDB opens its own.
        ado::Connection c;
        long e = tryOpen(c, demoValues());
        if (e == 0) {
            showStep(3);
            build = true;
        } else if (e == err::LoginRefused) {
            showStep(2);
            if (from == 2)
                ui::MessageBox(QStringLiteral("Palavra-passe ou utilizador inválidos."), ui::Critical,
                               windowTitle());
        } else if (e == err::DatabaseBusy) {
            // Another process holds the database: it is there, and nothing is built over it.
            ui::MessageBox(QStringLiteral("Não foi possível ligar ao servidor de dados."), ui::Information,
                           windowTitle());
        } else if (failedToOpen(e)) {
            // No service to start on the embedded engine: wait and try once more.
            demo::Wait(5);
            if (!self) return;
            c.close();
            e = tryOpen(c, demoValues());
            if (e == err::LoginRefused) {
                showStep(2);
            } else {
                showStep(3);
                build = true;
            }
        }
    }
    // A one-second pause before the buttons change; self is checked again because the wizard may
    // have closed meanwhile.
    demo::Wait(1);
    if (!self) return;
    if (!build) {
        // Without a build, the buttons come back so that the credentials can be changed and tried
        // again.
        setButtons(true, true, false);
        return;
    }
    setButtons(false, false, false);
    const bool built = DoInstallDB();
    if (!self) return;
    if (built) {
        showStep(4);
        setButtons(false, false, true);
    } else {
        // A failed build returns to the first page with a single button enabled, so the wizard can
        // be started over.
        showStep(1);
        setButtons(false, true, false);
    }
    if (isHidden()) deleteLater();  // closed (and abandoned) during the build
}

// Gets the connection first: on a missing database it creates one and retries after 5 seconds, and
// on an unreachable server it only retries. A refused login or any other error stops with a
// message. It then runs scripts 1 to 4 from the engine's folder, each split by BatchBuilder into
// batches that run one at a time. It returns true only after every script has run to its end and
// the server objects are added.
bool frmInstallDemo::DoInstallDB() {
    QPointer<frmInstallDemo> self(this);
    // Read once, so the creation, the drop in failBuild and AddServerObjects all use the
    // credentials this build started with.
    const QString admin = FXUtilizador->text(), password = FXPassword->text();
    const QString caption = windowTitle();
    // Cleared at the start so that only a creation made by this run can lead to a drop.
    createdHere_ = false;
    ado::Connection c;
    long e = tryOpen(c, demoValues());
    if (e != 0) {
        if (e == err::LoginRefused) {
            ui::MessageBox(QStringLiteral("Não foi possível ligar ao servidor de dados. Utilizador ou "
                                          "palavra-pass inválida."),
                           ui::Information, caption);
            return false;
        }
        if (e == err::DatabaseMissing) {
            // The server's CREATE DATABASE, through its administrator. Only a database that
            // this creation made is this build's own, to drop if the build fails.
            createdHere_ = demo::CreateDatabase(admin, password);
        } else if (e != err::ServerUnreachable) {
            ui::MessageBox(QStringLiteral("Não foi possível ligar ao servidor de dados."),
                           ui::Information, caption);
            return false;
        }
        // Reached after a creation or an unreachable server: the retry after the wait must
        // succeed, or the build stops with the matching message.
        demo::Wait(5);
        if (!self) return false;
        c.close();
        e = tryOpen(c, demoValues());
        if (e != 0) {
            ui::MessageBox(e == err::LoginRefused
                               ? QStringLiteral("Não foi possível ligar ao servidor de dados. "
                                                "Utilizador ou palavra-pass inválida.")
                               : QStringLiteral("Não foi possível ligar ao servidor de dados."),
                           ui::Information, caption);
            return false;
        }
    }

    // From here on, closeEvent asks before closing, and a close that clears this flag ends the
    // script loop.
    InstallingDB = true;
    const QString engine = demo::EngineFolder(demo::DataSource());
    demo::BatchBuilder batches;
    QString running;  // the batch on the server, shown when it fails
    try {
        // An existing database that already holds its data keeps it: the tables, views and
        // procedures are brought up to date, the data is not loaded over the user's work.
        // A database that cannot be read now (held by another process) stops the build.
        const bool keepData = demo::HoldsData(c);
        // HoldsData has already read with the short wait; the scripts' statements then run without
        // it.
        c.setBusyWait({});
        for (int i = 1; i <= 4; ++i) {
            // Marker 1 while the script runs, then 2 once it has finished.
            setMarker(i, 1);
            // When the data is kept, task 4 is shown as complete straight away: a 0..1 bar set to
            // 1 and a done marker.
            if (i == 4 && keepData) {
                ProgressBar1->setRange(0, 1);
                ProgressBar1->setValue(1);
                setMarker(i, 2);
                repaint();
                continue;
            }
            const QString path = demo::ScriptPath(engine, i);
            QStringList lines;
            if (!demo::ReadScriptLines(path, lines))
                throw err::fileNotFound(QStringLiteral(": %1.sql").arg(i));
            // One step per line, with at least 1 so an empty script still gets a valid range; a
            // 250-line script gives 0..250.
            ProgressBar1->setRange(0, qMax(1, int(lines.size())));
            ProgressBar1->setValue(0);
            repaint();
            QString ready;
            for (const QString& line : lines) {
                // Checked before each line: when a close has cleared InstallingDB, failBuild finds
                // the build abandoned, shows no message and only drops what this run created.
                if (!InstallingDB) {
                    failBuild(QString(), QString());
                    return false;
                }
                // addLine returns true once a line completes a batch and hands that batch over in
                // ready; running keeps it so that a failure can show it.
                if (batches.addLine(line, ready)) {
                    running = ready;
                    ado::runBatch(c, running);
                    running.clear();
                    // Lets the window repaint and handle a close between batches, which is how an
                    // abort reaches the check above.
                    QCoreApplication::processEvents();
                    if (!self) return false;
                }
                ProgressBar1->setValue(ProgressBar1->value() + 1);
            }
            // The last batch of a script runs without a closing GO line.
            running = batches.takeRest();
            if (!running.isEmpty()) ado::runBatch(c, running);
            running.clear();
            setMarker(i, 2);
            repaint();
        }
    } catch (const err::Error& error) {
        // The failure message shows the batch that was running or, if none was, the lines
        // BatchBuilder had gathered so far.
        failBuild(error.description(), running.isEmpty() ? batches.pending() : running);
        return false;
    } catch (const std::exception& error) {
        failBuild(QString::fromUtf8(error.what()), running.isEmpty() ? batches.pending() : running);
        return false;
    }
    c.close();
    // Runs after the build's connection is closed, using the administrator credentials.
    demo::AddServerObjects(admin, password);
    ui::MessageBox(QStringLiteral("Base de dados criada com sucesso!"), ui::Information, caption);
    InstallingDB = false;
    // Cleared so that no later failBuild or close drops a database that was finished.
    createdHere_ = false;
    return true;
}

// A failed or abandoned build leaves no half-built database behind for the next run.
void frmInstallDemo::failBuild(const QString& description, const QString& batch) {
    // InstallingDB is already false only when closeEvent cleared it, which means the user
    // abandoned the build.
    const bool abandoned = !InstallingDB;
    InstallingDB = false;
    if (!abandoned)
        ui::MessageBox(QStringLiteral("Ocorreu um erro durante o processo de instalação da base de "
                                      "dados de demonstração.") +
                           Crlf2 + description + Crlf2 + batch,
                       ui::Critical, windowTitle());
    // Only a database this run created is dropped; one that existed before is left as it was.
    if (createdHere_) demo::DropDatabase(FXUtilizador->text(), FXPassword->text());
    createdHere_ = false;
}

// "Anterior" acts only on page 2: it returns to page 1, where Back has nowhere to go and is
// disabled.
void frmInstallDemo::Command3_Click() {
    if (currentStep() == 2) {
        showStep(1);
        previousButton()->setEnabled(false);
    }
}

// Writes the connection to the program key and the upgrade values to its Upgrade subkey. The store
// receives the password encrypted with EncriptSerial, while the session copy keeps it as typed.
// The data source is stored as "(Local)" and the templates value is emptied.
void frmInstallDemo::Command2_Click() {
    session::SessionValues& s = session::Session();
    const QString K = session::ProgramKey();  // an empty branch becomes "Contabilidade"
    const QString U = K + QStringLiteral("\\Upgrade");
    sm::DefinirValorString(K, QStringLiteral("dtDataSource"), QStringLiteral("(Local)"));
    sm::DefinirValorString(K, QStringLiteral("dtInitialCatalog"), demo::Catalog());
    sm::DefinirValorString(K, QStringLiteral("dtSecurityInfo"), QStringLiteral("False"));
    sm::DefinirValorString(K, QStringLiteral("dtUser"), FXUtilizador->text());
    sm::DefinirValorString(K, QStringLiteral("dtPassword"),
                           sm::EncriptSerial(FXPassword->text(), sm::Scrambler::MainProgram));
    sm::DefinirValorString(K, QStringLiteral("Templates"), QString());
    sm::DefinirValorString(U, QStringLiteral("Username"), QStringLiteral("demonstracao"));
    sm::DefinirValorString(U, QStringLiteral("Password"),
                           sm::EncriptSerial(demo::UpgradePassword(), sm::Scrambler::MainProgram));
    s.dtDataSource = QStringLiteral("(Local)");
    s.dtInitialCatalog = demo::Catalog();
    s.dtSecurityInfo = QStringLiteral("False");
    s.dtUser = FXUtilizador->text();
    s.dtPassword = FXPassword->text();
    // Called after the session fields are filled, before the login window opens.
    session::SetTrueLoginValues();
    hooks::ShowLoginWindow();
    // With InstallingDB false, closeEvent accepts the close and schedules the deletion.
    close();
}

// Outside a build, the close is accepted and the wizard deleted. During a build the user is asked:
// No keeps the window open, and Yes clears InstallingDB, drops what this run created and ends the
// program.
void frmInstallDemo::closeEvent(QCloseEvent* event) {
    if (!InstallingDB) {
        event->accept();
        deleteLater();
        return;
    }
    const int a = ui::MessageBox(
        QStringLiteral("Neste momento está em curso a construção da base de dados de demonstração.") +
            Crlf2 + QStringLiteral("Deseja abortar a instalação?"),
        ui::YesNo | ui::Question, windowTitle());
    if (a != ui::Yes) {
        event->ignore();
        return;
    }
    InstallingDB = false;
    QCoreApplication::processEvents();
    event->accept();  // hidden; the build below us ends at its next line
    // The program ends at once: drop what this build created before it goes.
    if (createdHere_) demo::DropDatabase(FXUtilizador->text(), FXPassword->text());
    createdHere_ = false;
    demo::EndProgram();
}

namespace hooks {
// The wizard has no parent, so it appears as a window of its own; raise brings an existing one to
// the front.
void ShowInstallDemoWizard() {
    if (!g_wizard) g_wizard = new frmInstallDemo;
    g_wizard->show();
    g_wizard->raise();
}
}  // namespace hooks
