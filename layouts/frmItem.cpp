/*
 * Edits one line of the tbZUR_Balanco_Lumet layout table for the layout window that opens it: it
 * reads the line into its fields, builds a new line's code from its parent (or from the build's
 * prefix for its type) plus a two-character sub-code, and writes, inserts or deletes lines. After
 * each change it refills, selects or drops nodes in the matching tree of MainForm. IsNew, Ref_ID
 * and Tipo_ID must be set before Form_Load, because they decide what the load reads and which
 * statement Write issues. Every handler runs inside sm::guarded with Errors(). Save and DoRemove
 * also catch a lost link to the server and act on what the database then shows.
 */
#include "layouts/frmItem.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControlFill.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modKeyedTree.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "layouts/frmMain.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Twips.h"
#include "platform/ui/Validate.h"

namespace LAYOUTS_NS {
namespace {

const char* const kCaption = "Descrição de Conta";

// The layout window's hourglass while the editor works on the database for it; the
// pointer comes back on every way out.
class Hourglass {
public:
    // The cursor goes on the window passed in, not on this editor, and only when one is passed; a
    // null MainForm leaves every cursor as it was.
    explicit Hourglass(QWidget* window) : window_(window) {
        if (window_) window_->setCursor(Qt::WaitCursor);
    }
    // QPointer turns null if the window is destroyed while the work runs, so the destructor never
    // touches a deleted widget.
    ~Hourglass() {
        if (window_) window_->unsetCursor();
    }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    QPointer<QWidget> window_;
};

// Every statement of the editor goes through the module's SqlServer connection.
ado::Connection& db() { return sm::Module().SqlServer; }

QString number(int n) { return QString::number(n); }

// A whole number held in a field (Null and anything else that is not a number: 0).
int whole(const QVariant& v) {
    // An empty result, from Null or from a value that is no number, gives 0; an empty toInt64
    // result also gives 0; a field holding 3 gives 3.
    const auto d = util::Decimal::fromVariant(v);
    if (!d) return 0;
    const auto i = d->toInt64();
    return i ? int(*i) : 0;
}

// The number of dependants a count statement finds.
int count(const QString& sql) {
    ado::Recordset rs = db().openRecordset(sql);
    // The statement must name its count column "no"; a result with no row counts as 0.
    const int n = rs.eof() ? 0 : whole(rs.value(QStringLiteral("no")));
    rs.close();
    return n;
}

// Lines below the one with this code, of any type: longer codes that begin with it.
QString lowerLinesCondition(const QString& code, const QString& alias = QString()) {
    // The code's length goes in as a number literal: for the code 0102, four characters, the test
    // is len(codigo) > 4 with the first four characters equal to the code, so 010201 matches but
    // 0102 and 0103 do not.
    const QString n = sm::SqlField(code.size(), sm::SqlNumber);
    // With an alias, as in Remove's DELETE subquery "b", the column is qualified so it refers to
    // the inner table and not to the row being deleted.
    const QString column = alias.isEmpty() ? QStringLiteral("codigo") : alias + QStringLiteral(".codigo");
    return QStringLiteral("len(%1) > %2 AND substring(%1,1,%2) = (%3)")
        .arg(column, n, sm::SqlField(code, sm::SqlText));
}

// Accounts of the chart that point at the code on either side.
QString accountsCondition(const QString& code) {
    const QString c = sm::SqlField(code, sm::SqlText);
    // The same text literal fills both placeholders.
    return QStringLiteral("conta_activo = %1 OR conta_passivo = %1").arg(c);
}

// A field the user cannot change, on the button face.
void lock(QWidget* w) {
    // Base is the colour of the edit area; giving it the Button colour marks the field as fixed
    // without disabling it.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    w->setPalette(p);
}

void unlock(QWidget* w) {
    QPalette p = w->palette();
    // Base comes back from the application palette, not from the widget's earlier one, so this
    // undoes lock.
    p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Base));
    w->setPalette(p);
}

// After a write whose link to the server was lost: the ref_id of the stored line `refId`,
// or of the newest line of `code` (sm::ReadBackKey).
std::optional<qint64> storedLine(int refId) {
    // sm::ReadBackKey fills the ? with the argument given.
    return sm::ReadBackKey(db(), QStringLiteral("SELECT ref_id FROM tbZUR_Balanco_Lumet WHERE ref_id = ?"), refId);
}
std::optional<qint64> storedLineOfCode(const QString& code) {
    // A new line's ref_id never came back, so the line is found by its code; when several lines
    // share the code, the highest ref_id wins.
    return sm::ReadBackKey(
        db(), QStringLiteral("SELECT ref_id FROM tbZUR_Balanco_Lumet WHERE codigo = ? ORDER BY ref_id DESC LIMIT 1"), code);
}

const QString kMsgDescription = QStringLiteral("Tem de indicar uma descrição para a conta.");
const QString kMsgFormula = QStringLiteral(
    "Não é possível classificar esta conta como atribuível, porque está configurada como fórmula agregadora.");
const QString kMsgTwoDigits = QStringLiteral("Tem de indicar pelo menos dois algarismos, ex: '02'");
const QString kMsgNumeric = QStringLiteral("Tem de indicar um valor numérico válido, ex: '02'");

}  // namespace

sm::ErrorContext frmItem::Errors() {
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Varnel"), QStringLiteral("frmItem")};
    ctx.numbered = false;
    return ctx;
}

frmItem::frmItem(QWidget* parent) : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmItem"));
    // A close from the title bar frees the editor, as Unload does.
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
}

frmItem::~frmItem() = default;

void frmItem::buildControls() {
    setWindowTitle(QString::fromUtf8(kCaption));
    ui::SetTwipsSize(this, QSize(7500, 5490));
    // The size just set in twips becomes fixed, because the controls are placed at absolute
    // positions.
    setFixedSize(size());
    // Opens centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    using ui::Control;
    // Control positions are given in twips, like the window size.
    Frame1 = Control<QFrame>(this, "Frame1", QRect(0, 0, 7500, 855));
    Frame1->setAutoFillBackground(true);
    QPalette band = Frame1->palette();
    band.setColor(QPalette::Window, QColor(Qt::white));
    Frame1->setPalette(band);
    Label5 = Control<QLabel>(Frame1, "Label5", QRect(600, 300, 4500, 315), QStringLiteral("Descrição da Conta"));
    QFont bold = Label5->font();
    bold.setBold(true);
    bold.setPointSizeF(9.75);
    Label5->setFont(bold);
    Image1 = Control<QLabel>(Frame1, "Image1", QRect(6660, 180, 480, 480));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(sm::LayoutTreePictures().at(2).pixmap(32, 32));  // a line that takes accounts

    Frame2 = Control<QFrame>(this, "Frame2", QRect(120, 960, 7260, 3840));
    Frame2->setFrameShape(QFrame::StyledPanel);

    Label1 = Control<QLabel>(Frame2, "Label1", QRect(240, 270, 1020, 255), QStringLiteral("Código:"));
    FXCodigo = Control<QLineEdit>(Frame2, "FXCodigo", QRect(1320, 225, 1800, 315));
    // The code is shown but never typed: it comes from the line that was read or, for a new line,
    // from the parent or the build's prefix.
    FXCodigo->setReadOnly(true);
    lock(FXCodigo);
    FXCodigo_Sub_Label =
        Control<QLabel>(Frame2, "FXCodigo_Sub_Label", QRect(3300, 270, 1260, 255), QStringLiteral("Sub-código:"));
    // The sub-code and its label stay hidden for an existing line; only DoInsert shows them.
    FXCodigo_Sub_Label->setVisible(false);
    FXCodigo_Sub = Control<QLineEdit>(Frame2, "FXCodigo_Sub", QRect(4620, 225, 900, 315));
    FXCodigo_Sub->setAlignment(Qt::AlignCenter);
    FXCodigo_Sub->setVisible(false);

    Label2 = Control<QLabel>(Frame2, "Label2", QRect(240, 705, 1020, 255), QStringLiteral("Tipo:"));
    FXTipo_ID = Control<QComboBox>(Frame2, "FXTipo_ID", QRect(1320, 660, 3600, 315));
    FXTipo_ID->setEditable(false);
    // The type is set by the program (from the loaded line or from DoInsert's Tipo_ID), never by
    // the user.
    FXTipo_ID->setEnabled(false);

    Label3 = Control<QLabel>(Frame2, "Label3", QRect(240, 1140, 1020, 255), QStringLiteral("Descrição:"));
    FXDescrit = Control<QLineEdit>(Frame2, "FXDescrit", QRect(1320, 1095, 5700, 315));

    FXAtribuicao = Control<QCheckBox>(Frame2, "FXAtribuicao", QRect(1320, 1530, 5700, 285),
                                      QStringLiteral("Conta atribuível à estrutura do plano de contas"));

    Label4 = Control<QLabel>(Frame2, "Label4", QRect(240, 1965, 1020, 255), QStringLiteral("Fórmula:"));
    FXFormula = Control<QPlainTextEdit>(Frame2, "FXFormula", QRect(1320, 1920, 5700, 1680));
    FXFormula->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FXFormula->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves the focus out of the formula instead of inserting a tab character.
    FXFormula->setTabChangesFocus(true);

    Command1 = Control<QPushButton>(this, "Command1", QRect(4500, 4950, 1335, 375), QStringLiteral("&OK"));
    Command2 = Control<QPushButton>(this, "Command2", QRect(5985, 4950, 1335, 375), QStringLiteral("&Cancelar"));
    for (QPushButton* b : {Command1, Command2}) {
        // Neither button is a default, so Enter in a field does not press OK.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // Tab order: code, type, description, flag, formula, the buttons, and the sub-code last.
    setTabOrder(FXCodigo, FXTipo_ID);
    setTabOrder(FXTipo_ID, FXDescrit);
    setTabOrder(FXDescrit, FXAtribuicao);
    setTabOrder(FXAtribuicao, FXFormula);
    setTabOrder(FXFormula, Command1);
    setTabOrder(Command1, Command2);
    setTabOrder(Command2, FXCodigo_Sub);

    // Bound to clicked, which a user's click emits; Form_Load calls the rule itself after it sets
    // the flag.
    connect(FXAtribuicao, &QCheckBox::clicked, this, [this] { FXAtribuicao_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    // Runs when the focus leaves the sub-code; a false result keeps the focus in the field.
    ui::OnValidate(FXCodigo_Sub, [this] { return FXCodigo_Sub_Validate(); });
    // The filter passes focus entering and leaving the description on to sm::ControlGotFocus and
    // sm::ControlLostFocus.
    FXDescrit->installEventFilter(this);
}

bool frmItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FXDescrit) {
        if (event->type() == QEvent::FocusIn) sm::ControlGotFocus(FXDescrit, sm::FieldText);
        if (event->type() == QEvent::FocusOut) sm::ControlLostFocus(FXDescrit, sm::FieldText);
    }
    // Events always go on to the base class; the filter only watches.
    return QWidget::eventFilter(watched, event);
}

void frmItem::showEvent(QShowEvent* event) {
    // Loads before the base show. Because of loaded_, this does nothing on later shows or after
    // DoInsert or mnAbrir have already loaded the editor.
    Form_Load();
    QWidget::showEvent(event);
}

sm::WriteTexts frmItem::lostTexts(bool removal) const {
    // A removal changes only the first phrase; the other texts and the window title are the same
    // for both.
    return sm::WriteTextsOf(removal ? QStringLiteral("a remoção da conta") : QStringLiteral("a conta"), true,
                            QStringLiteral("a conta na estrutura contabilística"), windowTitle());
}

int frmItem::Message(const QString& text, int icon) {
    // Every box of the editor has only an OK button and carries the window title.
    return ui::MessageBox(text, ui::OKOnly | icon, windowTitle());
}

void frmItem::Unload() {
    hide();
    // Deletion is deferred, so code of this object still running after the call, such as the rest
    // of Write or DoInsert, runs on a live object.
    deleteLater();
}

void frmItem::Form_Load() {
    if (loaded_) return;
    // loaded_ is set before the work, so a load that fails is not tried again.
    loaded_ = true;
    sm::guarded(Errors(), QStringLiteral("Form_Load"), [&] {
        // The type list is filled on every load, new line or not, before the line or DoInsert sets
        // the type in it.
        sm::ControlFill(FXTipo_ID, QStringLiteral("SELECT * FROM tbZUR_Balanco_Lumet_Tipos"), QStringLiteral("descrit"),
                        QStringLiteral("tipo_id"));
        if (!IsNew) {
            ado::Recordset rs = db().openRecordset(
                QStringLiteral("SELECT * FROM tbZUR_Balanco_Lumet WHERE ref_id = ") + number(Ref_ID));
            if (!rs.eof()) {
                sm::ControlSet(FXCodigo, rs.value(QStringLiteral("codigo")), sm::FieldAuto);
                sm::ControlSet(FXDescrit, rs.value(QStringLiteral("descrit")), sm::FieldAuto);
                sm::ControlSet(FXTipo_ID, rs.value(QStringLiteral("tipo_id")), sm::FieldAuto);
                sm::ControlSet(FXAtribuicao, rs.value(QStringLiteral("atribuicao")), sm::FieldAuto);
                const QVariant formula = rs.value(QStringLiteral("formula"));
                // A Null formula arrives as an invalid QVariant and leaves the text empty.
                FXFormula->setPlainText(formula.isValid() ? formula.toString() : QString());
                const QVariant tipo = rs.value(QStringLiteral("tipo_id"));
                // A Null stored type leaves Tipo_ID as it was; Tipo_ID decides which tree a save
                // refills.
                if (tipo.isValid()) Tipo_ID = whole(tipo);
            }
            rs.close();
        }
        // Applies the flag and formula rule to the loaded values, so the formula starts locked or
        // open.
        FXAtribuicao_Click();
    });
}

void frmItem::FXAtribuicao_Click() {
    sm::guarded(Errors(), QStringLiteral("FXAtribuicao_Click"), [&] {
        // There are three cases. Unchecked: the formula can be edited. Checked with an empty
        // formula: the formula is locked. Checked with a formula: the flag is turned back off and
        // the user is told why.
        if (!FXAtribuicao->isChecked()) {
            FXFormula->setReadOnly(false);
            unlock(FXFormula);
        } else if (FXFormula->toPlainText().trimmed().isEmpty()) {
            FXFormula->setReadOnly(true);
            lock(FXFormula);
        } else {
            sm::ControlSet(FXAtribuicao, 0, sm::FieldAuto);  // runs the rule again
            Message(kMsgFormula, ui::Information);
        }
    });
}

QString frmItem::SubCodeRefusal() const {
    const QString sub = FXCodigo_Sub->text();
    // A code shorter than two characters accepts only a one-character sub-code and otherwise gives
    // the build's message5. A longer code needs exactly two numeric characters: "02" passes, "2"
    // gives kMsgTwoDigits and "0A" gives kMsgNumeric.
    if (FXCodigo->text().size() < 2)
        return sub.size() == 1 ? QString() : QString::fromUtf8(Build.message5);
    if (sub.size() != 2) return kMsgTwoDigits;
    if (!util::IsNumeric(sub)) return kMsgNumeric;
    return QString();
}

void frmItem::SubCodeLeft() {
    // Upper-cases only when the build asks for it and the field holds text.
    if (Build.upperSubCode && !FXCodigo_Sub->text().isEmpty())
        FXCodigo_Sub->setText(FXCodigo_Sub->text().toUpper());
}

bool frmItem::FXCodigo_Sub_Validate() {
    return sm::guarded(Errors(), QStringLiteral("FXCodigo_Sub_Validate"), true, [&] {
        const QString refusal = SubCodeRefusal();
        if (refusal.isEmpty()) {
            refusedFor_.clear();
            SubCodeLeft();
            return true;
        }
        // Remembers the widget that took the focus on the refused leave, typically OK or Cancel
        // clicked with the mouse, so that the button's click, which follows, is swallowed once.
        refusedFor_ = QApplication::focusWidget();
        Message(refusal, ui::Critical);
        return false;
    });
}

void frmItem::Command1_Click() {
    // A press that only tried to move the focus out of a refused sub-code is used up here and the
    // mark is cleared.
    if (refusedFor_ == Command1) {
        refusedFor_.clear();
        return;
    }
    Save();
}

void frmItem::Command2_Click() {
    if (refusedFor_ == Command2) {
        refusedFor_.clear();
        return;
    }
    // Reached without the focus leaving the sub-code (its access key): the field's
    // rules hold all the same.
    if (FXCodigo_Sub->hasFocus() && !FXCodigo_Sub_Validate()) return;
    Unload();
}

void frmItem::DoInsert(int& Parent_Ref_ID, int& Tipo_ID_) {
    sm::guarded(Errors(), QStringLiteral("DoInsert"), [&] {
        // IsNew must be set before Form_Load, so the load reads no line.
        IsNew = true;
        Hourglass busy(MainForm);
        Tipo_ID = Tipo_ID_;
        Form_Load();
        // Form_Load must run first, because it fills the type list that this selection searches.
        sm::ControlSet(FXTipo_ID, Tipo_ID, sm::FieldAuto);

        if (Parent_Ref_ID != 0) {
            ado::Recordset rs = db().openRecordset(QStringLiteral("SELECT * FROM tbZUR_Balanco_Lumet WHERE ref_id = ") +
                                                   number(Parent_Ref_ID));
            if (rs.eof()) {
                // Removed meanwhile, by another window or workstation: there is nothing to
                // create a line under.
                rs.close();
                Unload();
                return;
            }
            // The flag counts when its whole value is nonzero; the formula makes the parent an
            // aggregate when it is neither Null nor empty.
            const bool assignable = whole(rs.value(QStringLiteral("atribuicao"))) != 0;
            const QVariant formula = rs.value(QStringLiteral("formula"));
            const bool aggregate = formula.isValid() && !formula.toString().isEmpty();
            // The parent's code, taken before rs closes, becomes the start of the new line's code.
            sm::ControlSet(FXCodigo, rs.value(QStringLiteral("codigo")), sm::FieldAuto);
            rs.close();
            if (assignable || aggregate) {
                Message(QStringLiteral("Não é possível criar uma conta dependente de uma formula agregadora ou conta "
                                       "atribuível ao plano de contas."),
                        ui::Critical);
                Unload();
                return;
            }
        } else {
            // A root line's code starts with the build's prefix for its type.
            sm::ControlSet(FXCodigo, QString::fromUtf8(Build.prefixOf(Tipo_ID)), sm::FieldAuto);
        }

        QString proposal;
        if (Parent_Ref_ID != 0) {
            const QString code = FXCodigo->text();
            const QString n = sm::SqlField(code.size(), sm::SqlNumber);
            // The children are the lines exactly two characters longer whose first characters
            // equal the parent's code, in code order.
            ado::Recordset rs = db().openRecordset(
                QStringLiteral("SELECT * FROM tbZUR_Balanco_Lumet WHERE substring(codigo,1,%1)=%2 AND len(codigo) = "
                               "(%1+2) ORDER BY  codigo")
                    .arg(n, sm::SqlField(code, sm::SqlText)));
            // The first position, counted from 1, whose child is numbered otherwise; the
            // count goes on past children whose last two characters are no number.
            int k = 1;
            int found = 0;
            // k advances on every row, even after found is set. Children ending 01, 02, 04 give
            // found = 3 at the third row; a child ending AB does not parse, so it sets nothing,
            // but it still takes its position.
            for (; !rs.eof(); rs.moveNext(), ++k) {
                if (found) continue;
                const QString last = rs.value(QStringLiteral("codigo")).toString().right(2);
                const auto d = util::Decimal::parse(last);
                if (d && *d != util::Decimal::fromInteger(k)) found = k;
            }
            rs.close();
            // With no gap, k has run one past the last child: children 01, 02 and 03 leave k = 4.
            if (!found) found = k;
            // Numbers below 10 get a leading zero: 3 gives "03" and 12 gives "12".
            proposal = found < 10 ? QStringLiteral("0") + number(found) : number(found);
        } else {
            // A root line's sub-code proposal is the build's rootSegment.
            proposal = QString::fromUtf8(Build.rootSegment);
        }
        sm::ControlSet(FXCodigo_Sub, proposal, sm::FieldAuto);

        // The window is shown last, after every field is set; showEvent's Form_Load then does
        // nothing, since loaded_ is already set.
        FXCodigo_Sub->setVisible(true);
        FXCodigo_Sub_Label->setVisible(true);
        show();
    });
}

void frmItem::Save() {
    // The hourglass is made outside guarded, so it lasts until guarded has returned, including its
    // handling of an error.
    Hourglass busy(MainForm);
    sm::guarded(Errors(), QStringLiteral("Command1_Click"), [&] {
        try {
            // Write's own refusals return without throwing; only a failed statement reaches the
            // catch.
            Write();
        } catch (const std::exception& e) {
            const auto fate = sm::TellLostWrite(db(), e, Errors(), QStringLiteral("Command1_Click"), lostTexts(false));
            // An empty fate means the error was no lost link; it is rethrown to guarded and
            // reported under Command1_Click.
            if (!fate) throw;
            AfterLostSave(*fate);
        }
    });
}

void frmItem::Write() {
    // A description of only spaces is refused, but the text is written untrimmed.
    if (FXDescrit->text().trimmed().isEmpty()) {
        Message(kMsgDescription, ui::Information);
        return;
    }
    const QString d = sm::SqlField(FXDescrit->text(), sm::SqlText);
    // The flag's SQL literal comes from ControlSql; the description and formula come from SqlField
    // as text.
    const QString a = sm::ControlSql(FXAtribuicao, sm::FieldAuto);
    const QString f = sm::SqlField(FXFormula->toPlainText(), sm::SqlText);

    if (!IsNew) {
        const QString code = FXCodigo->text();
        const QString c = sm::SqlField(code, sm::SqlText);
        // Only a checked flag runs the test for lines below the code, whatever their type.
        if (FXAtribuicao->isChecked() &&
            count(QStringLiteral("SELECT COUNT(*) as no FROM tbZUR_Balanco_Lumet WHERE ") +
                  lowerLinesCondition(code)) != 0) {
            Message(QStringLiteral("A conta %1 tem outras contas dependentes! Não pode definir esta conta como "
                                   "atribuível à estrutura do plano de contas.")
                        .arg(c),
                    ui::Information);
            return;
        }
        // Only the description, flag and formula change; an existing line's code and type are
        // never rewritten.
        const long touched = db().execute(
            QStringLiteral("UPDATE tbZUR_Balanco_Lumet SET descrit = %1, atribuicao = %2, formula = %3 WHERE ref_id = %4")
                .arg(d, a, f, number(Ref_ID)));
        // No row touched means the ref_id no longer exists.
        if (touched == 0) {
            // Removed meanwhile: say so, and show the tree as it now is.
            Message(QStringLiteral("A conta já não existe na base de dados."), ui::Information);
            // An empty key refills the tree without selecting a node.
            RefillAndReselect(QString());
            Unload();
            return;
        }
        // Tree keys are "#" followed by the code, the same form that SelectNode and DropNode take.
        RefillAndReselect(QStringLiteral("#") + code);
    } else {
        // The field's rules hold even when the focus never left it.
        const QString refusal = SubCodeRefusal();
        if (!refusal.isEmpty()) {
            Message(refusal, ui::Critical);
            // The focus goes back to the sub-code, so the user can correct it.
            ui::FocusBack(FXCodigo_Sub);
            return;
        }
        SubCodeLeft();
        // The full code is the prefix plus the sub-code: 0102 and 03 give 010203.
        const QString code = FXCodigo->text() + FXCodigo_Sub->text();
        const QString c = sm::SqlField(code, sm::SqlText);
        ado::Recordset rs =
            db().openRecordset(QStringLiteral("SELECT * FROM tbZUR_Balanco_Lumet WHERE upper(codigo) = upper(%1)").arg(c));
        const bool taken = !rs.eof();
        rs.close();
        if (taken) {
            Message(QStringLiteral("O código %1 já existe na base de dados! Tem de indicar um código de conta "
                                   "diferente.")
                        .arg(c),
                    ui::Information);
            return;
        }
        // Never a line without a type: with no type selected, the editor's own.
        QString t = sm::ControlSql(FXTipo_ID, sm::FieldAuto);
        // ControlSql gives the literal "null" when no type is selected; the editor's Tipo_ID is
        // written in its place.
        if (t == QLatin1String("null")) t = number(Tipo_ID);
        // The identity comes back with the insert itself: no second statement can lose it.
        ado::Recordset added =
            db().openRecordset(QStringLiteral("INSERT INTO tbZUR_Balanco_Lumet (codigo, descrit, tipo_id, atribuicao, "
                                              "formula) VALUES (%1, %2, %3, %4, %5) RETURNING ref_id")
                                   .arg(c, d, t, a, f));
        // Ref_ID takes the new ref_id; a result with no row leaves it 0.
        if (!added.eof()) Ref_ID = whole(added.value(0));
        RefillAndReselect(QStringLiteral("#") + code);
    }
    // Reached only after an update or insert; every refusal returned earlier and leaves the editor
    // open.
    Unload();
}

void frmItem::AfterLostSave(sm::WriteFate fate) {
    // Not written: the editor keeps what the user typed for another save, and the tree
    // already shows what is stored.
    if (fate == sm::WriteFate::NotWritten) return;
    // A new line's code is both fields together; an existing line's code is FXCodigo alone.
    const QString code = IsNew ? FXCodigo->text() + FXCodigo_Sub->text() : FXCodigo->text();
    const std::optional<qint64> stored =
        IsNew ? storedLineOfCode(code) : storedLine(Ref_ID);
    // The tree is refilled whenever the line is found stored, for a Written fate and for an
    // Unknown one alike.
    if (stored) RefillAndReselect(QStringLiteral("#") + code);
    if (fate == sm::WriteFate::Written) {
        // As after a save.
        if (IsNew && stored) Ref_ID = int(*stored);
        Unload();
    }
    // Unknown: the editor stays open, as its change is not known to be stored; the tree
    // shows what is stored once the database can be read, else what it showed before.
}

void frmItem::RefillAndReselect(const QString& key) {
    // Nothing is refilled once the layout window has closed.
    if (!MainForm) return;
    // Any tree number other than 1 refills the second tree.
    const int tree = Build.treeOf(Tipo_ID);
    if (tree == 1) MainForm->Fill_Tree_1();
    else MainForm->Fill_Tree_2();
    // The node is selected after the refill, so the key is looked up in the rebuilt tree.
    if (!key.isEmpty()) MainForm->SelectNode(tree, key);
}

void frmItem::DoRemove(int& pRef_ID) {
    Hourglass busy(MainForm);
    sm::guarded(Errors(), QStringLiteral("DoRemove"), [&] {
        const int id = pRef_ID;
        QString code;
        // Remove fills code and tipo as soon as it reads the line, so the catch can drop the right
        // node even when the DELETE itself lost the link.
        int tipo = 0;
        try {
            Remove(id, code, tipo);
        } catch (const std::exception& e) {
            const auto fate = sm::TellLostWrite(db(), e, Errors(), QStringLiteral("DoRemove"), lostTexts(true));
            if (!fate) throw;
            // What is stored decides: the node goes only with the line. Not written, or
            // the database not readable now, the tree keeps what it showed.
            if (*fate != sm::WriteFate::NotWritten && storedLine(id) == 0) {
                if (MainForm) MainForm->DropNode(Build.treeOf(tipo), QStringLiteral("#") + code);
                Unload();
            }
        }
    });
}

void frmItem::Remove(int id, QString& code, int& tipo) {
    ado::Recordset rs =
        db().openRecordset(QStringLiteral("SELECT * FROM tbZUR_Balanco_Lumet WHERE ref_id = ") + number(id));
    // A line already gone asks nothing and does nothing; the editor stays hidden and is freed by
    // frmMain's next NewItemForm or by its destructor.
    if (rs.eof()) return;
    code = rs.value(QStringLiteral("codigo")).toString();
    const QString descrit = rs.value(QStringLiteral("descrit")).toString();
    tipo = whole(rs.value(QStringLiteral("tipo_id")));
    rs.close();

    // Only Yes goes on; DefaultButton1 makes the first button, Yes, the default answer.
    if (ui::MessageBox(QStringLiteral("Deseja mesmo remover a conta '%1 - %2'?").arg(code, descrit),
                       ui::YesNo | ui::Question | ui::DefaultButton1, QStringLiteral("Remover Conta")) != ui::Yes)
        return;

    // Whatever the line's flag: accounts may still name it, and lines may hang below.
    const auto refusal = [&]() -> QString {
        // Accounts in tbZUR_Contas that name the code on either side refuse the removal first;
        // lines below the code refuse it second.
        if (count(QStringLiteral("SELECT COUNT(*) as no FROM tbZUR_Contas WHERE ") + accountsCondition(code)) != 0)
            return QStringLiteral(
                "Não é possível remover esta conta porque a mesma tem registos dependentes no plano de contas.");
        if (count(QStringLiteral("SELECT COUNT(*) as no FROM tbZUR_Balanco_Lumet WHERE ") + lowerLinesCondition(code)) !=
            0)
            return QStringLiteral("Não é possível remover esta conta porque a mesma outras contas dependentes.");
        return QString();
    };
    QString refused = refusal();
    if (refused.isEmpty()) {
        // The tests again, in the statement itself: a dependant added meanwhile keeps
        // the line.
        const long removed = db().execute(
            QStringLiteral("DELETE FROM tbZUR_Balanco_Lumet WHERE ref_id = %1 AND NOT EXISTS (SELECT 1 FROM "
                           "tbZUR_Contas WHERE %2) AND NOT EXISTS (SELECT 1 FROM tbZUR_Balanco_Lumet b WHERE %3)")
                .arg(number(id), accountsCondition(code), lowerLinesCondition(code, QStringLiteral("b"))));
        // When the DELETE removed nothing, the tests run again to say why. If they now pass, for
        // example because the line was removed elsewhere meanwhile, refused stays empty and the
        // node is dropped as after a removal.
        if (removed == 0) refused = refusal();
    }
    if (!refused.isEmpty()) {
        Message(refused, ui::Information);
        return;
    }
    // The node goes from the tree of the line's stored type.
    if (MainForm) MainForm->DropNode(Build.treeOf(tipo), QStringLiteral("#") + code);
    Unload();
}

}  // namespace LAYOUTS_NS
