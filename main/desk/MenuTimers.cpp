// The menu form's timers: window activation, the notices of pending issues and new
// communications, and the new-version check; and the notices' click-back.
#include <QApplication>
#include <QWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modRegistry.h"
#include "main/desk/Menu.h"
#include "main/desk/OutsideComponents.h"
#include "main/session/General.h"
#include "main/session/modGeneral.h"
#include "main/desk/modCheckPermissions.h"
#include "main/session/SessionValues.h"
#include "platform/ado/Errors.h"
#include "platform/error/Error.h"
#include "platform/ui/Timer.h"

namespace desk {
namespace {

// Brings the visible top-level window with that title to the front; false when none.
bool activateByTitle(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title) {
            w->raise();
            w->activateWindow();
            return true;
        }
    }
    return false;
}

// A stored setting as a whole number; nothing or no number gives `fallback`.
std::optional<long long> settingNumber(const QVariant& v) {
    if (!v.isValid() || v.isNull() || !util::IsNumeric(v)) return std::nullopt;
    bool ok = false;
    const double d = util::ValueText(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) return std::nullopt;
    return static_cast<long long>(qRound64(d));
}

// A timer's read of the database, which no user asked for: only on a link that is alive
// now, never waiting for a server that did not answer, and a link lost meanwhile passes
// quietly. A lost link is opened again by the look (within 2 s) only once any connection
// of the program has opened a link to that server since the loss, so the notices come
// back with the server whatever window brought it back.
template <class F>
void backgroundRead(F&& read) {
    ado::Connection& cn = session::Session().SqlServer;
    const ado::Connection::Background quiet(cn);
    if (!cn.linkReady()) return;
    try {
        read();
    } catch (const ado::LinkLost&) {
    }
}

}  // namespace

QString Menu::notificationsKey() { return session::ProgramKey() + QStringLiteral("\\Notifications"); }

int Menu::readInterval(const QString& valueName) {
    const auto n = settingNumber(sm::ObterValorString(notificationsKey(), valueName, QVariant(), false));
    if (!n || *n > INT_MAX || *n < INT_MIN) return 0;
    return static_cast<int>(*n);
}

void Menu::showNotice(const QString& title, const QString& text, const QString& code, bool flag) {
    com::Object notice = com::createObject(NotifyProgId());
    notice_ = notice;  // each notice its own pop-up; the previous one is let go
    com::call(notice.get(), QStringLiteral("Notificar"),
              QVariantList{0, title, text, QVariant::fromValue<QObject*>(this), code, flag});
}

void Menu::Timer1_Timer() {
    try {
        Timer1->setInterval(0);
    } catch (const std::exception& e) {
        const auto d = sm::Describe(e);
        sm::ReportError(Errors(), QStringLiteral("Timer1_Timer"), d.first, d.second);
        return;
    }
    auto& s = session::Session();
    if (!s.WindowToActivate.isEmpty()) activateByTitle(s.WindowToActivate);
    s.WindowToActivate.clear();
}

void Menu::Timer2_Timer() {
    sm::guarded(Errors(), QStringLiteral("Timer2_Timer"), [&] { Timer2->setInterval(0); });
}

void Menu::Timer3_Timer() {
    if (countInterval_ == 0) {
        sm::guarded(Errors(), QStringLiteral("Timer3_Timer"), [&] {
            countInterval_ = readInterval(QStringLiteral("CountPendentesSeconds"));
            countTicks_ = countInterval_;
            if (countInterval_ == 0) Timer3->setInterval(0);
        });
        return;
    }
    if (countTicks_ == countInterval_) {
        // Counted again after the interval whether or not this count succeeds.
        countTicks_ = 0;
        sm::guarded(Errors(), QStringLiteral("Timer3_Timer"), [&] { backgroundRead([&] {
            ado::Recordset rs = session::Session().SqlServer.openRecordset(
                QStringLiteral("SELECT count(*) as no FROM tbContactos_Comunicacoes WHERE estado_id <= 1 "
                               "AND datahora <= GETDATE() AND ") + PermissionFilter());
            const qlonglong no = rs.eof() ? 0 : rs.value(QStringLiteral("no")).toLongLong();
            rs.close();
            if (no > 0)
                showNotice(QStringLiteral("Assuntos Pendentes"),
                           QStringLiteral("Tem ") + QString::number(no) +
                               QStringLiteral(" assuntos pendentes. Clique aqui para ver todos os seus assuntos pendentes."),
                           QStringLiteral("AssuntosPendentes"), false);
        }); });
    }
    ++countTicks_;
}

void Menu::Timer4_Timer() {
    if (pollInterval_ == 0) {
        sm::guarded(Errors(), QStringLiteral("Timer4_Timer"), [&] {
            pollInterval_ = readInterval(QStringLiteral("LastKnownCom_ID_Interval"));
            pollTicks_ = pollInterval_;
            if (pollInterval_ == 0) Timer4->setInterval(0);
        });
        return;
    }
    if (pollTicks_ == pollInterval_) {
        // Every step on its own: a failed step is passed over and the poll goes on.
        std::optional<long long> last;
        try {
            last = settingNumber(sm::ObterValorString(notificationsKey(), QStringLiteral("LastKnownCom_ID"),
                                                      QVariant(), false));
        } catch (...) {
        }
        if (!last) return;  // waits, at every tick, until an id is stored
        ado::Recordset rs;
        try {
            backgroundRead([&] {
            rs = session::Session().SqlServer.openRecordset(
                QStringLiteral("SELECT * FROM tbContactos_Comunicacoes WHERE comunicacao_id > ") +
                sm::SqlField(QString::number(*last), sm::SqlNumber) +
                QStringLiteral(" AND estado_id <= 1 AND datahora <= GETDATE() AND ") + PermissionFilter() +
                QStringLiteral(" ORDER BY comunicacao_id"));
            });
        } catch (...) {
        }
        for (int n = 0; n < 4 && rs.isOpen() && !rs.eof(); ++n, rs.moveNext()) {
            const QVariant id = rs.value(QStringLiteral("comunicacao_id"));
            const QVariant subject = rs.value(QStringLiteral("assunto"));
            try {
                if (!id.isNull() && !subject.isNull())
                    showNotice(QStringLiteral("Novo Pendente:"), SubjectPreview(subject.toString()),
                               QStringLiteral("AbrirPendente#") + id.toString(), false);
            } catch (...) {
            }
            try {
                if (!id.isNull())
                    sm::DefinirValorString(notificationsKey(), QStringLiteral("LastKnownCom_ID"), id.toString(),
                                           false);
            } catch (...) {
            }
        }
        pollTicks_ = 0;
    }
    ++pollTicks_;
}

void Menu::Timer5_Timer() {
    sm::guarded(Errors(), QStringLiteral("Timer5_Timer"), [&] { backgroundRead([&] {
        const QDateTime first = session::GetServerDate();
        const QDateTime second = session::GetServerDate();
        const auto minute = [](const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:")); };
        ado::Recordset rs = session::Session().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM tbContactos_Comunicacoes WHERE datahora >= ") +
            sm::SqlField(minute(first) + QStringLiteral("00"), sm::SqlDate) +
            QStringLiteral(" AND datahora <= ") + sm::SqlField(minute(second) + QStringLiteral("59"), sm::SqlDate) +
            QStringLiteral(" AND estado_id <= 1 AND datahora <= GETDATE() AND ") + PermissionFilter() +
            QStringLiteral(" ORDER BY comunicacao_id"));
        for (int n = 0; n < 4 && !rs.eof(); ++n, rs.moveNext()) {
            const QVariant id = rs.value(QStringLiteral("comunicacao_id"));
            const QVariant subject = rs.value(QStringLiteral("assunto"));
            if (!id.isNull() && !subject.isNull())
                showNotice(QStringLiteral("Notificação ..."), SubjectPreview(subject.toString()),
                           QStringLiteral("AbrirPendente#") + id.toString(), true);
            if (id.isNull()) continue;
            // Never back: a lower id would have the new-communications poll announce
            // again everything above it.
            const auto stored = settingNumber(sm::ObterValorString(
                notificationsKey(), QStringLiteral("LastKnownCom_ID"), QVariant(), false));
            if (!stored || id.toLongLong() > *stored)
                sm::DefinirValorString(notificationsKey(), QStringLiteral("LastKnownCom_ID"), id.toString(), false);
        }
    }); });
}

void Menu::Timer6_Timer() {
    sm::guarded(Errors(), QStringLiteral("Timer6_Timer"), [&] {
        auto& s = session::Session();
        if (s.NewVersionAnswered) {
            Timer6->setInterval(0);
            return;
        }
        Timer6->setInterval(60000);
        if (++versionTicks_ < 5) return;
        // Counting starts again before the check, so a failed check is retried five
        // ticks later instead of never.
        versionTicks_ = 0;
        session::AskForNewVersion(checker_);
    });
}

void Menu::RetornoBrevoNotify(const QVariant& Retorno, const QString& ProcedureCode) {
    Q_UNUSED(Retorno);
    if (ProcedureCode == QLatin1String("AssuntosPendentes")) {
        QString procedure = QStringLiteral("PesquisarAssPendentes");
        Procedure_Library(procedure);
    } else if (ProcedureCode == QLatin1String("TransferRecebidas")) {
        QString procedure = QStringLiteral("PesquisarTransferRecebidasListar");
        Procedure_Library(procedure);
    } else if (ProcedureCode == QLatin1String("TransferRecusada")) {
        QString procedure = QStringLiteral("PesquisarTransferEnviadasListar");
        Procedure_Library(procedure);
    }
    if (ProcedureCode.left(14) != QLatin1String("AbrirPendente#")) return;
    const QString rest = ProcedureCode.mid(14);
    if (rest.isEmpty() || !util::IsNumeric(rest)) return;
    // A notice clicked is a user's action: an issue that could not be read is told, and
    // nothing is opened in its place.
    sm::ErrorContext errors = Errors();
    errors.lostRead = sm::ReadTextsOf(QStringLiteral("o assunto"), false, QString(), QStringLiteral("Assuntos Pendentes"));
    sm::guarded(errors, QStringLiteral("RetornoBrevoNotify"), [&] {
        auto& s = session::Session();
        ado::Recordset rs = s.SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM tbContactos_Comunicacoes WHERE comunicacao_id = ") +
            sm::SqlField(rest, sm::SqlNumber));
        if (rs.eof()) return;
        communications_ = com::createObject(PelvinClass());
        com::call(communications_.get(), QStringLiteral("Login"), QVariantList{s.SessionUser, s.SessionPassword});
        com::call(communications_.get(), QStringLiteral("Registo"),
                  QVariantList{RowOf(rs), rest, QString(), QString(), QVariant::fromValue<QObject*>(nullptr)});
    });
}

}  // namespace desk
