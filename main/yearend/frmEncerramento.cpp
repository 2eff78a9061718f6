/*
 * Supplies the texts of "Encerramento do Exercício" to the shared YearEndWindow, which does the
 * checks, the question and the progress and calls this class's run once per confirmed run; run
 * hands the request to CloseYear on the session's connection, and hooks::ShowEncerramento opens a
 * new window for each request.
 */
#include "main/yearend/frmEncerramento.h"

#include "main/MainHooks.h"
#include "main/session/SessionValues.h"

namespace yearend {

// A year offset of -1 proposes the year before the server's (server year 2024 proposes 2023), and
// the journal offered is the one described 'Encerramento'; "%1" in the last three texts takes the
// year, and the text for a run ended by an error adds that the year stays open.
frmEncerramento::frmEncerramento(QWidget* owner)
    : YearEndWindow({"frmEncerramento", QStringLiteral("Encerramento do Exercício"),
                     QStringLiteral("Apuramento de Resultados"), QStringLiteral("Ano de processamento:"),
                     QStringLiteral("Encerramento"), -1, QStringLiteral("Tem de indicar o ano de encerramento."),
                     QStringLiteral("Tem de indicar um ano de encerramento válido."),
                     QStringLiteral("Tem de indicar o diário de encerramento."),
                     QStringLiteral("tem a certeza que deseja continuar com o encerramento?"),
                     QStringLiteral("Apuramento de contas concluído com sucesso!"),
                     QStringLiteral("O encerramento de %1 não foi feito: nada foi gravado e o exercício "
                                    "continua aberto."),
                     QStringLiteral("O encerramento de %1 foi gravado, embora a ligação à base de dados se tenha "
                                    "perdido enquanto era gravado."),
                     QStringLiteral("Não se sabe se o encerramento de %1 foi gravado: a ligação à base de "
                                    "dados perdeu-se enquanto era gravado. Antes de o fazer de novo, procure no "
                                    "diário o lançamento do encerramento.")},
                    owner) {}

// The base calls this only after its checks pass and the user confirms; whatever CloseYear returns
// is passed back unchanged, and the base picks the message from it.
YearEndResult frmEncerramento::run(const YearEndRequest& request) {
    return CloseYear(session::Session().SqlServer, request);
}

}  // namespace yearend

namespace hooks {

// A new window at every request.
void ShowEncerramento(QWidget* owner) { yearend::ShowYearEndWindow(new yearend::frmEncerramento(owner), owner); }

}  // namespace hooks
