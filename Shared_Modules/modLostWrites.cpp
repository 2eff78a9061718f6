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
        ui::MessageBox(texts.notWritten, ui::OKOnly | ui::Critical, texts.title);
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

}  // namespace sm
