// The procedure library: every function of the program, run by name.
#include <QStringList>

#include "main/desk/Menu.h"
#include "main/desk/OutsideComponents.h"
#include "main/desk/modCheckPermissions.h"
#include "main/session/SessionValues.h"
#include "Shared_Modules/modLostWrites.h"
#include "platform/ado/Errors.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Timer.h"

namespace desk {
namespace {

// The object has disconnected from its clients.
constexpr long RpcDisconnected = static_cast<long>(static_cast<int>(0x80010108u));

// The enumerators are slot numbers in the session's SearchObjects, passed to listCall to pick the
// search object; both issue searches share slot Com01 (0).
enum Search { Com01 = 0, Vuvudedez = 1, Vazideviriv = 2, VazideviribDetails = 3 };

// Returns the session's object for a module, or throws cannotCreateObject, so no branch of
// Procedure_Library ever calls through a null module.
QObject* module(session::Module m) {
    QObject* o = session::ModuleObject(m);
    if (!o) throw err::cannotCreateObject();
    return o;
}

// Same rule for a search slot: an empty slot throws objectNotSet instead of returning null.
QObject* searchObject(int index) {
    QObject* o = session::Session().SearchObjects[index].get();
    if (!o) throw err::objectNotSet();
    return o;
}

// The search component's list window for a search code.
void listCall(int index, const QString& code, const QString& progId,
              const QVariant& where = com::missing(), const QVariant& flag6 = com::missing(),
              const QVariant& flag7 = com::missing()) {
    // Positional argument list of eleven values for "Pesquisar": code, true, progId, a missing
    // value, the where clause, two flags, a null object and three zeros; a where or flag left out
    // by the caller goes as com::missing().
    QVariantList args{code, true, progId, com::missing(), where, flag6, flag7,
                      QVariant::fromValue<QObject*>(nullptr), 0, 0, 0};
    com::call(searchObject(index), QStringLiteral("Pesquisar"), args);
}

// A module or search object that has disconnected is dropped, so the next attempt
// creates it anew.
void forgetDisconnected(const QString& procedure) {
    auto& s = session::Session();
    static const QStringList searchProcedures{
        QStringLiteral("Vuvudedez"), QStringLiteral("Revuzavovev Details"), QStringLiteral("Revuzavovev"),
        QStringLiteral("PesquisarAssPendentes"), QStringLiteral("PesquisarRecadosMensagens")};
    // Search slots are never reset, so a retry of a search procedure calls the same object again.
    if (searchProcedures.contains(procedure)) return;  // search objects are made at login only
    if (procedure == QLatin1String("Varnel")) s.ModuleObjects[int(session::Module::Varnel)].reset();
    if (procedure == QLatin1String("Balanco")) s.ModuleObjects[int(session::Module::Balanco)].reset();
    if (procedure == QLatin1String("lumet")) s.ModuleObjects[int(session::Module::Lumet)].reset();
    // Compared with QStringLiteral, as in Procedure_Library, because the name holds a non-ASCII
    // letter that QLatin1String would read byte by byte.
    if (procedure == QStringLiteral("LançamentoNovo"))
        s.ModuleObjects[int(session::Module::Vazideviriv)].reset();
    // Every name starting with "Show" drops the Mapas module, matching the four Show branches that
    // call it.
    if (procedure.startsWith(QLatin1String("Show")))
        s.ModuleObjects[int(session::Module::Mapas)].reset();
}

}  // namespace

// Runs the named procedure; a disconnected object can be retried only when the user answers Yes,
// and only until three attempts have been counted.
void Menu::Procedure_Library(QString& Procedure) {
    auto& s = session::Session();
    int attempts = 0;
    for (;;) {
        // Trace: the first run fails disconnected, Yes, attempts becomes 1; the second run fails,
        // attempts 2; the third run fails, attempts 3; here the critical message ends it, so the
        // procedure runs at most three times.
        if (attempts >= 3) {
            ui::MessageBox(QStringLiteral("Não é possível ler um ou mais módulos necessários a esta aplicação!"),
                           ui::OKOnly | ui::Critical, QStringLiteral("Sistema"));
            return;
        }
        try {
            // A reference to the caller's string, so forgetDisconnected and the catch blocks test
            // the same name the branches saw.
            const QString& p = Procedure;
            QString caption;
            // Stays true only for branches that open a window to bring forward; the others clear
            // it.
            bool activate = true;
            if (p == QLatin1String("PesquisarOutrosContactos")) {
                // Only the timer's interval is set; WindowToActivate keeps whatever caption it
                // already held.
                Timer1->setInterval(1);
                activate = false;
            } else if (p == QLatin1String("Varnel")) {
                com::call(module(session::Module::Varnel), QStringLiteral("Show"));
                caption = QStringLiteral("Plano de Contas (Estrutura Contabilística)");
            } else if (p == QLatin1String("Balanco")) {
                com::call(module(session::Module::Balanco), QStringLiteral("Show"));
                caption = QStringLiteral("Balanço (Estrutura Contabilística)");
            } else if (p == QLatin1String("Vuvudedez")) {
                listCall(Vuvudedez, QStringLiteral("ZUR_VUVUDEDEZ"), QStringLiteral("ZUR_VuvUdedez.General"));
                caption = QStringLiteral("Pesquisa de Vuvudedez");
            } else if (p == QLatin1String("Revuzavovev Details")) {
                listCall(VazideviribDetails, QStringLiteral("ZUR_VAZIDEVIRIV_DETAILS"),
                         QStringLiteral("ZUR_Vazideviriv.GeneralDetails"));
                caption = QStringLiteral("Pesquisa de Revuzavovev");
            } else if (p == QLatin1String("Revuzavovev")) {
                listCall(Vazideviriv, QStringLiteral("ZUR_VAZIDEVIRIV"), QStringLiteral("ZUR_Vazideviriv.General"));
                caption = QStringLiteral("Pesquisa de Documentos");
            } else if (p == QStringLiteral("LançamentoNovo")) {
                com::call(module(session::Module::Vazideviriv), QStringLiteral("NovoRegisto"),
                          QVariantList{QStringLiteral(" "), com::missing(), 0,
                                       QVariant::fromValue<QObject*>(nullptr)});
                caption = QStringLiteral("Lançamento no Diário");
            } else if (p == QLatin1String("lumet")) {
                com::call(module(session::Module::Lumet), QStringLiteral("Show"));
                caption = QStringLiteral("Demonstração de Resultados (Estrutura Contabilística)");
            } else if (p == QLatin1String("ShowBalancete") || p == QLatin1String("ShowBalanco") ||
                       p == QLatin1String("ShowLumet") || p == QLatin1String("ShowDiario")) {
                // The procedure name itself is the method called on Mapas, so each of the four
                // names must also be a method of that module.
                com::call(module(session::Module::Mapas), p);
                // Example: "ShowDiario" fails the first three tests and falls through to "Diário".
                caption = p == QLatin1String("ShowBalancete") ? QStringLiteral("Balancete")
                          : p == QLatin1String("ShowBalanco") ? QStringLiteral("Balanço")
                          : p == QLatin1String("ShowLumet")   ? QStringLiteral("Demonstração de Resultados")
                                                              : QStringLiteral("Diário");
            } else if (p == QLatin1String("Sair")) {
                // Cleared before Command9_Click so no caption is left pending for the timer.
                s.WindowToActivate.clear();
                Command9_Click();
                activate = false;
            } else if (p == QLatin1String("Teste")) {
                ui::MessageBox(QStringLiteral("Módulo ou função não disponível. Contacte o Administrador de Sistema."),
                               ui::OKOnly | ui::Information, QStringLiteral("Brevo Software"));
                activate = false;
            } else if (p == QLatin1String("PesquisarAssPendentes")) {
                // Pending issues: state at most 1 and a notice time not in the future, ANDed with
                // the user's permission filter, flags true, true; the messages search below passes
                // only the permission filter with flags false, false, under the same caption.
                listCall(Com01, QStringLiteral("COM01"), PelvinProgId(),
                         QStringLiteral("estado_id <=1 AND datahora <= GETDATE() AND ") + PermissionFilter(),
                         true, true);
                caption = QStringLiteral("Assuntos Pendentes");
            } else if (p == QLatin1String("PesquisarRecadosMensagens")) {
                listCall(Com01, QStringLiteral("COM01"), PelvinProgId(), PermissionFilter(), false, false);
                caption = QStringLiteral("Assuntos Pendentes");
            } else {
                // An unknown name does nothing, but still reaches the lower() below.
                activate = false;
            }
            if (activate) {
                // The caption is left in the session for the timer, which is set to fire after 1
                // ms.
                s.WindowToActivate = caption;
                Timer1->setInterval(1);
            }
            // Unless unloaded_ is set, the Menu sends itself to the back so the window just opened
            // stays above it.
            if (!unloaded_) lower();
            return;
        } catch (const ado::LinkLost& e) {
            // The lists of issues read the user's permissions first: permissions that were
            // not read are told, never shown as an empty list. Any other function's lost
            // link ends the user's action at its outermost guard.
            if (Procedure != QLatin1String("PesquisarAssPendentes") &&
                Procedure != QLatin1String("PesquisarRecadosMensagens"))
                throw;
            // The lost read is told with the issue list's texts, and the loop ends without a
            // retry.
            sm::TellLostRead(e, Errors(), QStringLiteral("Procedure_Library"),
                             sm::ReadTextsOf(QStringLiteral("a lista de assuntos"), true, QString(),
                                             QStringLiteral("Assuntos Pendentes")));
            return;
        } catch (const err::Error& e) {
            // Any error other than a disconnected object is reported once, with no retry.
            if (e.number() != RpcDisconnected) {
                sm::ReportError(Errors(), QStringLiteral("Procedure_Library"), e);
                return;
            }
            const int answer = ui::MessageBox(
                QStringLiteral("Ocorreu um erro enquanto o programa executava uma função modular. "
                               "Deseja tentar carregar o módulo de novo?"),
                ui::YesNo | ui::Exclamation, QStringLiteral("Sistema"));
            // No ends the procedure; the attempt count matters only across Yes answers.
            if (answer != ui::Yes) return;
            ++attempts;
            // Dropping the module before looping lets module() create a new object on the next
            // pass.
            forgetDisconnected(Procedure);
        } catch (const std::exception& e) {
            // Any other exception is split into two parts for the report; no retry.
            const auto d = sm::Describe(e);
            sm::ReportError(Errors(), QStringLiteral("Procedure_Library"), d.first, d.second);
            return;
        }
    }
}

}  // namespace desk
