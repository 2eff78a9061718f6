#include "Shared_Modules/modLostWrites.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Errors.h"
#include "platform/ado/LostLinkLatch.h"
#include "platform/ui/Boxes.h"

namespace sm {

namespace {

const QString& lostWords() {
    static const QString words = QStringLiteral("a ligação à base de dados perdeu-se");
    return words;
}

// The refusal of a reopen in place of the lost link's words of a box.
QString withRefusal(const QString& text, const ado::LinkLost& lost) {
    if (!lost.refused()) return text;
    QString refusal = lost.refusal().trimmed();
    while (refusal.endsWith(QLatin1Char('.'))) refusal.chop(1);
    if (text.contains(lostWords())) return QString(text).replace(lostWords(), refusal);
    return text + QLatin1Char(' ') + refusal.left(1).toUpper() + refusal.mid(1) + QLatin1Char('.');
}

// Why the work was not done, for the log: the refusal, the hold-off, or the lost link.
QString causeOf(const ado::LinkLost& lost) {
    if (lost.refused()) {
        QString refusal = lost.refusal().trimmed();
        while (refusal.endsWith(QLatin1Char('.'))) refusal.chop(1);
        return refusal;
    }
    if (lost.heldOffSeconds() > 0)
        return QStringLiteral("o servidor da base de dados não respondeu há instantes; volta a ser tentado daqui a ") +
               err::seconds(lost.heldOffSeconds());
    return lostWords();
}

// The log's words of a write lost with its link, whatever the statement it met was: a
// write is never logged as a read not done, nor as a request never sent to a server the
// user has just waited on.
QString writeDescription(const ado::LinkLost& lost) {
    if (lost.outcome() == ado::WriteOutcome::Unknown) return lost.description();
    if (lost.refused() || lost.heldOffSeconds() > 0) {
        const QString cause = causeOf(lost);
        return cause.left(1).toUpper() + cause.mid(1) + QStringLiteral(". Nada foi gravado.");
    }
    return ado::notWrittenError().description();
}

}  // namespace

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
    const ado::ActionHandler handler;
    WriteFate fate = WriteFate::NotWritten;
    if (lost->outcome() == ado::WriteOutcome::Unknown) {
        const std::optional<bool> committed = cn.transactionCommitted(lost->transactionId());
        fate = !committed ? WriteFate::Unknown : *committed ? WriteFate::Written : WriteFate::NotWritten;
    }
    // Nothing written, after a lost link already told in this action (a focus-out's read
    // run while the save waited on pending events): the window stays as it is, with what
    // was not saved, and the user has had the one box.
    if (fate == WriteFate::NotWritten && ado::lostLinkTold()) return fate;
    ErrorContext reporting = ctx;
    reporting.reportClosedConnection = true;
    const QString found = fate == WriteFate::Written      ? QStringLiteral(" (gravado)")
                          : fate == WriteFate::NotWritten ? QStringLiteral(" (não gravado)")
                                                          : QStringLiteral(" (não se sabe se foi gravado)");
    ReportError(reporting, procedure, lost->number(), writeDescription(*lost) + found);
    // The window goes on to show what is stored: its reads may still open the link.
    ado::markLostLinkTold(false);
    switch (fate) {
    case WriteFate::Written:
        ui::MessageBox(texts.written, ui::OKOnly | ui::Information, texts.title);
        break;
    case WriteFate::NotWritten:
        ui::MessageBox(WhenAgain(withRefusal(texts.notWritten, *lost), lost->heldOffSeconds()),
                       ui::OKOnly | ui::Critical, texts.title);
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
    const QString when = QStringLiteral(" daqui a ") + err::seconds(heldOffSeconds) + QLatin1Char('.');
    const QString again = QStringLiteral(" de novo.");
    if (text.endsWith(again)) return text.left(text.size() - 1) + when;
    return text + QStringLiteral(" Pode fazê-lo de novo") + when;
}

bool TellLostRead(const std::exception& e, const ErrorContext& ctx, const QString& procedure, const ReadTexts& texts) {
    const auto* lost = dynamic_cast<const ado::LinkLost*>(&e);
    if (!lost) return false;
    const ado::ActionHandler handler;
    // A timer's read stays quiet, and a lost link already told in this action is not
    // told again (from now on no link is opened again in it).
    if (ado::inBackground()) return true;
    if (ado::lostLinkTold()) {
        ado::markLostLinkTold();
        return true;
    }
    // The read's own words in the log, whatever the engine said of the statement: a read
    // writes nothing, so it is never logged as a write not written.
    ErrorContext reporting = ctx;
    reporting.reportClosedConnection = true;
    const QString first = texts.notRead.section(QLatin1Char(':'), 0, 0);
    ReportError(reporting, procedure, lost->number(), first + QStringLiteral(": ") + causeOf(*lost) + QStringLiteral("."));
    ado::markLostLinkTold();
    ui::MessageBox(WhenAgain(withRefusal(texts.notRead, *lost), lost->heldOffSeconds()), ui::OKOnly | ui::Critical,
                   texts.title);
    return true;
}

void TellLostLink(const ado::LinkLost& lost, const ErrorContext& ctx, const QString& procedure) {
    // Also where no guard runs (the errors no handler took): the box belongs to this action.
    const ado::ActionHandler handler;
    if (ado::inBackground()) return;
    if (ado::lostLinkTold()) {
        ado::markLostLinkTold();
        return;
    }
    if (lost.isRead()) {
        const ReadTexts texts =
            ctx.lostRead.notRead.isEmpty()
                ? ReadTexts{QStringLiteral("A leitura não foi feita: a ligação à base de dados perdeu-se. Nada foi "
                                           "alterado. Pode pedi-la de novo."),
                            ctx.lostRead.title}
                : ctx.lostRead;
        TellLostRead(lost, ctx, procedure, texts);
        return;
    }
    // A write the window did not tell itself: the guard has no connection to ask what
    // became of one whose outcome is unknown, so it says so.
    const WriteTexts texts = WriteTextsOf(QStringLiteral("o trabalho pedido"), false,
                                          QStringLiteral("na janela o que pediu"), ctx.lostRead.title);
    const bool unknown = lost.outcome() == ado::WriteOutcome::Unknown;
    ErrorContext reporting = ctx;
    reporting.reportClosedConnection = true;
    ReportError(reporting, procedure, lost.number(),
                writeDescription(lost) + (unknown ? QStringLiteral(" (não se sabe se foi gravado)")
                                                  : QStringLiteral(" (não gravado)")));
    ado::markLostLinkTold();
    ui::MessageBox(unknown ? texts.unknown : WhenAgain(withRefusal(texts.notWritten, lost), lost.heldOffSeconds()),
                   ui::OKOnly | ui::Critical, texts.title);
}

}  // namespace sm
