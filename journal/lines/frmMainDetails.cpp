#include "journal/lines/frmMainDetails.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControlFill.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "journal/entries/frmMain.h"
#include "journal/entries/modEntries.h"
#include "journal/entries/modWindows.h"
#include "journal/lines/frmCodigosLancamento.h"
#include "journal/lines/frmFindConta.h"
#include "journal/lines/modLines.h"
#include "platform/ado/Errors.h"
#include "platform/com/Com.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/BusyPointer.h"
#include "platform/ui/TextFields.h"
#include "platform/ui/Twips.h"
#include "platform/ui/Validate.h"

namespace journal {

namespace {

const QString kName = QStringLiteral("frmMainDetails");
const QString kCaption = QStringLiteral("Lançamento do Diário");
// The search component's class, created by its class identifier.
const QString kSearchClass = QStringLiteral("{0EF40DCD-A326-4089-BD73-DA59703AA12F}");

constexpr int KeyEnter = 13;
constexpr int KeyKeypadPlus = 107;

// Registers the editor as the entry window's line editor when the library loads.
const auto previousFactory = InstallLineEditorFactory([] { return new frmMainDetails; });

sm::ErrorContext context(const QString& group) {
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), group, kName};
    ctx.numbered = false;
    // A read cut by a lost link is told in the general words, titled as the editor.
    ctx.lostRead.title = kCaption;
    return ctx;
}

// A field's value as a 32-bit whole number, the size of the ids it carries: Null and
// anything that is no number are errors.
int toLong(const QVariant& v) {
    if (!v.isValid() || v.isNull()) throw err::invalidUseOfNull();
    const auto d = util::Decimal::fromVariant(v);
    if (!d) throw err::typeMismatch();
    const auto n = d->rounded(0).toInt64();
    if (!n || *n < INT32_MIN || *n > INT32_MAX) throw err::overflow();
    return int(*n);
}

// An id kept as a text box's raw value: 0 for none.
int idOf(const QWidget* box) {
    const QString raw = sm::Tag(box);
    return raw.trimmed().isEmpty() ? 0 : toLong(raw);
}

QString text(const QVariant& v) { return util::ValueText(v); }


const QString kFinalisedRefusal =
    QStringLiteral("Não é possível gravar esta linha porque o lançamento já está finalizado.");

// What keeps a line from being written into its entry, read under the header's lock
// inside the caller's write transaction (as finalising takes it), with the box that says
// so; empty when the line may be written. The entry finalised meanwhile by another
// workstation refuses; so does an entry removed meanwhile, unless `gone` is allowed
// (removing a line left without its entry). The entry's date is not looked at: the lines
// of an entry not finalised count in no report, whatever its date.
enum class Refusal { None, Finalised, Gone };
Refusal refusalLocked(ado::Connection& c, int lancamentoId, bool goneAllowed) {
    const LockedHeader header = LockHeader(c, lancamentoId);
    if (!header.exists) return goneAllowed ? Refusal::None : Refusal::Gone;
    if (header.finalised()) return Refusal::Finalised;
    return Refusal::None;
}
// After the rollback: no lock is held while the box waits.
void showRefusal(Refusal r) {
    switch (r) {
    case Refusal::Finalised:
        ui::MessageBox(kFinalisedRefusal, ui::OKOnly | ui::Critical, kCaption);
        break;
    case Refusal::Gone:
        ui::MessageBox(QStringLiteral("Não foi possível gravar as alterações. O lançamento já não existe."),
                       ui::OKOnly | ui::Critical, kCaption);
        break;
    case Refusal::None:
        break;
    }
}

void rollbackOpen(ado::Connection& c) {
    try {
        if (c.isOpen() && c.transactionDepth() > 0) c.rollbackTrans();
    } catch (const std::exception&) {
    }
}

QLabel* label(QWidget* parent, const char* name, const QString& caption, const QRect& twips) {
    auto* l = sm::PlaceControl(new QLabel(caption, parent), name, twips);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

QLineEdit* box(QWidget* parent, const char* name, const QRect& twips, bool rightAligned, bool locked) {
    auto* e = sm::PlaceControl(new QLineEdit(parent), name, twips);
    if (rightAligned) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setReadOnly(locked);
    SetBackColor(e, locked ? ButtonFace : WindowColour);
    return e;
}

QToolBar* finder(QWidget* parent, const char* name, const QRect& twips) {
    auto* bar = sm::PlaceControl(new QToolBar(parent), name, twips);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    bar->setFloatable(false);
    auto* a = new QAction(FinderPicture(), QStringLiteral("Procurar"), bar);
    a->setObjectName(QStringLiteral("Procurar"));
    bar->addAction(a);
    // The caption is shown whole: the bar grows to the right where the row has room.
    bar->resize(std::max(bar->width(), bar->sizeHint().width()), bar->height());
    return bar;
}

}  // namespace

sm::ErrorContext frmMainDetails::Revuzavovev() { return context(QStringLiteral("Revuzavovev")); }
sm::ErrorContext frmMainDetails::Vazideviriv() { return context(QStringLiteral("Vazideviriv")); }

frmMainDetails::frmMainDetails(QWidget* parent) : LineEditor(parent) {
    buildControls();
    Form_Load();
}

frmMainDetails::~frmMainDetails() = default;

void frmMainDetails::buildControls() {
    setObjectName(kName);
    setWindowTitle(kCaption);
    // The places in twips are made for an 8-point font.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    ui::SetTwipsSize(this, QSize(11985, 8640));
    setFixedSize(size());

    Frame1 = sm::PlaceControl(new QFrame(this), "Frame1", {0, 0, 11985, 615});
    SetBandColour(Frame1);
    Image1 = sm::PlaceControl(new QLabel(Frame1), "Image1", {180, 30, 540, 570});
    Image1->setPixmap(LedgerPicture());
    Label1 = sm::PlaceControl(new QLabel(kCaption, Frame1), "Label1", {900, 150, 5000, 315});
    SetTitleColour(Label1);

    Frame2 = sm::PlaceControl(new QFrame(this), "Frame2", {0, 615, 11985, 7335});
    label(Frame2, "Label2", QStringLiteral("Lançam. Nº:"), {1080, 675, 1000, 315});
    FXLancamento_No = box(Frame2, "FXLancamento_No", {2115, 675, 1500, 315}, false, true);
    label(Frame2, "Label3", QStringLiteral("Data:"), {8640, 675, 560, 315});
    FXData = box(Frame2, "FXData", {9225, 675, 2340, 315}, false, true);

    label(Frame2, "Label4", QStringLiteral("Conta:"), {1080, 1395, 1000, 315});
    FXConta_Codigo = box(Frame2, "FXConta_Codigo", {2115, 1395, 1500, 315}, true, false);
    FXConta = box(Frame2, "FXConta", {3735, 1395, 6180, 315}, false, true);
    FXConta_Find = finder(Frame2, "FXConta_Find", {9990, 1365, 1050, 375});

    label(Frame2, "Label5", QStringLiteral("Sub-conta:"), {1080, 2115, 1000, 315});
    FXSubconta_codigo = box(Frame2, "FXSubconta_codigo", {2115, 2115, 1500, 315}, true, false);
    FXSubconta = box(Frame2, "FXSubconta", {3735, 2115, 6180, 315}, false, true);
    FXSubconta_Find = finder(Frame2, "FXSubconta_Find", {9990, 2085, 1050, 375});

    label(Frame2, "Label6", QStringLiteral("Descrição:"), {1080, 2880, 1000, 315});
    FXDescrit_ID = box(Frame2, "FXDescrit_ID", {2115, 2880, 1500, 315}, true, false);
    FXDescrit = box(Frame2, "FXDescrit", {3735, 2880, 6180, 315}, false, false);
    Toolbar1 = finder(Frame2, "Toolbar1", {9990, 2850, 1050, 375});

    label(Frame2, "Label7", QStringLiteral("Referência:"), {1080, 3600, 1000, 315});
    FXRef = box(Frame2, "FXRef", {2115, 3600, 1500, 315}, true, false);

    QLabel* debitoLabel = label(Frame2, "Label8", QStringLiteral("Débito:"), {8145, 4005, 960, 315});
    FXDebito = box(Frame2, "FXDebito", {9135, 4005, 1860, 315}, true, false);
    SetBold(FXDebito);
    QLabel* creditoLabel = label(Frame2, "Label9", QStringLiteral("Crédito:"), {8145, 4725, 960, 315});
    FXCredito = box(Frame2, "FXCredito", {9135, 4725, 1860, 315}, true, false);
    SetBold(FXCredito);
    // Each amount shows the largest amount it accepts whole: as wide as that needs, its
    // right edge kept, its label moved along before it.
    const int amountWidth = std::max(
        1860, ui::WidthToShow(FXDebito, QStringLiteral("€ -999.999.999.999,99")) * ui::TwipsPerPixel);
    for (auto [amount, caption] : {std::pair{FXDebito, debitoLabel}, std::pair{FXCredito, creditoLabel}}) {
        const QRect at = ui::TwipsGeometry(amount);
        ui::SetTwipsGeometry(amount, QRect(at.left() + at.width() - amountWidth, at.top(), amountWidth, at.height()));
        const QRect labelAt = ui::TwipsGeometry(caption);
        ui::SetTwipsGeometry(caption, labelAt.translated(at.width() - amountWidth, 0));
    }

    Frame3 = sm::PlaceControl(new QFrame(Frame2), "Frame3", {1125, 5490, 10005, 1185});
    Frame3->setFrameShape(QFrame::StyledPanel);
    FXIVA = sm::PlaceControl(new QCheckBox(QStringLiteral("Lançamento para mapa de IVA"), Frame3), "FXIVA", {120, 60, 4000, 300});
    FXIVA_Tx_ID_Label = label(Frame3, "FXIVA_Tx_ID_Label", QStringLiteral("Taxa de IVA:"), {360, 495, 1260, 315});
    FXIVA_Tx_ID = sm::PlaceControl(new QComboBox(Frame3), "FXIVA_Tx_ID", {1665, 495, 2500, 315});
    FXIVA_Tx_ID->setEditable(false);
    SetBackColor(FXIVA_Tx_ID, ButtonFace);
    FXIVA_Base_Tributavel_Label =
        label(Frame3, "FXIVA_Base_Tributavel_Label", QStringLiteral("Base Tributável:"), {4300, 495, 1200, 315});
    FXIVA_Base_Tributavel = box(Frame3, "FXIVA_Base_Tributavel", {5535, 495, 1860, 315}, true, true);
    FXIVA_Apuramento = sm::PlaceControl(new QCheckBox(QStringLiteral("Apuramento"), Frame3), "FXIVA_Apuramento", {8145, 495, 1700, 315});
    // The base, an amount as large as a line's, grows towards "Apuramento" where it needs.
    const QRect base = ui::TwipsGeometry(FXIVA_Base_Tributavel);
    const int baseWidth = std::clamp(ui::WidthToShow(FXIVA_Base_Tributavel, QStringLiteral("€ -999.999.999.999,99")) *
                                         ui::TwipsPerPixel,
                                     base.width(), ui::TwipsGeometry(FXIVA_Apuramento).left() - 120 - base.left());
    ui::SetTwipsGeometry(FXIVA_Base_Tributavel, QRect(base.topLeft(), QSize(baseWidth, base.height())));
    FXIVA_Apuramento->setEnabled(false);

    for (QLabel* l : findChildren<QLabel*>())
        if (!l->text().isEmpty()) sm::FitCaption(l);

    Command1 = sm::PlaceControl(new QPushButton(QStringLiteral("&OK"), this), "Command1", {8640, 8100, 1590, 420});
    Command2 = sm::PlaceControl(new QPushButton(QStringLiteral("&Cancelar"), this), "Command2", {10305, 8100, 1590, 420});
    for (QPushButton* b : {Command1, Command2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Closing without saving does not wait for a code to be corrected.
    Command2->setProperty("CausesValidation", false);

    // OK clicked while a code just typed is refused saves nothing: the focus goes back to
    // the code instead, as a refused validation keeps it.
    connect(Command1, &QPushButton::clicked, this, [this] {
        if (refused_) return;
        Command1_Click();
    });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(FXConta_Find, &QToolBar::actionTriggered, this, [this] {
        sm::guarded(Vazideviriv(), QStringLiteral("FXConta_Find_ButtonClick"), [&] {
            ui::RestorePointer();
            DoProcurarConta();
        });
    });
    connect(FXSubconta_Find, &QToolBar::actionTriggered, this, [this] {
        sm::guarded(Vazideviriv(), QStringLiteral("FXSubconta_Find_ButtonClick"), [&] {
            ui::RestorePointer();
            DoProcurarSubconta();
        });
    });
    connect(Toolbar1, &QToolBar::actionTriggered, this, [this] {
        sm::guarded(Vazideviriv(), QStringLiteral("Toolbar1_ButtonClick"), [&] {
            ui::RestorePointer();
            DoProcurarCodigos();
        });
    });
    connect(FXIVA, &QCheckBox::clicked, this,
            [this] { sm::guarded(Vazideviriv(), QStringLiteral("FXIVA_Click"), [&] { DoPaint(); }); });

    // The fields' events. The validations are installed after this window's own filter, so
    // they run first when a field loses the focus (Validate, then LostFocus).
    for (QWidget* w : std::initializer_list<QWidget*>{
             FXLancamento_No, FXData, FXConta_Codigo, FXConta, FXSubconta_codigo, FXSubconta, FXDescrit_ID, FXDescrit,
             FXRef, FXDebito, FXCredito, FXIVA, FXIVA_Tx_ID, FXIVA_Base_Tributavel})
        w->installEventFilter(this);
    for (QWidget* w : {FXConta_Codigo, FXSubconta_codigo, FXDebito, FXCredito})
        ui::OnValidate(w, [this, w] { return runValidation(w); });
}

void frmMainDetails::Form_Load() {
    sm::guarded(Revuzavovev(), QStringLiteral("Form_Load"), [&] {
        sm::ControlFill(FXIVA_Tx_ID, QStringLiteral("SELECT * FROM vwTaxas_Iva ORDER BY tx"), QStringLiteral("descrit2"),
                        QStringLiteral("iva_id"));
        FXIVA_Tx_ID->setCurrentIndex(-1);
        DoPaint();
    });
}

bool frmMainDetails::isEditable() const { return !Command1->isHidden(); }

void frmMainDetails::showEditor() {
    if (!isVisible()) {
        const QScreen* s = QGuiApplication::primaryScreen();
        if (s) move(s->availableGeometry().center() - rect().center());
    }
    const bool first = !isVisible();
    show();
    raise();
    activateWindow();
    // The user starts with the account code.
    if (first) FXConta_Codigo->setFocus(Qt::OtherFocusReason);
}

// ---- Open, save, remove, paint --------------------------------------------------------

void frmMainDetails::DoOpen(int& id) {
    sm::guarded(Revuzavovev(), QStringLiteral("DoOpen"), [&] {
        ado::Connection& c = sm::Module().SqlServer;
        Diario_ID = id;
        // The entry's own date, not the copy a line takes when the entry is saved.
        ado::Recordset rs = c.openRecordset(
            QStringLiteral("SELECT tbZUR_Vazideviriv_Details.*, tbZUR_Vazideviriv.data AS data_lancamento, "
                           "tbZUR_Vazideviriv.lancamento_no FROM tbZUR_Vazideviriv_Details LEFT JOIN tbZUR_Vazideviriv "
                           "ON tbZUR_Vazideviriv_Details.lancamento_id = tbZUR_Vazideviriv.lancamento_id "
                           "WHERE tbZUR_Vazideviriv_Details.diario_id = ") +
            QString::number(id));
        if (!rs.eof()) {
            Lancamento_ID = toLong(rs.value(QStringLiteral("lancamento_id")));
            sm::ControlSet(FXData, rs.value(QStringLiteral("data_lancamento")), sm::FieldAuto);
            sm::ControlSet(FXLancamento_No, rs.value(QStringLiteral("lancamento_no")), sm::FieldAuto);
            int conta = toLong(rs.value(QStringLiteral("conta_id")));
            DoFillConta(conta);
            int subConta = toLong(rs.value(QStringLiteral("sub_conta_id")));
            DoFillSubConta(subConta);
            const struct {
                QWidget* control;
                const char* field;
            } values[] = {{FXDescrit_ID, "codigo"},
                          {FXDescrit, "descrit"},
                          {FXRef, "ref"},
                          {FXDebito, "debito"},
                          {FXCredito, "credito"},
                          {FXIVA, "iva"},
                          {FXIVA_Tx_ID, "iva_tx_id"},
                          {FXIVA_Base_Tributavel, "iva_base_tributavel"},
                          {FXIVA_Apuramento, "iva_apuramento"}};
            for (const auto& v : values)
                sm::ControlSet(v.control, rs.value(QLatin1String(v.field)), sm::FieldAuto);
        }
        ado::Recordset header = c.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv WHERE lancamento_id = ") +
                                                QString::number(Lancamento_ID));
        if (!header.eof()) isFinalizado_ = IsFinalised(header.value(QStringLiteral("finalizado")));
        for (QLineEdit* amount : {FXDebito, FXCredito, FXIVA_Base_Tributavel}) sm::ControlFormat(amount, sm::FieldEuro2);
        DoPaint();
        showEditor();
    });
}

void frmMainDetails::DoPaint() {
    sm::guarded(Revuzavovev(), QStringLiteral("DoPaint"), [&] {
        const bool vat = !isFinalizado_ && FXIVA->isChecked();
        if (isFinalizado_) {
            for (QLineEdit* e : {FXConta_Codigo, FXSubconta_codigo, FXDescrit_ID, FXDescrit, FXRef, FXDebito, FXCredito}) {
                e->setReadOnly(true);
                SetBackColor(e, ButtonFace);
            }
            for (QToolBar* bar : {FXConta_Find, FXSubconta_Find, Toolbar1})
                for (QAction* a : bar->actions()) a->setEnabled(false);
            FXIVA->setEnabled(false);
            Command1->hide();
            Command2->setText(QStringLiteral("&Fechar"));
        }
        // The VAT block: editable only while the tick is set; its values stay either way.
        FXIVA_Tx_ID_Label->setEnabled(vat);
        FXIVA_Base_Tributavel_Label->setEnabled(vat);
        FXIVA_Tx_ID->setEnabled(vat);
        FXIVA_Base_Tributavel->setEnabled(vat);
        FXIVA_Apuramento->setEnabled(vat);
        SetBackColor(FXIVA_Tx_ID, vat ? WindowColour : ButtonFace);
        SetBackColor(FXIVA_Base_Tributavel, vat ? WindowColour : ButtonFace);
    });
}

bool frmMainDetails::DoGravar() {
    ado::Connection& c = sm::Module().SqlServer;
    int inserted = 0;  // a new line's id, once its insert has answered
    try {
        // After a loss of the link told in this action (a look-up it cut), what the line
        // lacks is no news of its own: the save ends quietly.
        const auto refuse = [&](const QString& message, QWidget* focus) {
            if (sm::LostLinkTold()) return false;
            ui::MessageBox(message, ui::OKOnly | ui::Critical, kCaption);
            if (focus && isVisible()) ui::FocusBack(focus);
            return false;
        };
        const auto amountOf = [](QWidget* w) {
            const auto m = util::Money::fromText(sm::Tag(w));
            if (!m) throw err::typeMismatch();
            return *m;
        };
        // The amounts are kept to the cent only below the limit, whatever put them in the
        // fields: typed, or the balancing amount proposed for a new line.
        for (QLineEdit* amount : {FXDebito, FXCredito}) {
            if (sm::ControlValidateAmount(amount)) continue;
            if (isVisible()) ui::FocusBack(amount);
            return false;
        }
        const util::Money debito = amountOf(FXDebito);
        const util::Money credito = amountOf(FXCredito);
        if (debito.isZero() && credito.isZero())
            return refuse(QStringLiteral("Tem definir um valor para o campo débito ou crédito, não podem ser os dois "
                                         "iguais a zero."),
                          nullptr);
        if (!debito.isZero() && !credito.isZero())
            return refuse(QStringLiteral("Tem de definir um valor para um dos campos de débito ou crédito, não pode "
                                         "definir valor nos dois."),
                          FXDebito);
        // The ids that only a found account and sub-account give, not their descriptions.
        if (idOf(FXConta) == 0) return refuse(QStringLiteral("Tem de indicar a conta para este lançamento."), FXConta);
        if (idOf(FXSubconta) == 0)
            return refuse(QStringLiteral("Tem de indicar a subconta deste lançamento."), FXSubconta);

        // The line always takes its sub-account's own account.
        ado::Recordset sub = c.openRecordset(QStringLiteral("SELECT * FROM vwZUR_VuvUdedez WHERE sub_conta_id = ") +
                                             QString::number(idOf(FXSubconta)));
        if (!sub.eof()) {
            const int conta = toLong(sub.value(QStringLiteral("conta_id")));
            FXConta_Codigo->setText(text(sub.value(QStringLiteral("codigo"))));
            contaShown_ = FXConta_Codigo->text();
            FXConta->setText(text(sub.value(QStringLiteral("conta_descrit"))));
            sm::SetTag(FXConta, QString::number(conta));
        }

        if (!isNew_ && Diario_ID == 0) return false;
        return write(inserted);
    } catch (const std::exception& e) {
        rollbackOpen(c);
        // Lost with its link: one found written is a save like any other; otherwise the
        // editor stays open with what the user typed, to be saved again.
        if (const auto fate = sm::TellLostWrite(c, e, Revuzavovev(), QStringLiteral("DoGravar"),
                                                sm::WriteTextsOf(QStringLiteral("a linha"), true,
                                                                 QStringLiteral("a linha no lançamento"), kCaption))) {
            if (*fate != sm::WriteFate::Written) return false;
            if (isNew_) {
                Diario_ID = inserted;
                isNew_ = false;
            }
            return true;
        }
        const auto d = sm::Describe(e);
        ui::MessageBox(QStringLiteral("Erro: Não foi possível gravar as alterações. ") + d.second, ui::OKOnly);
        sm::ReportError(Revuzavovev(), QStringLiteral("DoGravar"), d.first, d.second);
        return false;
    }
}

// Inserts or updates the line in one transaction that first takes the lock of the
// entry's header: a line is never added to, or changed in, an entry finalised meanwhile,
// and a new line's identity comes back with its insert, before the insert counts as done
// (`inserted`).
bool frmMainDetails::write(int& inserted) {
    ado::Connection& c = sm::Module().SqlServer;
    const bool vat = FXIVA->isChecked();
    const QString conta = sm::SqlField(sm::Tag(FXConta), sm::SqlNumber);
    const QString subConta = sm::SqlField(sm::Tag(FXSubconta), sm::SqlNumber);
    const QString codigo = sm::SqlField(FXDescrit_ID->text(), sm::SqlText);
    const QString descrit = sm::SqlField(FXDescrit->text(), sm::SqlText);
    const QString ref = sm::SqlField(FXRef->text(), sm::SqlText);
    const QString debito = AmountLiteral(sm::Tag(FXDebito));
    const QString credito = AmountLiteral(sm::Tag(FXCredito));
    const QString taxa = sm::ControlSql(FXIVA_Tx_ID, sm::FieldAuto);
    const QString base = AmountLiteral(sm::Tag(FXIVA_Base_Tributavel));
    const QString apuramento = sm::ControlSql(FXIVA_Apuramento, sm::FieldAuto);

    c.beginWriteTrans();
    // A line opened through an id that has no line (no entry either) is refused below as
    // a line that no longer exists.
    if (const Refusal r = refusalLocked(c, Lancamento_ID, !isNew_ && Lancamento_ID == 0); r != Refusal::None) {
        c.rollbackTrans();
        showRefusal(r);
        return false;
    }
    if (isNew_) {
        ado::Recordset rs = c.openRecordset(
            QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, codigo, "
                           "descrit, ref, debito, credito, iva, iva_tx_id, iva_base_tributavel, iva_apuramento) "
                           "VALUES (") +
            QStringList{QString::number(Lancamento_ID), conta, subConta, codigo, descrit, ref, debito, credito}.join(
                QStringLiteral(", ")) +
            (vat ? QStringLiteral(", 1, ") + QStringList{taxa, base, apuramento}.join(QStringLiteral(", ")) +
                       QStringLiteral(")")
                 : QStringLiteral(", 0, Null, Null, Null)")) +
            QStringLiteral(" RETURNING diario_id"));
        const QVariant key = rs.eof() ? QVariant() : rs.value(0);
        if (key.isValid() && !key.isNull()) inserted = toLong(key);
        c.commitTrans();
        Diario_ID = inserted;
        isNew_ = false;
        return true;
    }
    const long touched = c.execute(
        QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET conta_id = ") + conta + QStringLiteral(", sub_conta_id = ") +
        subConta + QStringLiteral(", codigo = ") + codigo + QStringLiteral(", descrit = ") + descrit +
        QStringLiteral(", ref = ") + ref + QStringLiteral(", debito = ") + debito + QStringLiteral(", credito = ") + credito +
        (vat ? QStringLiteral(", iva = 1, iva_tx_id = ") + taxa + QStringLiteral(", iva_base_tributavel = ") + base +
                   QStringLiteral(", iva_apuramento = ") + apuramento
             : QStringLiteral(", iva = 0, iva_tx_id = null, iva_base_tributavel = null, iva_apuramento = null")) +
        QStringLiteral(" WHERE diario_id = ") + QString::number(Diario_ID));
    if (touched == 0) {
        c.rollbackTrans();
        ui::MessageBox(QStringLiteral("Não foi possível gravar as alterações. A linha já não existe."),
                       ui::OKOnly | ui::Critical, kCaption);
        return false;
    }
    c.commitTrans();
    return true;
}

bool frmMainDetails::DoRemove(int& p_ID) {
    ado::Connection& c = sm::Module().SqlServer;
    return sm::guarded(Revuzavovev(), QStringLiteral("DoRemove"), false, [&] {
        try {
            ado::Recordset rs = c.openRecordset(
                QStringLiteral("SELECT * FROM tbZUR_Vazideviriv_Details WHERE diario_id = ") + QString::number(p_ID));
            if (rs.eof()) return false;
            if (ui::MessageBox(QStringLiteral("Deseja mesmo remover esta linha do lançamento?"), ui::YesNo | ui::Question,
                               QStringLiteral("Remover Lançamento")) != ui::Yes)
                return false;
            const auto entry = util::Decimal::fromVariant(rs.value(QStringLiteral("lancamento_id")));
            const auto entryId = entry ? entry->toInt64() : std::nullopt;
            c.beginWriteTrans();
            if (const Refusal r = refusalLocked(c, entryId ? int(*entryId) : 0, true); r != Refusal::None) {
                c.rollbackTrans();
                showRefusal(r);
                return false;
            }
            c.execute(QStringLiteral("DELETE FROM tbZUR_Vazideviriv_Details WHERE Diario_ID = ") + QString::number(p_ID));
            c.commitTrans();
        } catch (const std::exception& e) {
            rollbackOpen(c);
            // Lost with its link: one found done is a removal like any other; otherwise the
            // entry's list keeps the line.
            const auto fate = sm::TellLostWrite(c, e, Revuzavovev(), QStringLiteral("DoRemove"),
                                                sm::WriteTextsOf(QStringLiteral("a remoção da linha"), true,
                                                                 QStringLiteral("a linha no lançamento"),
                                                                 QStringLiteral("Remover Lançamento")));
            if (!fate) throw;
            if (*fate != sm::WriteFate::Written) return false;
        } catch (...) {
            rollbackOpen(c);
            throw;
        }
        close();
        return true;
    });
}

// ---- New line and the buttons ----------------------------------------------------------

void frmMainDetails::DoInsert(int& id) {
    sm::guarded(Revuzavovev(), QStringLiteral("DoInsert"), [&] {
        isNew_ = true;
        if (id == 0) {
            close();
            return;
        }
        Lancamento_ID = id;
        ado::Connection& c = sm::Module().SqlServer;
        ado::Recordset header = c.openRecordset(QStringLiteral("SELECT * FROM tbZUR_Vazideviriv WHERE lancamento_id = ") +
                                                QString::number(id));
        if (header.eof()) {
            close();
            return;
        }
        sm::ControlSet(FXData, header.value(QStringLiteral("data")), sm::FieldAuto);
        sm::ControlSet(FXLancamento_No, header.value(QStringLiteral("Lancamento_No")), sm::FieldAuto);
        ado::Recordset sums = c.openRecordset(
            QStringLiteral("SELECT sum(debito) as debitos, sum(credito) as creditos FROM tbZUR_Vazideviriv_Details "
                           "WHERE lancamento_id = ") +
            QString::number(id));
        const Proposal p = sums.eof() ? Proposal{}
                                      : BalancingAmounts(sums.value(QStringLiteral("debitos")),
                                                         sums.value(QStringLiteral("creditos")));
        sm::ControlSet(FXDebito, p.debito.toVariant(), sm::FieldAuto);
        sm::ControlSet(FXCredito, p.credito.toVariant(), sm::FieldAuto);
        sm::ControlFormat(FXDebito, sm::FieldEuro2);
        sm::ControlFormat(FXCredito, sm::FieldEuro2);
        showEditor();
    });
}

void frmMainDetails::Command1_Click() {
    QPointer<frmMainDetails> self(this);
    sm::guarded(Revuzavovev(), QStringLiteral("Command1_Click"), [&] {
        if (!DoGravar()) return;
        hide();
        // The entry window refreshes and, while its totals differ, opens the next line; a
        // window that is gone is not called, and its failures are passed over, but for a
        // lost link: the line is saved and the editor goes, then the guard tells it once
        // (the entry window's list is not taken as read).
        QPointer<frmMain> main = MainClass;
        if (Diario_ID != 0 && main) {
            try {
                try {
                    int id = Diario_ID;
                    main->DoFillVazideviriv(id);
                } catch (const ado::LinkLost&) {
                    throw;
                } catch (const std::exception&) {
                }
                bool differ = true;
                try {
                    if (main) differ = main->FXTotal_Debitos->text() != main->FXTotal_Creditos->text();
                } catch (const std::exception&) {
                }
                try {
                    if (main && differ && !sm::LostLinkTold()) main->DoInsertLancamento();
                } catch (const ado::LinkLost&) {
                    throw;
                } catch (const std::exception&) {
                }
            } catch (const ado::LinkLost&) {
                if (self) close();
                throw;
            }
        }
        if (self) close();
    });
}

void frmMainDetails::Command2_Click() {
    sm::guarded(Revuzavovev(), QStringLiteral("Command2_Click"), [&] {
        Diario_ID = 0;
        Lancamento_ID = 0;
        isNew_ = false;
        close();
    });
}

// ---- Account and sub-account -----------------------------------------------------------

void frmMainDetails::clearConta() {
    sm::SetTag(FXConta, QString());
    FXConta->clear();
    FXConta_Codigo->clear();
    for (QLineEdit* e : {FXSubconta, FXSubconta_codigo}) {
        e->clear();
        sm::SetTag(e, QString());
    }
}

void frmMainDetails::clearSubConta() {
    sm::SetTag(FXSubconta, QString());
    FXSubconta->clear();
    FXSubconta_codigo->clear();
}

void frmMainDetails::DoFillConta(int& ID) {
    sm::guarded(Vazideviriv(), QStringLiteral("DoFillConta"), [&] {
        if (ID == 0) return clearConta();
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM tbZUR_Contas WHERE conta_id = ") + QString::number(ID));
        if (rs.eof()) return clearConta();
        sm::SetTag(FXConta, QString::number(ID));
        FXConta->setText(text(rs.value(QStringLiteral("descrit"))));
        FXConta_Codigo->setText(text(rs.value(QStringLiteral("codigo"))));
        contaShown_ = FXConta_Codigo->text();
        // A sub-account that is not under this account goes.
        if (!FXSubconta_codigo->text().startsWith(FXConta_Codigo->text())) {
            for (QLineEdit* e : {FXSubconta, FXSubconta_codigo}) {
                e->clear();
                sm::SetTag(e, QString());
            }
        }
        if (isVisible()) {
            // Back from the account picker: the editor is the window to go on in.
            if (!isActiveWindow()) {
                raise();
                activateWindow();
            }
            FXSubconta_codigo->setFocus(Qt::OtherFocusReason);
        }
    });
}

void frmMainDetails::DoFillSubConta(int& ID) {
    sm::guarded(Vazideviriv(), QStringLiteral("DoFillSubConta"), [&] {
        if (ID == 0) return clearSubConta();
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM vwZUR_VuvUdedez WHERE sub_conta_id = ") + QString::number(ID));
        if (rs.eof()) return clearSubConta();
        sm::SetTag(FXSubconta, QString::number(ID));
        FXSubconta->setText(text(rs.value(QStringLiteral("descrit"))));
        FXSubconta_codigo->setText(text(rs.value(QStringLiteral("codigo_completo"))));
        subContaShown_ = FXSubconta_codigo->text();
        // With no account shown, the sub-account's own (an account without a description
        // is shown without one).
        if (FXConta_Codigo->text().isEmpty()) {
            const int conta = toLong(rs.value(QStringLiteral("conta_id")));
            FXConta_Codigo->setText(text(rs.value(QStringLiteral("codigo"))));
            contaShown_ = FXConta_Codigo->text();
            FXConta->setText(text(rs.value(QStringLiteral("conta_descrit"))));
            sm::SetTag(FXConta, QString::number(conta));
        }
        if (isVisible()) FXDescrit_ID->setFocus(Qt::OtherFocusReason);
    });
}

// ---- Look-ups --------------------------------------------------------------------------

bool frmMainDetails::FXConta_Codigo_Validate() {
    bool accepted = true;
    sm::guarded(Vazideviriv(), QStringLiteral("FXConta_Codigo_Validate"), [&] {
        if (!isEditable()) return;
        const QString typed = FXConta_Codigo->text();
        // The code of the account shown, as a look-up wrote it: nothing to look up (and
        // the focus is not taken from where the user is going).
        if (!typed.isEmpty() && typed == contaShown_ && !sm::Tag(FXConta).isEmpty()) return;
        int id = 0;
        if (typed.isEmpty()) return DoFillConta(id);
        if (!util::IsNumeric(typed)) {
            ui::MessageBox(QStringLiteral("Tem de indicar um valor numérico para o código da conta."),
                           ui::OKOnly | ui::Information, kCaption);
            accepted = false;
            return;
        }
        // Compared as a number: 0011 finds 11; a fraction finds no account.
        if (const auto code = AccountCodeLiteral(typed)) {
            ado::Recordset rs = sm::Module().SqlServer.openRecordset(
                QStringLiteral("SELECT * FROM tbZUR_Contas WHERE codigo = ") + *code);
            if (!rs.eof()) id = toLong(rs.value(QStringLiteral("conta_id")));
        }
        DoFillConta(id);
    });
    // A code that could not be looked up for a lost link (the box told it) is not taken as
    // found or as none: the focus stays on it.
    if (sm::LostLinkTold()) accepted = false;
    return accepted;
}

bool frmMainDetails::FXSubconta_codigo_Validate() {
    bool accepted = true;
    sm::guarded(Vazideviriv(), QStringLiteral("FXSubconta_codigo_Validate"), [&] {
        if (!isEditable()) return;
        const QString typed = FXSubconta_codigo->text();
        if (!typed.isEmpty() && typed == subContaShown_ && !sm::Tag(FXSubconta).isEmpty()) return;
        int id = 0;
        if (typed.isEmpty()) return DoFillSubConta(id);
        if (!util::IsNumeric(typed)) {
            ui::MessageBox(QStringLiteral("Tem de indicar um valor numérico para o código da subconta."),
                           ui::OKOnly | ui::Information, kCaption);
            accepted = false;
            return;
        }
        // The full code as text, leading zeros included.
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM vwZUR_VuvUdedez WHERE codigo_completo = ") + sm::SqlField(typed, sm::SqlText));
        if (!rs.eof()) id = toLong(rs.value(QStringLiteral("sub_conta_id")));
        DoFillSubConta(id);
    });
    // A code that could not be looked up for a lost link (the box told it) is not taken as
    // found or as none: the focus stays on it.
    if (sm::LostLinkTold()) accepted = false;
    return accepted;
}

void frmMainDetails::FXSubconta_codigo_GotFocus() {
    sm::guarded(Vazideviriv(), QStringLiteral("FXSubconta_codigo_GotFocus"), [&] {
        if (!FXSubconta_codigo->text().isEmpty()) return FXSubconta_codigo->selectAll();
        if (FXConta_Codigo->text().isEmpty()) return;
        // Only the sub-account's own digits are left to type.
        FXSubconta_codigo->setText(FXConta_Codigo->text());
        FXSubconta_codigo->deselect();
        FXSubconta_codigo->setCursorPosition(FXSubconta_codigo->text().size());
    });
}

void frmMainDetails::FXDescrit_ID_LostFocus() {
    sm::guarded(Vazideviriv(), QStringLiteral("FXDescrit_ID_LostFocus"), [&] {
        if (!isEditable() || FXDescrit_ID->text().isEmpty()) return;
        ui::BusyScope busy;
        // Every code that contains the typed text, taken literally.
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM tbZUR_Vazideviriv_Codigos WHERE codigo LIKE ") +
            ContainsPattern(FXDescrit_ID->text()));
        if (rs.eof())
            FXDescrit_ID->clear();
        else
            sm::ControlSet(FXDescrit, rs.value(QStringLiteral("descrit")), sm::FieldAuto);
    });
}

void frmMainDetails::DoProcurarConta() {
    sm::guarded(Vazideviriv(), QStringLiteral("DoProcurarConta"), [&] {
        ui::BusyScope busy;
        auto* picker = new frmFindConta;
        picker->MainForm = this;
        picker->DoOpen();
    });
}

void frmMainDetails::DoProcurarSubconta() {
    sm::guarded(Vazideviriv(), QStringLiteral("DoProcurarSubconta"), [&] {
        com::Object search;
        {
            ui::BusyScope busy;
            search = com::createObject(kSearchClass);
            const sm::ModuleSession& session = sm::Module();
            com::call(search.get(), QStringLiteral("Login"), {session.SessionUser, session.SessionPassword});
        }
        // Only the sub-accounts of the account shown, when there is one.
        const QString conta = sm::Tag(FXConta);
        QVariantList args;
        if (!conta.trimmed().isEmpty() && conta != QLatin1String("0"))
            args = {QStringLiteral("ZUR_VUVUDEDEZ"), com::missing(), com::missing(), com::missing(),
                    QStringLiteral("conta_id = ") + sm::SqlField(conta, sm::SqlNumber), false, true};
        else
            args = {QStringLiteral("ZUR_VUVUDEDEZ"), com::missing(), com::missing(), com::missing(),
                    com::missing(),                  com::missing(), com::missing()};
        args << QVariant::fromValue<QObject*>(nullptr) << 0 << 0 << 0;
        int chosen = toLong(com::call(search.get(), QStringLiteral("Pesquisar"), args));
        if (chosen != 0) DoFillSubConta(chosen);
    });
}

void frmMainDetails::DoProcurarCodigos() {
    sm::guarded(Vazideviriv(), QStringLiteral("DoProcurarCodigos"), [&] {
        std::unique_ptr<frmCodigosLancamento> picker;
        {
            ui::BusyScope busy;
            picker = std::make_unique<frmCodigosLancamento>(this);
            picker->MainForm = this;
        }
        // A list of codes that could not be read is not offered empty: the box told it.
        if (sm::LostLinkTold()) return;
        picker->exec();
        if (picker->Cancelar || picker->ListView1->topLevelItemCount() == 0) return;
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM tbZUR_Vazideviriv_Codigos WHERE descrit_id = ") +
            sm::SqlField(picker->SelectedKey(), sm::SqlNumber));
        // A code deleted meanwhile empties both fields.
        sm::ControlSet(FXDescrit_ID, rs.eof() ? QVariant() : rs.value(QStringLiteral("codigo")), sm::FieldAuto);
        sm::ControlSet(FXDescrit, rs.eof() ? QVariant() : rs.value(QStringLiteral("descrit")), sm::FieldAuto);
    });
}

// ---- The fields' events ----------------------------------------------------------------

bool frmMainDetails::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QWidget*>(watched);
    if (!field || field->window() != this) return LineEditor::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn: {
        // Switching windows or opening a menu is no move between the window's fields,
        // unless the focus was moved while the window was not active (a finder's choice
        // moves it on): the field left then loses it now.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const bool reentered = field == reentering_;
        if (reentered) reentering_ = nullptr;
        if ((reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) && field == lastFocused_ &&
            !reentered)
            break;
        if (lastFocused_ && lastFocused_ != field && reason == Qt::ActiveWindowFocusReason) lostFocus(lastFocused_);
        lastFocused_ = field;
        // The field's own handling first, so that its selection is the one set here.
        watched->event(event);
        gotFocus(field);
        return true;
    }
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
        // Its loss runs now, once: when its window is active again it is not run again,
        // even where a box its loss showed took the focus before the field clicked had it.
        if (lastFocused_ == field) lastFocused_ = nullptr;
        lostFocus(field);
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        int code = -1;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            code = KeyEnter;
        else if (key->key() == Qt::Key_Plus && (key->modifiers() & Qt::KeypadModifier))
            code = KeyKeypadPlus;
        QPointer<QWidget> alive(field);
        const bool swallowed = keyDown(field, code);
        if (!alive) return true;
        if (!key->text().isEmpty() && code != KeyEnter) keyPress(field, key->text());
        if (swallowed) return true;
        break;
    }
    default:
        break;
    }
    return LineEditor::eventFilter(watched, event);
}

void frmMainDetails::gotFocus(QWidget* field) {
    if (field == FXDescrit) return sm::ControlGotFocus(FXDescrit, sm::FieldText);
    const char* handler = nullptr;
    if (field == FXConta_Codigo) handler = "FXConta_Codigo_GotFocus";
    else if (field == FXSubconta_codigo) return FXSubconta_codigo_GotFocus();
    else if (field == FXDescrit_ID) handler = "FXDescrit_ID_GotFocus";
    else if (field == FXDebito) handler = "FXDebito_GotFocus";
    else if (field == FXCredito) handler = "FXCredito_GotFocus";
    else if (field == FXIVA_Base_Tributavel) handler = "FXIVA_Base_Tributavel_GotFocus";
    if (!handler) return;
    sm::guarded(Vazideviriv(), QLatin1String(handler), [&] {
        if (field == FXConta_Codigo || field == FXDescrit_ID) return sm::ControlGotFocus(field, sm::FieldText);
        sm::ControlGotFocus(field, sm::FieldEuro2);
        if (field != FXIVA_Base_Tributavel) editingAmount_ = static_cast<QLineEdit*>(field);
    });
}

void frmMainDetails::lostFocus(QWidget* field) {
    if (field == FXDescrit) {
        sm::ControlLostFocus(FXDescrit, sm::FieldText);
        return;
    }
    if (field == FXDescrit_ID) return FXDescrit_ID_LostFocus();
    const char* handler = nullptr;
    if (field == FXDebito) handler = "FXDebito_LostFocus";
    else if (field == FXCredito) handler = "FXCredito_LostFocus";
    else if (field == FXIVA_Base_Tributavel) handler = "FXIVA_Base_Tributavel_LostFocus";
    if (!handler) return;
    sm::guarded(Vazideviriv(), QLatin1String(handler), [&] {
        if (field == editingAmount_) editingAmount_ = nullptr;
        sm::ControlLostFocus(field, sm::FieldEuro2);
    });
}

// The Validate event of a field (ui::OnValidate): true lets the focus go.
bool frmMainDetails::runValidation(QWidget* field) {
    // A focus change the validation itself makes, or the one that follows Enter's
    // validation, does not validate again.
    if (validating_ == field) return true;
    if (validatedByEnter_ == field) {
        validatedByEnter_ = nullptr;
        return true;
    }
    return validate(field);
}

bool frmMainDetails::validate(QWidget* field) {
    bool accepted = true;
    QWidget* outer = validating_;
    validating_ = field;
    if (field == FXConta_Codigo) {
        accepted = FXConta_Codigo_Validate();
    } else if (field == FXSubconta_codigo) {
        accepted = FXSubconta_codigo_Validate();
    } else {
        // An amount too large to keep to the cent is refused; rule N: an amount that is no
        // number (the empty text included) becomes 0.
        const char* handler = field == FXDebito ? "FXDebito_Validate" : "FXCredito_Validate";
        sm::guarded(Vazideviriv(), QLatin1String(handler), [&] {
            if (!sm::ControlValidate(field, sm::FieldEuro2)) {
                accepted = false;
                // Once the focus is back, the field shows the amount it keeps, ready to be
                // typed over: also when the focus comes back with its window (after the
                // box), or is there already.
                reentering_ = field;
                QTimer::singleShot(0, field, [this, field] {
                    if (reentering_ != field || !field->hasFocus()) return;
                    reentering_ = nullptr;
                    gotFocus(field);
                });
                return;
            }
            if (!util::TypedNumberText(static_cast<QLineEdit*>(field)->text())) {
                sm::SetTag(field, QStringLiteral("0"));
                sm::ControlFormat(field, sm::FieldEuro2);
            }
        });
    }
    validating_ = outer;
    if (!accepted) refused_ = field;
    else if (refused_ == field) refused_ = nullptr;
    return accepted;
}

// Rule N and the display form of an amount left while its window was not active (its
// focus-out never came).
void frmMainDetails::leaveAmount(QLineEdit* amount) {
    validate(amount);
    lostFocus(amount);
}

void frmMainDetails::zeroOther(QLineEdit* amount) {
    sm::ControlSet(amount, 0, sm::FieldAuto);
    sm::ControlFormat(amount, sm::FieldEuro2);
}

// Rule P: OK from a field, only while the line is editable. From an amount the typed
// text becomes its raw value first (its Validate and LostFocus run as the focus moves).
void frmMainDetails::okFrom(QWidget* field) {
    if (!isEditable()) return;
    if (field == FXDebito || field == FXCredito) {
        QPointer<frmMainDetails> self(this);
        Command1->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        if (!self) return;
        // A refused amount is typed again first: the focus is back in it.
        if (refused_ == field) return;
        if (editingAmount_ == field) leaveAmount(static_cast<QLineEdit*>(field));
        if (refused_) return;
    }
    Command1_Click();
}

bool frmMainDetails::keyDown(QWidget* field, int code) {
    const auto focus = [](QWidget* w) { w->setFocus(Qt::OtherFocusReason); };
    // Rule V: an amount has a value unless its text is empty or exactly 0.
    const auto hasValue = [](QLineEdit* e) { return !e->text().isEmpty() && e->text() != QLatin1String("0"); };
    // Enter in a code field: its validation, then on to the next field unless the code
    // was refused (one message per key press).
    const auto validateAndGo = [&](QWidget* next) {
        if (!validate(field)) return;
        validatedByEnter_ = field;
        focus(next);
        validatedByEnter_ = nullptr;
    };
    const char* handler = nullptr;
    std::function<void()> run;
    if (field == FXLancamento_No) {
        handler = "FXLancamento_No_KeyDown";
        if (code == KeyEnter) run = [&] { okFrom(field); };
    } else if (field == FXData) {
        return code == KeyEnter;
    } else if (field == FXConta_Codigo) {
        handler = "FXConta_Codigo_KeyDown";
        if (code == KeyEnter) run = [&] { validateAndGo(FXSubconta_codigo); };
        if (code == KeyKeypadPlus && isEditable()) run = [&] { DoProcurarConta(); };
    } else if (field == FXConta) {
        handler = "FXConta_KeyDown";
        if (code == KeyEnter) run = [&] { focus(FXSubconta); };
    } else if (field == FXSubconta_codigo) {
        handler = "FXSubconta_codigo_KeyDown";
        if (code == KeyEnter) run = [&] { validateAndGo(FXDescrit_ID); };
        if (code == KeyKeypadPlus && isEditable()) run = [&] { DoProcurarSubconta(); };
    } else if (field == FXSubconta) {
        handler = "FXSubconta_KeyDown";
        if (code == KeyEnter) run = [&] { focus(FXDescrit_ID); };
    } else if (field == FXDescrit_ID) {
        handler = "FXDescrit_ID_KeyDown";
        if (code == KeyEnter) run = [&] { focus(FXDescrit); };
        if (code == KeyKeypadPlus && isEditable()) run = [&] { DoProcurarCodigos(); };
    } else if (field == FXDescrit) {
        handler = "FXDescrit_KeyDown";
        if (code == KeyEnter) run = [&] { focus(FXRef); };
    } else if (field == FXRef) {
        handler = "FXRef_KeyDown";
        if (code == KeyEnter) run = [&] { focus(FXDebito); };
    } else if (field == FXDebito || field == FXCredito) {
        auto* amount = static_cast<QLineEdit*>(field);
        handler = field == FXDebito ? "FXDebito_KeyDown" : "FXCredito_KeyDown";
        if (code == KeyEnter)
            run = [&, amount] {
                if (hasValue(amount)) okFrom(amount);
                else focus(field == FXDebito ? static_cast<QWidget*>(FXCredito) : FXConta_Codigo);
            };
    } else if (field == FXIVA || field == FXIVA_Tx_ID || field == FXIVA_Base_Tributavel) {
        handler = field == FXIVA ? "FXIVA_KeyDown" : field == FXIVA_Tx_ID ? "FXIVA_Tx_ID_KeyDown" : "FXIVA_Base_Tributavel_KeyDown";
        if (code == KeyEnter) run = [&] { okFrom(field); };
    }
    if (run) sm::guarded(Vazideviriv(), QLatin1String(handler), run);
    // Enter and the finders' key are the editor's; the keypad's plus is not typed.
    return code == KeyEnter || (run && code == KeyKeypadPlus);
}

// Rule Z: typing in one amount sets the other to 0 (Enter does not); a line that cannot
// be edited is not touched.
void frmMainDetails::keyPress(QWidget* field, const QString& typed) {
    if (field != FXDebito && field != FXCredito) return;
    if (typed == QLatin1String("\r") || !isEditable()) return;
    sm::guarded(Vazideviriv(), QLatin1String(field == FXDebito ? "FXDebito_KeyPress" : "FXCredito_KeyPress"),
                [&] { zeroOther(field == FXDebito ? FXCredito : FXDebito); });
}

}  // namespace journal
