/*
 * Supplies the texts of "Abertura do Exercício" to the shared YearEndWindow, which runs the
 * checks, the question and the progress, and on each confirmed run calls this class's run, which
 * hands the request to OpenYear on the session's connection; hooks::ShowAbertura makes a fresh
 * window for every request.
 */
#include "main/yearend/frmAbertura.h"

#include "main/MainHooks.h"
#include "main/session/SessionValues.h"

namespace yearend {

// The values follow the field order of Texts; a year offset of 0 proposes the server's own year
// (server year 2024 proposes 2024), and "%1" in the last three texts takes the year of the run.
frmAbertura::frmAbertura(QWidget* owner)
    : YearEndWindow({"frmAbertura", QStringLiteral("Abertura do Exercício"), QStringLiteral("Abertura do Exercício"),
                     QStringLiteral("Ano de Abertura:"), QStringLiteral("Abertura"), 0,
                     QStringLiteral("Tem de indicar o ano de abertura."),
                     QStringLiteral("Tem de indicar um ano de abertura válido."),
                     QStringLiteral("Tem de indicar o diário de abertura."),
                     QStringLiteral("tem a certeza que deseja continuar com a abertura?"),
                     QStringLiteral("Abertura de contas concluído com sucesso!"),
                     QStringLiteral("A abertura de %1 não foi feita: nada foi gravado."),
                     QStringLiteral("A abertura de %1 foi gravada, embora a ligação à base de dados se tenha "
                                    "perdido enquanto era gravada."),
                     QStringLiteral("Não se sabe se a abertura de %1 foi gravada: a ligação à base de dados "
                                    "perdeu-se enquanto era gravada. Antes de a fazer de novo, procure no diário "
                                    "o lançamento da abertura.")},
                    owner) {}

// Called by the base once per confirmed run; the result goes back unchanged for the base to report
// with notDone, written or unknownOutcome.
YearEndResult frmAbertura::run(const YearEndRequest& request) {
    return OpenYear(session::Session().SqlServer, request);
}

}  // namespace yearend

namespace hooks {

// A new window at every request.
void ShowAbertura(QWidget* owner) { yearend::ShowYearEndWindow(new yearend::frmAbertura(owner), owner); }

}  // namespace hooks
