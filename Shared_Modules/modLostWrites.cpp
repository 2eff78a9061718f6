#include "Shared_Modules/modLostWrites.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"
#include "platform/ui/Boxes.h"

namespace sm {

WriteTexts WriteTextsOf(const QString& subject, bool feminine, const QString& lookFor, const QString& title) {
    const QString done = feminine ? QStringLiteral("gravada") : QStringLiteral("gravado");
    const QString Subject = subject.left(1).toUpper() + subject.mid(1);
    WriteTexts t;
    t.notWritten = Subject + QStringLiteral(" não foi ") + done +
                   QStringLiteral(": a ligação à base de dados perdeu-se. Pode fazê-lo de novo.");
    t.written = Subject + QStringLiteral(" foi ") + done +
                QStringLiteral(", embora a ligação à base de dados se tenha perdido enquanto era ") + done +
                QStringLiteral(".");
    t.unknown = QStringLiteral("Não se sabe se ") + subject + QStringLiteral(" foi ") + done +
                QStringLiteral(": a ligação à base de dados perdeu-se enquanto era ") + done +
                QStringLiteral(". Antes de o fazer de novo, procure ") + lookFor + QStringLiteral(".");
    t.title = title;
    return t;
}

std::optional<WriteFate> TellLostWrite(ado::Connection& cn, const std::exception& e, const ErrorContext& ctx,
                                       const QString& procedure, const WriteTexts& texts) {
    const auto* lost = dynamic_cast<const ado::LinkLost*>(&e);
    if (!lost) return std::nullopt;
    WriteFate fate = WriteFate::NotWritten;
    if (lost->outcome() == ado::WriteOutcome::Unknown) {
        const std::optional<bool> committed = cn.transactionCommitted(lost->transactionId());
        fate = !committed ? WriteFate::Unknown : *committed ? WriteFate::Written : WriteFate::NotWritten;
    }
    ErrorContext reporting = ctx;
    reporting.reportClosedConnection = true;
    const QString found = fate == WriteFate::Written      ? QStringLiteral(" (gravado)")
                          : fate == WriteFate::NotWritten ? QStringLiteral(" (não gravado)")
                                                          : QStringLiteral(" (não se sabe se foi gravado)");
    ReportError(reporting, procedure, lost->number(), lost->description() + found);
    switch (fate) {
    case WriteFate::Written:
        ui::MessageBox(texts.written, ui::OKOnly | ui::Information, texts.title);
        break;
    case WriteFate::NotWritten:
        ui::MessageBox(WhenAgain(texts.notWritten, lost->heldOffSeconds()), ui::OKOnly | ui::Critical, texts.title);
        break;
    case WriteFate::Unknown:
        ui::MessageBox(texts.unknown, ui::OKOnly | ui::Critical, texts.title);
        break;
    }
    return fate;
}

std::optional<qint64> ReadBackKey(ado::Connection& cn, const QString& select, const QVariant& key) {
    try {
        ado::Recordset rs = cn.openRecordset(select, {key});
        return rs.eof() ? 0 : rs.value(0).toLongLong();
    } catch (const err::Error& e) {
        // The read of a lost link fails quietly, as every read does.
        if (e.number() != err::ConnectionClosed) throw;
        return std::nullopt;
    }
}

ReadTexts ReadTextsOf(const QString& subject, bool feminine, const QString& document, const QString& title) {
    const QString Subject = subject.left(1).toUpper() + subject.mid(1);
    ReadTexts t;
    t.notRead = Subject + QStringLiteral(" não foi ") + (feminine ? QStringLiteral("lida") : QStringLiteral("lido")) +
                QStringLiteral(": a ligação à base de dados perdeu-se. Nada foi alterado.");
    if (!document.isEmpty())
        t.notRead += QStringLiteral(" O ficheiro ") + document +
                     QStringLiteral(" não foi feito: o que estiver na pasta é de um pedido anterior.");
    t.notRead += feminine ? QStringLiteral(" Pode pedi-la de novo.") : QStringLiteral(" Pode pedi-lo de novo.");
    t.title = title;
    return t;
}

QString WhenAgain(const QString& text, int heldOffSeconds) {
    if (heldOffSeconds <= 0) return text;
    const QString when = heldOffSeconds == 1 ? QStringLiteral(" daqui a 1 segundo.")
                                             : QStringLiteral(" daqui a %1 segundos.").arg(heldOffSeconds);
    const QString again = QStringLiteral(" de novo.");
    if (text.endsWith(again)) return text.left(text.size() - 1) + when;
    return text + QStringLiteral(" Pode fazê-lo de novo") + when;
}

bool TellLostRead(const std::exception& e, const ErrorContext& ctx, const QString& procedure, const ReadTexts& texts) {
    const auto* lost = dynamic_cast<const ado::LinkLost*>(&e);
    if (!lost) return false;
    // The read's own words in the log, whatever the engine said of the statement: a read
    // writes nothing, so it is never logged as a write not written.
    ErrorContext reporting = ctx;
    reporting.reportClosedConnection = true;
    const QString cause = lost->heldOffSeconds() > 0
                              ? QStringLiteral("o servidor da base de dados não respondeu há instantes; volta a ser "
                                               "tentado daqui a %1 segundos")
                                    .arg(lost->heldOffSeconds())
                              : QStringLiteral("a ligação à base de dados perdeu-se");
    const QString first = texts.notRead.section(QLatin1Char(':'), 0, 0);
    ReportError(reporting, procedure, lost->number(), first + QStringLiteral(": ") + cause + QStringLiteral("."));
    ui::MessageBox(WhenAgain(texts.notRead, lost->heldOffSeconds()), ui::OKOnly | ui::Critical, texts.title);
    return true;
}

}  // namespace sm
