#include "suite/PelvinGeneral.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modRegistry.h"
#include "platform/ado/Connection.h"
#include "platform/com/Com.h"
#include "platform/dates/Dates.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/DateFields.h"
#include "platform/ui/RtfText.h"
#include "suite/SuiteSettings.h"

namespace suite {
namespace {

QString& loggedUser() {
    static QString u;
    return u;
}

sm::ErrorContext windowErrors() {
    return {QStringLiteral("Brevo Software"), QStringLiteral("Pelvin"), QStringLiteral("frmComunicacao")};
}

const QString kTitle = QStringLiteral("Assunto Pendente");

// The states a communication can be given, by estado_id.
const std::pair<int, const char*> kStates[] = {{1, "Por resolver"}, {2, "Respondido"}, {3, "Resolvido"}};

QVariant field(const QVariantMap& row, const char* name) {
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return it.value();
    return QVariant();
}

// The program's database, with its account; the suite's other components find it the
// same way. Null when the settings name none or it cannot be opened.
std::unique_ptr<ado::Connection> openProgramDatabase() {
    ado::ConnectionValues values;
    if (!ProgramConnectionValues(QStringLiteral("ucPelvin"), values) &&
        !ProgramConnectionValues(QStringLiteral("PEQ"), values))
        return nullptr;
    auto c = std::make_unique<ado::Connection>();
    c->open(values);
    return c;
}

// One communication: read-only when opened, typed and saved when new. Closing it calls
// the caller back; it frees itself when closed.
class CommunicationWindow : public QWidget {
public:
    CommunicationWindow(QObject* caller, QVariant id, bool editable)
        : caller_(caller), id_(std::move(id)), editable_(editable) {
        setObjectName(QStringLiteral("frmComunicacao"));
        setAttribute(Qt::WA_DeleteOnClose);
        build();
    }

    void showRow(const QVariantMap& row) {
        const auto text = [&row](const char* name) {
            const QVariant v = field(row, name);
            return v.isNull() ? QString() : v.toString();
        };
        FXAssunto->setText(text("assunto"));
        FXAssunto->setCursorPosition(0);  // a long subject shows from its start
        const QVariant when = field(row, "datahora");
        if (!when.isNull() && when.isValid()) FXDataHora->setDateTime(dates::Of(when));
        const int state = field(row, "estado_id").toInt();
        FXEstado->setCurrentIndex(FXEstado->findData(state <= 1 ? 1 : state == 2 ? 2 : 3));
        FXUserCode->setText(text("user_code"));
        FXGroupCode->setText(text("group_code"));
        // The message's text alone: nothing in it is run or followed.
        FXMensagem->setPlainText(ui::RtfToPlainText(text("mensagem")));
    }

    // Defaults of a new communication: due now, pending, the user's codes. False when they
    // could not be read for a lost link, told in one box: the window is then not shown,
    // rather than offer this machine's clock and no codes as the database's.
    bool prepareNew(int contacto) {
        contacto_ = contacto;
        QDateTime now = dates::Now();
        try {
            db_ = openProgramDatabase();
            if (db_) {
                now = db_->serverDate();
                fillCodes();
            }
        } catch (const std::exception& e) {
            db_.reset();
            const sm::ReadTexts lost{QStringLiteral("O novo assunto pendente não foi aberto: a ligação à base de dados "
                                                    "perdeu-se. Nada foi alterado. Pode pedi-lo de novo."),
                                     windowTitle()};
            if (sm::TellLostRead(e, windowErrors(), QStringLiteral("NovoRegisto"), lost)) return false;
            const auto d = sm::Describe(e);
            sm::ReportError(windowErrors(), QStringLiteral("NovoRegisto"), d.first, d.second);
        }
        FXDataHora->setDateTime(dates::At(now.date(), QTime(now.time().hour(), now.time().minute())));
        FXEstado->setCurrentIndex(FXEstado->findData(1));
        return true;
    }

    // Saves the new communication; true when it was written. A save whose link to the
    // server was lost gets the one box that says what became of it: written, the window
    // closes as after a save (the caller is called back, the id unknown); not written, or
    // unknown while the server cannot be asked, it stays open with what was typed.
    bool save() {
        if (FXAssunto->text().trimmed().isEmpty()) {
            ui::MessageBox(QStringLiteral("Tem de indicar o assunto."), ui::OKOnly | ui::Exclamation, kTitle);
            FXAssunto->setFocus();
            return false;
        }
        QVariant id;
        try {
            // A database that could not be opened with the window (or whose embedded
            // connection was closed) is opened now; a server's lost link is opened again by
            // the connection itself.
            if (!db_ || !db_->isOpen()) db_ = openProgramDatabase();
            if (!db_) throw err::Error(err::ConnectionClosed, QStringLiteral("Sem ligação à base de dados."));
            const auto text = [](const QString& t) { return sm::SqlField(t, sm::SqlTextEmpty); };
            // The new id comes back with the insert, on its own link.
            ado::Recordset inserted = db_->openRecordset(
                QStringLiteral("INSERT INTO tbContactos_Comunicacoes (estado_id, datahora, assunto, mensagem, "
                               "user_code, group_code, contacto_id, recebido_por) VALUES (") +
                QString::number(FXEstado->currentData().toInt()) + QStringLiteral(", ") +
                sm::SqlField(dates::Fields(FXDataHora->dateTime()), sm::SqlDate) + QStringLiteral(", ") +
                text(FXAssunto->text().trimmed()) + QStringLiteral(", ") +
                text(ui::PlainTextToRtf(FXMensagem->toPlainText())) + QStringLiteral(", ") +
                text(FXUserCode->text().trimmed()) + QStringLiteral(", ") + text(FXGroupCode->text().trimmed()) +
                QStringLiteral(", ") + QString::number(contacto_) + QStringLiteral(", ") +
                text(PelvinGeneral::user()) + QStringLiteral(") RETURNING comunicacao_id"));
            if (!inserted.eof()) id = inserted.value(0);
        } catch (const std::exception& e) {
            const std::optional<sm::WriteFate> fate =
                db_ ? sm::TellLostWrite(*db_, e, windowErrors(), QStringLiteral("Gravar"),
                                        sm::WriteTextsOf(QStringLiteral("o assunto pendente"), false,
                                                         QStringLiteral("o assunto nos Assuntos Pendentes"), kTitle))
                    : std::nullopt;
            if (!fate) {
                const auto d = sm::Describe(e);
                sm::ReportError(windowErrors(), QStringLiteral("Gravar"), d.first, d.second);
                ui::MessageBox(QStringLiteral("Não foi possível gravar o assunto pendente."),
                               ui::OKOnly | ui::Critical, kTitle);
                return false;
            }
            if (*fate != sm::WriteFate::Written) return false;
            // Written, though its id did not come back: the caller lists it again.
        }
        if (id.isValid()) id_ = id;
        saved_ = true;
        if (caller_) com::callBack(caller_, QStringLiteral("RemoteKey"), QVariantList{id_, 0});
        close();
        return true;
    }

    QLineEdit* FXAssunto = nullptr;
    QDateTimeEdit* FXDataHora = nullptr;
    QComboBox* FXEstado = nullptr;
    QLineEdit* FXUserCode = nullptr;
    QLineEdit* FXGroupCode = nullptr;
    QPlainTextEdit* FXMensagem = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override {
        // After a save the caller has had its call-back already.
        if (caller_ && !saved_) com::callBack(caller_, QStringLiteral("RemoteKey"), QVariantList{id_, 0});
        QWidget::closeEvent(e);
    }

private:
    void build() {
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout();
        FXAssunto = new QLineEdit(this);
        FXAssunto->setObjectName(QStringLiteral("FXAssunto"));
        FXDataHora = new QDateTimeEdit(this);
        FXDataHora->setObjectName(QStringLiteral("FXDataHora"));
        ui::HoldStoredDates(FXDataHora);
        FXDataHora->setDisplayFormat(QStringLiteral("dd-MM-yyyy HH:mm"));
        FXDataHora->setCalendarPopup(true);
        FXDataHora->setLocale(util::PortugueseLocale());  // the calendar's day and month names
        FXEstado = new QComboBox(this);
        FXEstado->setObjectName(QStringLiteral("FXEstado"));
        for (const auto& s : kStates) FXEstado->addItem(QString::fromUtf8(s.second), s.first);
        FXUserCode = new QLineEdit(this);
        FXUserCode->setObjectName(QStringLiteral("FXUserCode"));
        FXGroupCode = new QLineEdit(this);
        FXGroupCode->setObjectName(QStringLiteral("FXGroupCode"));
        FXMensagem = new QPlainTextEdit(this);
        FXMensagem->setObjectName(QStringLiteral("FXMensagem"));
        form->addRow(QStringLiteral("Assunto:"), FXAssunto);
        form->addRow(QStringLiteral("Data de Aviso:"), FXDataHora);
        form->addRow(QStringLiteral("Estado:"), FXEstado);
        form->addRow(QStringLiteral("Permissões do utilizador:"), FXUserCode);
        form->addRow(QStringLiteral("Permissões do grupo:"), FXGroupCode);
        layout->addLayout(form);
        layout->addWidget(FXMensagem, 1);
        auto* buttons = new QHBoxLayout();
        buttons->addStretch(1);
        if (editable_) {
            auto* save = new QPushButton(QStringLiteral("&Gravar"), this);
            save->setObjectName(QStringLiteral("cmdGravar"));
            connect(save, &QPushButton::clicked, this, [this] { this->save(); });
            buttons->addWidget(save);
        }
        auto* fechar = new QPushButton(QStringLiteral("&Fechar"), this);
        fechar->setObjectName(QStringLiteral("cmdFechar"));
        connect(fechar, &QPushButton::clicked, this, &QWidget::close);
        buttons->addWidget(fechar);
        layout->addLayout(buttons);

        for (QLineEdit* e : {FXAssunto, FXUserCode, FXGroupCode}) e->setReadOnly(!editable_);
        FXMensagem->setReadOnly(!editable_);
        FXDataHora->setReadOnly(!editable_);
        FXEstado->setEnabled(editable_);

        // Room for a whole subject and a message of some lines, within the screen.
        QSize size(640, 480);
        if (QScreen* s = QGuiApplication::primaryScreen())
            size = size.boundedTo(s->availableGeometry().size());
        resize(size);
    }

    // The user's own code with the grant digit; a user without a code gets his groups'.
    void fillCodes() {
        const QString user = sm::SqlField(PelvinGeneral::user(), sm::SqlTextEmpty);
        ado::Recordset rs = db_->openRecordset(QStringLiteral("SELECT code FROM tbUsers WHERE descrit = ") + user);
        const QString own = rs.eof() || rs.value(QStringLiteral("code")).isNull()
                                ? QString()
                                : rs.value(QStringLiteral("code")).toString().trimmed();
        if (!own.isEmpty()) {
            FXUserCode->setText(own + QLatin1Char('1'));
            return;
        }
        QStringList groups;
        ado::Recordset g = db_->openRecordset(
            QStringLiteral("SELECT tbGroups.code FROM tbGroups_Users_Links INNER JOIN tbGroups ON "
                           "tbGroups_Users_Links.group_id = tbGroups.group_id INNER JOIN tbUsers ON "
                           "tbGroups_Users_Links.user_id = tbUsers.user_id WHERE tbUsers.descrit = ") +
            user + QStringLiteral(" ORDER BY tbGroups.code"));
        for (; !g.eof(); g.moveNext()) {
            const QVariant code = g.value(QStringLiteral("code"));
            if (!code.isNull() && !code.toString().trimmed().isEmpty())
                groups << code.toString().trimmed() + QLatin1Char('1');
        }
        FXGroupCode->setText(groups.join(QLatin1Char(';')));
    }

    QPointer<QObject> caller_;
    QVariant id_;
    bool editable_;
    bool saved_ = false;
    int contacto_ = 0;
    std::unique_ptr<ado::Connection> db_;
};

}  // namespace

QString PelvinGeneral::user() {
    if (!loggedUser().isEmpty()) return loggedUser();
    const QString key = ProgramKey(QStringLiteral("ucPelvin"));
    if (key.isEmpty()) return QString();
    return sm::ObterValorString(key, QStringLiteral("LastLogon"), QVariant(), false).toString();
}

bool PelvinGeneral::Login(const QString& User, const QString& Password) {
    Q_UNUSED(Password);
    if (User.isEmpty()) return false;
    loggedUser() = User;
    return true;
}

void PelvinGeneral::Registo(const QVariant& Recordset, const QVariant& ID, const QVariant&, const QVariant&,
                            QObject* Caller) {
    auto* w = new CommunicationWindow(Caller, ID, false);
    w->setWindowTitle(QStringLiteral("Comunicação nº ") + ID.toString());
    w->showRow(Recordset.toMap());
    window_ = w;
    w->show();
}

void PelvinGeneral::NovoRegisto(const QVariant&, const QVariant&, const QVariant& Contacto_ID, QObject* Caller) {
    auto* w = new CommunicationWindow(Caller, 0, true);
    w->setWindowTitle(QStringLiteral("Novo Assunto Pendente"));
    if (!w->prepareNew(Contacto_ID.toInt())) {
        delete w;
        return;
    }
    window_ = w;
    w->show();
    w->FXAssunto->setFocus();
}

}  // namespace suite
