/*
 * A window that records again the current-account movements of one receipt for one movement type.
 * Load fills the type list and the date from the server; "Recibo" picks a receipt through a search
 * object, reads it and fills the amount and date; "Gerar" looks up the fixed plan of legs for the
 * type, resolves every leg's contact and amount, and only then writes the legs in order through
 * WriteInContasCorrentes. Recibo_ID is the state the two buttons share: set by a pick, shown in
 * Recibo_Label, and cleared after each finished or refused run.
 */
#include "main/yearend/frmAutomaticRepair.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QVector>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "Shared_Modules/modControlFill.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modFechos.h"
#include "Shared_Modules/modLostWrites.h"
#include "main/MainHooks.h"
#include "main/session/SessionValues.h"
#include "main/session/modGeneral.h"
#include "main/yearend/Posting.h"
#include "platform/error/Error.h"
#include "platform/dates/Dates.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/DateFields.h"
#include "platform/ui/Validate.h"

namespace yearend {
namespace {

// Which contact of the run a leg posts to: the receipt's contacto_id, its seguradora_id, or the
// first contacto_id of tbEmpresas by empresa_id.
enum class Who { Client, Insurer, Company };
// A debit leg puts the amount in the debit column and zero in credit; a credit leg does the
// reverse.
struct PlannedLeg {
    Who who;
    bool debit;
    bool auxiliary;  // the amount of FXValor_Auxiliar
};

// The movement types the tool knows, each with its legs in calling order.
const QVector<PlannedLeg>* planOf(int type) {
    // The vectors are function statics, so the pointers returned stay valid for the whole program.
    static const QVector<PlannedLeg> clientDebitInsurer{{Who::Client, true, false}, {Who::Insurer, false, false}};
    static const QVector<PlannedLeg> clientCreditInsurer{{Who::Client, false, false}, {Who::Insurer, true, false}};
    static const QVector<PlannedLeg> clientCreditCompany{{Who::Client, false, false}, {Who::Company, true, false}};
    static const QVector<PlannedLeg> clientDebitCompany{{Who::Client, true, false}, {Who::Company, false, false}};
    // Type 118's last two legs reverse the sides with the auxiliary amount: with Valor 100 and
    // Auxiliar 80 they give client debit 100, insurer credit 100, client credit 80, insurer debit
    // 80.
    static const QVector<PlannedLeg> withReversal{{Who::Client, true, false},
                                                  {Who::Insurer, false, false},
                                                  {Who::Client, false, true},
                                                  {Who::Insurer, true, true}};
    switch (type) {
    case 1:
    case 37:
        return &clientDebitInsurer;
    case 3:
    case 11:
    case 17:
    case 18:
        return &clientCreditInsurer;
    case 7:
        return &clientCreditCompany;
    case 9:
        return &clientDebitCompany;
    case 118:
        return &withReversal;
    // Command1_Click tells the user there is no plan for such a type and clears the picked
    // receipt.
    default:
        return nullptr;
    }
}

// Both a missing value and an SQL NULL count as absent.
bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// A euro field's raw value as an amount; an empty or unreadable one is an error.
util::Money amountOf(const QLineEdit* field) {
    // Reads the field's tag, its raw value, not the shown text; the thrown mismatch reaches
    // Command1_Click's catch before any leg is written, because all amounts are read first.
    const auto m = util::Money::fromText(sm::Tag(field));
    if (!m) throw err::typeMismatch();
    return *m;
}

// Only the shared look; the constructor adds the focus filter and the validator to each field.
QLineEdit* euroField(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(140);
    return e;
}

}  // namespace

frmAutomaticRepair::frmAutomaticRepair(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("frmAutomaticRepair"));
    // Closing deletes the window, including the queued close after a failed load at the first
    // show.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Reparação de Revuzavovev Automáticos"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    FXTipo_ID = new QComboBox(this);
    FXTipo_ID->setObjectName(QStringLiteral("FXTipo_ID"));
    FXTipo_ID->setEditable(false);
    FXTipo_ID->setMinimumWidth(260);
    Command2 = new QPushButton(QStringLiteral("Recibo"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Recibo_Label = new QLabel(this);
    Recibo_Label->setObjectName(QStringLiteral("Recibo_Label"));
    QFont bold = Recibo_Label->font();
    bold.setBold(true);
    Recibo_Label->setFont(bold);
    FXData = new QDateTimeEdit(this);
    FXData->setObjectName(QStringLiteral("FXData"));
    ui::HoldStoredDates(FXData);
    FXData->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    FXData->setCalendarPopup(true);
    FXData->setLocale(util::PortugueseLocale());  // the calendar's day and month names
    FXValor = euroField(this, "FXValor");
    FXValor_Auxiliar = euroField(this, "FXValor_Auxiliar");
    // The filter sends focus in and out of both amount fields to eventFilter, which formats them
    // as euros.
    for (QLineEdit* e : {FXValor, FXValor_Auxiliar}) {
        e->installEventFilter(this);
        // An amount too large to keep to the cent is refused as the field is left.
        ui::OnValidate(e, [e] { return sm::ControlValidate(e, sm::FieldEuro2); });
    }

    grid->addWidget(new QLabel(QStringLiteral("Tipo de Movimento:"), this), 0, 0);
    grid->addWidget(FXTipo_ID, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Procurar objecto:"), this), 1, 0);
    grid->addWidget(Command2, 1, 1);
    grid->addWidget(Recibo_Label, 1, 2, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Data:"), this), 2, 0);
    grid->addWidget(FXData, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valor:"), this), 3, 0);
    grid->addWidget(FXValor, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Valor (Auxiliar - Novo):"), this), 3, 2);
    grid->addWidget(FXValor_Auxiliar, 3, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Command1 = new QPushButton(QStringLiteral("Gerar"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command4 = new QPushButton(QStringLiteral("Fechar"), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    buttons->addWidget(Command1);
    buttons->addWidget(Command4);
    grid->addLayout(buttons, 4, 0, 1, 4);

    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { close(); });
}

sm::ErrorContext frmAutomaticRepair::errors() const {
    sm::ErrorContext ctx = session::MenuContext(objectName());
    ctx.reportBlank = true;
    ctx.reportClosedConnection = true;
    return ctx;
}

bool frmAutomaticRepair::Load() {
    // The flag is set before Form_Load, so a call made while it runs returns true instead of
    // loading again; it is cleared on failure so a later call tries again.
    if (loaded_) return true;
    loaded_ = true;
    if (Form_Load()) return true;
    loaded_ = false;
    return false;
}

void frmAutomaticRepair::showEvent(QShowEvent* event) {
    // Load and centring happen at the first show only.
    if (!placed_) {
        placed_ = true;
        // Shown without what it reads at its load: it closes at once, the box having told why.
        if (!Load()) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        adjustSize();
        // Without a screen a 1024x768 area is assumed; a 400x200 window there is moved to (312,
        // 284), centred on (512, 384).
        const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

bool frmAutomaticRepair::Form_Load() {
    bool lost = false;
    // The date is read first but set after the list, so FXData changes only when both reads
    // succeed; a lost link turns into false, any other error is rethrown into sm::guarded.
    sm::guarded(errors(), QStringLiteral("Form_Load"), [&] {
        try {
            const QDateTime today = session::GetServerDate();
            sm::ControlFill(FXTipo_ID, session::Session().SqlServer,
                            QStringLiteral("SELECT * FROM tbContactos_ContasCorrentes_Tipos WHERE tipo_diario_id is not "
                                           "null ORDER BY descrit"),
                            QStringLiteral("descrit"), QStringLiteral("tipo_id"));
            FXData->setDateTime(today);
        } catch (const std::exception& e) {
            lost = sm::TellLostRead(e, errors(), QStringLiteral("Form_Load"),
                                    sm::ReadTextsOf(QStringLiteral("a lista de tipos de movimento"), true, QString(),
                                                    windowTitle()));
            if (!lost) throw;
        }
    });
    return !lost;
}

bool frmAutomaticRepair::eventFilter(QObject* watched, QEvent* event) {
    // The event is always passed on to the base, so formatting on focus never swallows it.
    if (watched == FXValor || watched == FXValor_Auxiliar) {
        auto* field = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn)
            sm::guarded(errors(), field->objectName() + QStringLiteral("_GotFocus"),
                        [&] { sm::ControlGotFocus(field, sm::FieldEuro2); });
        else if (event->type() == QEvent::FocusOut)
            sm::guarded(errors(), field->objectName() + QStringLiteral("_LostFocus"),
                        [&] { sm::ControlLostFocus(field, sm::FieldEuro2); });
    }
    return QWidget::eventFilter(watched, event);
}

void frmAutomaticRepair::Command2_Click() {
    sm::guarded(errors(), QStringLiteral("Command2_Click"), [&] {
        // The type is needed first because the date taken from the receipt depends on it.
        if (FXTipo_ID->currentIndex() < 0) {
            ui::MessageBox(QStringLiteral("Selecione primeiro o tipo de lançamento."), ui::OKOnly);
            return;
        }
        // Each click makes a new search object, replacing the previous one in ObPEQ.
        ObPEQ = com::createObject(QStringLiteral("Brevo_Search.General"));
        // The session keeps the password scrambled, the form the component takes.
        const auto& s = session::Session();
        // A refused login ends the click with no message and the old receipt kept.
        if (!com::call(ObPEQ.get(), QStringLiteral("Login"), {s.SessionUser, s.SessionPassword}).toBool()) return;
        const QVariant answer = com::call(
            ObPEQ.get(), QStringLiteral("Pesquisar"),
            {QStringLiteral("ZELMORA_PREMIOS"), false, com::missing(), com::missing(), com::missing(), com::missing(),
             com::missing(), QVariant::fromValue<QObject*>(nullptr), 0, 0, 0});
        const qint32 id = answer.toInt();
        // An id of 0 means nothing was picked; Recibo_ID stays as it was.
        if (id == 0) return;
        // The receipt is read before it is taken: one that was not read leaves the window
        // on the receipt it showed, never its amount and date under another's number.
        ado::Recordset rs;
        try {
            rs = session::Session().SqlServer.openRecordset(
                QStringLiteral("SELECT * FROM vwClientes_Recibos WHERE recibo_id = %1").arg(id));
        } catch (const std::exception& e) {
            // Only a lost link is swallowed, after the user is told; other errors go on to
            // sm::guarded.
            if (!sm::TellLostRead(e, errors(), QStringLiteral("Command2_Click"),
                                  sm::ReadTextsOf(QStringLiteral("o recibo"), false, QString(), windowTitle())))
                throw;
            return;
        }
        // The id is taken even when the view has no row for it; then amount and date keep their
        // old values.
        Recibo_ID = id;
        Recibo_Label->setText(QStringLiteral("Recibo_ID = ") + QString::number(Recibo_ID));
        if (rs.eof()) return;
        sm::ControlSet(FXValor, rs.value(QStringLiteral("premio_total")), sm::FieldEuro2);
        const int type = FXTipo_ID->currentData().toInt();
        // Type 7 takes the last payment date, every other type the creation date; the type is the
        // one selected at pick time, and changing it later does not reread the date.
        sm::ControlSet(FXData, rs.value(type == 7 ? QStringLiteral("data_pag_ult") : QStringLiteral("created_date")), 0);
    });
}

void frmAutomaticRepair::Command1_Click() {
    ado::Connection& cn = session::Session().SqlServer;
    try {
        const QDateTime when = dates::At(FXData->date());
        // The closed-period check comes before every other check, so a locked date refuses the run
        // even with no receipt picked.
        if (sm::IsClosedDate(when, cn)) {
            sm::ShowLockedBox(QStringLiteral("Não é possivel realizar o comando! Este registo foi bloqueado."));
            return;
        }
        // With no type selected, error 381 goes to the catch and is reported like any other error.
        if (FXTipo_ID->currentIndex() < 0)
            throw err::Error(381, QString::fromUtf8("Índice de matriz de propriedades inválido"));
        const int type = FXTipo_ID->currentData().toInt();
        // Clearing Recibo_ID makes the next "Gerar" need a new pick; it runs on success and on the
        // refusals below, not on errors or a failed write.
        const auto processed = [&] {
            Recibo_Label->setText(QStringLiteral("Último Recibo_ID processado = ") + QString::number(Recibo_ID));
            Recibo_ID = 0;
        };
        const QVector<PlannedLeg>* plan = planOf(type);
        if (!plan) {
            ui::MessageBox(QStringLiteral("Não existem programação para este tipo de movimento."),
                           ui::OKOnly | ui::Information);
            processed();
            return;
        }
        if (Recibo_ID == 0) {
            ui::MessageBox(QStringLiteral("Selecione primeiro o Recibo."), ui::OKOnly | ui::Information);
            processed();
            return;
        }
        QVariant company;
        // Only types 7 and 9 have a Company leg; an empty tbEmpresas leaves company invalid, which
        // is refused when that leg is built.
        if (type == 7 || type == 9) {
            ado::Recordset rs = cn.openRecordset(QStringLiteral("SELECT contacto_id FROM tbEmpresas ORDER BY empresa_id"));
            if (!rs.eof()) company = rs.value(0);
        }
        ado::Recordset receipt =
            cn.openRecordset(QStringLiteral("SELECT * FROM vwClientes_Recibos WHERE recibo_id = %1").arg(Recibo_ID));
        // A receipt gone since the pick clears the selection with no write and no message.
        if (receipt.eof()) {
            processed();
            return;
        }

        // Every leg's inputs are checked before the first is recorded, so a run never stops
        // half-way for a cause known beforehand.
        struct Call {
            int contact;
            util::Money debit, credit;
        };
        QVector<Call> calls;
        // Type 9 with Valor 50.00 gives {client, 50.00, 0} then {company, 0, 50.00}.
        for (const PlannedLeg& leg : *plan) {
            QVariant contact;
            switch (leg.who) {
            case Who::Client:
                contact = receipt.value(QStringLiteral("contacto_id"));
                break;
            case Who::Insurer:
                contact = receipt.value(QStringLiteral("seguradora_id"));
                break;
            case Who::Company:
                if (isNull(company))
                    throw err::Error(err::InvalidArgument, QStringLiteral("Não existe nenhuma empresa em tbEmpresas."));
                contact = company;
                break;
            }
            // A receipt without the contact a leg needs throws before anything is written.
            if (isNull(contact)) throw err::invalidUseOfNull();
            const util::Money amount = amountOf(leg.auxiliary ? FXValor_Auxiliar : FXValor);
            calls.push_back({contact.toInt(), leg.debit ? amount : util::Money(), leg.debit ? util::Money() : amount});
        }
        // One description, from the receipt and policy numbers, serves every leg.
        const QString description = QStringLiteral("Recibo nº ") + receipt.value(QStringLiteral("recibo_no")).toString() +
                                    QStringLiteral(", Apólice nº ") +
                                    receipt.value(QStringLiteral("apolice_no")).toString();

        // A gathering left unfinished by an earlier run never mixes with this one.
        ResetOpenTransaction();
        // Legs are written in plan order; the first refused one resets the gathering and ends the
        // run with no success box and Recibo_ID still set.
        for (const Call& c : calls) {
            if (!WriteInContasCorrentes(c.contact, type, Recibo_ID, c.debit, c.credit, description, QString(), when)) {
                ResetOpenTransaction();
                return;
            }
        }
        // A write of the run whose link was lost, and which the server says was made, has
        // had its box already: the one box the user gets for it.
        if (!CurrentTransaction().lostWriteTold)
            ui::MessageBox(QStringLiteral("Lançamento processado com sucesso."), ui::OKOnly | ui::Information);
        // Reached only after every leg was written.
        processed();
    } catch (const std::exception& e) {
        // The run's own reads (the closings, the firm, the receipt) lost with their link
        // leave nothing recorded: a run not made, told as such. The movements and the
        // entry tell their own losses (Posting.cpp).
        if (!sm::TellLostWrite(cn, e, errors(), QStringLiteral("Command1_Click"),
                               sm::WriteTextsOf(QStringLiteral("o lançamento"), false,
                                                QStringLiteral("o lançamento no diário")))) {
            // TellLostWrite returns true when it has told the user of a lost link; anything else
            // is described and reported here.
            const auto d = sm::Describe(e);
            sm::ReportError(errors(), QStringLiteral("Command1_Click"), d.first, d.second);
        }
    }
}

}  // namespace yearend

namespace hooks {

// A new window at every accepted access code, owned by the main window.
void ShowAutomaticRepair(QWidget* owner) {
    // Owned by the main window and deleted when closed.
    auto* w = new yearend::frmAutomaticRepair(owner);
    // A window whose load was not read is not shown: the box told why.
    if (!w->Load()) {
        // Deleted directly since it was never shown, so WA_DeleteOnClose would not act.
        delete w;
        return;
    }
    // The first show finds Load already done, so showEvent only sizes and centres the window.
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace hooks
