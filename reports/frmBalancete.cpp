/*
 * Builds the trial-balance settings window and turns its settings into a document. The constructor
 * places the controls in twips, Form_Load fills the level lists and the year's dates, and the two
 * build buttons either open a viewer or call DoReport. DoReport counts the build in busy_ through
 * Busy. build then reads the template, replaces the header placeholders, repeats the template's
 * row block once for each row of the server's result, and fills the captions and totals before
 * saving. busy_ and unloaded_ together keep the window alive until a build that runs pending
 * events is over, and make presses during a build do nothing.
 */
#include "reports/frmBalancete.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "Shared_Modules/modCode.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modRtfTemplate.h"
#include "platform/error/Error.h"
#include "platform/paths/Paths.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Twips.h"
#include "reports/frmBalanceteProgress.h"
#include "reports/frmBalanceteVisualizar.h"
#include "reports/modReports.h"
#include "platform/dates/Dates.h"

namespace mapas {
namespace {

// ReadTemplate reads this name, DefaultOutFile derives the output path from it, and the lost-read
// message is given it.
const char* const kTemplate = "Balancete.doc";

// The value columns in their fixed order: the check box that ticks each, the result
// column and the caption the document gives it.
struct ValueColumn {
    QCheckBox* frmBalancete::*box;
    const char* column;
    const char* caption;
};
// build shares this order with totals[] and sums[]: index i of each means the same column, the
// first five are summed from class rows and the sixth is derived. Ticked columns take val and cap
// slots in this order, e.g. with only Crédito and Saldo Acumulado ticked they become <<val1>> and
// <<val2>>.
const ValueColumn kColumns[] = {
    {&frmBalancete::FXDebito, "debitos", "Débito"},
    {&frmBalancete::FXCredito, "creditos", "Credito"},
    {&frmBalancete::FXSaldo, "saldo", "Saldo"},
    {&frmBalancete::FXDebito_AC, "debitos_ac", "Débito Acumulado"},
    {&frmBalancete::FXCredito_AC, "creditos_ac", "Crédito Acumulado"},
    {&frmBalancete::FXSaldo_AC, "saldo_ac", "Saldo Acumulado"},
};

// Every placeholder a row can hold; they are blanked in the document when it has no row block or
// the result has no rows.
const QStringList& rowPlaceholders() {
    static const QStringList list = {
        QStringLiteral("<<codigo_descrit_idented>>"), QStringLiteral("<<codigo_descrit>>"),
        QStringLiteral("<<codigo>>"), QStringLiteral("<<conta_descrit>>"), QStringLiteral("<<val1>>"),
        QStringLiteral("<<val2>>"), QStringLiteral("<<val3>>"), QStringLiteral("<<val4>>"),
        QStringLiteral("<<val5>>"), QStringLiteral("<<val6>>")};
    return list;
}

// Starts ticked, so every value column is included until the user clears it.
QCheckBox* check(QWidget* parent, const char* name, const QString& text, const QRect& twips) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(true);
    ui::SetTwipsGeometry(c, twips);
    return c;
}

QComboBox* levels(QWidget* parent, const char* name, const QRect& twips) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(false);
    ui::SetTwipsGeometry(c, twips);
    return c;
}

// A ledger page: the picture of the header band.
QPixmap ledgerPicture() {
    // Drawn in code at 36 by 36 pixels: a rounded page with four ruled lines and one vertical
    // rule.
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 100, 150), 2));
    p.setBrush(QColor(235, 241, 250));
    p.drawRoundedRect(QRectF(5, 2, 26, 32), 3, 3);
    p.setPen(QPen(QColor(70, 100, 150), 1.5));
    for (int y = 10; y <= 28; y += 6) p.drawLine(QPointF(10, y), QPointF(26, y));
    p.drawLine(QPointF(19, 7), QPointF(19, 30));
    return pm;
}

}  // namespace

sm::ErrorContext frmBalancete::Errors() { return WindowErrors(QStringLiteral("frmBalancete")); }

// Raises busy_ for the life of a scope and lowers it through endBusy on normal exit or a throw, so
// the deferred deletion still happens after a failed build.
class frmBalancete::Busy {
public:
    explicit Busy(frmBalancete* w) : w_(w) { ++w_->busy_; }
    ~Busy() { w_->endBusy(); }

private:
    frmBalancete* w_;
};

void frmBalancete::endBusy() {
    // A window closed while its build let events run goes once the build is over.
    if (--busy_ == 0 && unloaded_) deleteLater();
}

frmBalancete::frmBalancete(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmBalancete"));
    // Closing alone does not delete the window; closeEvent and endBusy decide when deleteLater
    // runs.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
    // Created once the controls exist, because anchors names them.
    layout_ = new sm::FormLayout(this, [this](sm::FormLayout& l) { anchors(l); }, Errors());
}

frmBalancete::~frmBalancete() = default;

void frmBalancete::buildControls() {
    setWindowTitle(QStringLiteral("Balancete"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    ui::SetTwipsSize(this, QSize(12240, 8910));
    // The size just set in twips becomes fixed, matching the fixed-size hint above.
    setFixedSize(size());
    // Centred on the primary screen's free area; without a screen the window stays where Qt puts
    // it.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAutoFillBackground(true);
    QPalette white = Frame1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Frame1->setPalette(white);
    ui::SetTwipsGeometry(Frame1, QRect(0, 0, 12240, 855));
    Image1 = NewLabel(Frame1, "Image1", QString(), QRect(180, 120, 600, 600));
    Image1->setPixmap(ledgerPicture());
    Label1 = NewLabel(Frame1, "Label1", QString::fromUtf8("Definições do Balancete"), QRect(960, 270, 6000, 330));
    QFont bold = Label1->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    Label1->setFont(bold);

    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::StyledPanel);
    ui::SetTwipsGeometry(Frame2, QRect(0, 855, 12240, 7200));

    Label3 = NewLabel(Frame2, "Label3", QString::fromUtf8("Descrição do Mapa (Balancete):"), QRect(240, 300, 3000, 285));
    FXDescrit = new QLineEdit(QString::fromUtf8("Balancete Analítico"), Frame2);
    FXDescrit->setObjectName(QStringLiteral("FXDescrit"));
    ui::SetTwipsGeometry(FXDescrit, QRect(3300, 240, 8640, 345));

    Label13 = NewLabel(Frame2, "Label13", QStringLiteral("Tipo de Balancete:"), QRect(240, 780, 3000, 285));
    Frame4 = new QFrame(Frame2);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setFrameShape(QFrame::Box);
    ui::SetTwipsGeometry(Frame4, QRect(240, 1095, 5400, 1380));
    auto option = [this](const char* name, const QString& text, int top) {
        auto* o = new QRadioButton(text, Frame4);
        o->setObjectName(QLatin1String(name));
        ui::SetTwipsGeometry(o, QRect(240, top, 4900, 300));
        return o;
    };
    Option1 = option("Option1", QStringLiteral("Balancete Normal"), 150);
    Option2 = option("Option2", QString::fromUtf8("Balancete de Regularizações"), 540);
    Option3 = option("Option3", QStringLiteral("Balancete de Encerramento"), 930);
    Option1->setChecked(true);

    Label4 = NewLabel(Frame2, "Label4", QStringLiteral("Detalhe das Contas:"), QRect(6000, 1140, 2600, 285));
    FXNivel = levels(Frame2, "FXNivel", QRect(8700, 1095, 3240, 345));
    Label9 = NewLabel(Frame2, "Label9", QString::fromUtf8("Espaços entre:"), QRect(6000, 1590, 2600, 285));
    FXNivel_Espacos = levels(Frame2, "FXNivel_Espacos", QRect(8700, 1545, 3240, 345));
    Label7 = NewLabel(Frame2, "Label7", QStringLiteral("Data Inicio:"), QRect(6000, 2040, 2600, 285));
    FXData_Inicio = NewDatePicker(Frame2, "FXData_Inicio", QRect(8700, 1995, 3240, 345));
    Label8 = NewLabel(Frame2, "Label8", QStringLiteral("Data Fim:"), QRect(6000, 2490, 2600, 285));
    FXData_Fim = NewDatePicker(Frame2, "FXData_Fim", QRect(8700, 2445, 3240, 345));

    Label12 = NewLabel(Frame2, "Label12", QStringLiteral("Conta Inicio:"), QRect(240, 2940, 1700, 285));
    FXConta_Inicio = new QLineEdit(QStringLiteral("1"), Frame2);
    FXConta_Inicio->setObjectName(QStringLiteral("FXConta_Inicio"));
    FXConta_Inicio->setAlignment(Qt::AlignRight);
    FXConta_Inicio->setMaxLength(32767);
    ui::SetTwipsGeometry(FXConta_Inicio, QRect(2040, 2895, 3600, 345));
    Label11 = NewLabel(Frame2, "Label11", QStringLiteral("Conta Fim:"), QRect(6000, 2940, 2600, 285));
    FXConta_Fim = new QLineEdit(QStringLiteral("99999"), Frame2);
    FXConta_Fim->setObjectName(QStringLiteral("FXConta_Fim"));
    FXConta_Fim->setAlignment(Qt::AlignRight);
    FXConta_Fim->setMaxLength(15);
    ui::SetTwipsGeometry(FXConta_Fim, QRect(8700, 2895, 3240, 345));

    Label5 = NewLabel(Frame2, "Label5", QStringLiteral("Mostrar apenas contas do balancete com valores:"),
                   QRect(240, 3480, 5000, 285));
    FXOnlyValues = check(Frame2, "FXOnlyValues", QString(), QRect(5400, 3450, 300, 330));
    Label6 = NewLabel(Frame2, "Label6", QStringLiteral("Mostrar vuvudedez e respectivos valores agregados:"),
                   QRect(240, 3900, 5000, 285));
    FXVuvudedez = check(Frame2, "FXVuvudedez", QString(), QRect(5400, 3870, 300, 330));

    Label2 = NewLabel(Frame2, "Label2", QStringLiteral("Campos a incluir no resultado:"), QRect(240, 4440, 5000, 285));
    Frame3 = new QFrame(Frame2);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setFrameShape(QFrame::Box);
    ui::SetTwipsGeometry(Frame3, QRect(240, 4755, 11700, 1140));
    FXDebito = check(Frame3, "FXDebito", QString::fromUtf8("Valor de Débito"), QRect(240, 180, 3600, 330));
    FXCredito = check(Frame3, "FXCredito", QString::fromUtf8("Valor de Crédito"), QRect(4080, 180, 3600, 330));
    FXSaldo = check(Frame3, "FXSaldo", QStringLiteral("Saldo"), QRect(7920, 180, 3600, 330));
    FXDebito_AC = check(Frame3, "FXDebito_AC", QString::fromUtf8("Débito Acumulado"), QRect(240, 630, 3600, 330));
    FXCredito_AC = check(Frame3, "FXCredito_AC", QString::fromUtf8("Crédito Acumulado"), QRect(4080, 630, 3600, 330));
    FXSaldo_AC = check(Frame3, "FXSaldo_AC", QStringLiteral("Saldo Acumulado"), QRect(7920, 630, 3600, 330));

    Command2 = ui::Control<QPushButton>(this, "Command2", QRect(7140, 8280, 1560, 435), QStringLiteral("&Visualizar"));
    Command3 = ui::Control<QPushButton>(this, "Command3", QRect(8820, 8280, 1680, 435), QStringLiteral("&Exportar Word"));
    Command1 = ui::Control<QPushButton>(this, "Command1", QRect(10620, 8280, 1440, 435), QStringLiteral("&Fechar"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

    Label10 = NewBusyLabel(this, QRect(240, 8355, 6600, 285));
}

void frmBalancete::anchors(sm::FormLayout& l) {
    int order = 1, taxa = 1;
    l.Rpl_Expand_Along(Frame1, order, taxa);
    order = 1; taxa = 1;
    l.Rpl_Expand_Along(Frame2, order, taxa);
    order = 1; taxa = 1;
    l.Rpl_Expand_Bottom(Frame2, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Along(Command1, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Bottom(Command1, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Bottom(Command2, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Bottom(Command3, order, taxa);
}

void frmBalancete::Form_Load() {
    sm::guarded(Errors(), QStringLiteral("Form_Load"), [&] {
        layout_->SaveSize();
        // Both lists get the same seven entries, "Nível 1" at index 0 up to "Nível 7" at index 6.
        for (QComboBox* list : {FXNivel, FXNivel_Espacos}) {
            list->clear();
            for (int i = 1; i <= 7; ++i) list->addItem(QString::fromUtf8("Nível %1").arg(i));
        }
        // Index 3 selects "Nível 4" and index 1 selects "Nível 2"; build turns the spacing index
        // back into a code length by adding one.
        FXNivel->setCurrentIndex(3);
        FXNivel_Espacos->setCurrentIndex(1);
        // The period is the server's year.
        auto serverYear = [] {
            const std::optional<int> year = ServerYear();
            // A server that gives no year throws; guarded reports it and the dates stay as they
            // were.
            if (!year) throw err::invalidUseOfNull();
            return *year;
        };
        // The year is asked for separately for each date.
        FXData_Inicio->setDate(QDate(serverYear(), 1, 1));
        FXData_Fim->setDate(QDate(serverYear(), 12, 31));
    });
}

void frmBalancete::closeEvent(QCloseEvent* event) {
    unloaded_ = true;
    event->accept();
    // While a build is running, deletion waits for endBusy.
    if (busy_ == 0) deleteLater();
}

void frmBalancete::Command1_Click() {
    sm::guarded(Errors(), QStringLiteral("Command1_Click"), [&] { close(); });
}

void frmBalancete::Command2_Click() {
    sm::guarded(Errors(), QStringLiteral("Command2_Click"), [&] {
        if (busy_) return;
        // Held across the viewer's Form_Load, which fills it from the server, so a close of this
        // window meanwhile waits and the export button is ignored.
        Busy busy(this);
        auto* viewer = new frmBalanceteVisualizar();
        // The viewer reads this window's settings through Main while it fills.
        viewer->Main = this;
        viewer->Form_Load();
        // A viewer that marked itself unloaded while filling, as on a lost read, is never shown
        // and deletes itself.
        if (!viewer->Unloaded()) viewer->show();
    });
}

void frmBalancete::Command3_Click() {
    sm::guarded(Errors(), QStringLiteral("Command3_Click"), [&] {
        if (busy_) return;
        QString outFile;
        // An empty path lets build choose the default output file.
        const QString written = DoReport(outFile);
        if (written == QLatin1String("False")) return;
        // The shell opens the file with the program folder as working folder.
        sm::HandToDesktop(QStringLiteral("open"), written, paths::programFolder() + QLatin1Char('/'));
    });
}

QString frmBalancete::StringRTF(const QString& Str) {
    return sm::guarded(Errors(), QStringLiteral("StringRTF"), QString(), [&] { return sm::StringRTF(Str); });
}

void frmBalancete::showBusy(bool on) {
    if (on) setCursor(Qt::WaitCursor);
    else unsetCursor();
    Label10->setVisible(on);
    repaint();
}

// Busy wraps the build here too, so a call through the meta-object system is counted like a button
// press.
QString frmBalancete::DoReport(QString& OutFile) {
    Busy busy(this);
    return build(OutFile);
}

QString frmBalancete::build(QString& outFile) {
    const QString failed = QStringLiteral("False");
    // The progress window deletes itself on close, by its timer or its close button, so this
    // pointer turns null and each use checks it.
    QPointer<frmBalanceteProgress> progress;
    try {
        showBusy(true);
        progress = new frmBalanceteProgress();
        progress->show();

        sm::RtfTemplate doc;
        // A template that cannot be read ends the build with "False" and no message from here.
        if (!doc.ReadTemplate(QLatin1String(kTemplate))) {
            showBusy(false);
            if (progress) progress->close();
            return failed;
        }
        // The chosen path is written back to the caller's variable.
        if (outFile.isEmpty()) outFile = sm::RtfTemplate::DefaultOutFile(QLatin1String(kTemplate));

        doc.Replace(QStringLiteral("<<descrit>>"), StringRTF(FXDescrit->text()));
        // Two formats of the server date joined by a space, with the server date read once for
        // each part.
        const QString today = util::Format(sm::ServerDate(), QStringLiteral("dd mmmm")) + QLatin1Char(' ') +
                              util::Format(sm::ServerDate(), QStringLiteral("yyyy"));
        doc.Replace(QStringLiteral("<<data>>"), StringRTF(today));
        doc.Replace(QStringLiteral("<<data_inicio>>"),
                    StringRTF(util::FormatDate(dates::At(FXData_Inicio->date()), QStringLiteral("dd-mm-yyyy"))));
        doc.Replace(QStringLiteral("<<data_fim>>"),
                    StringRTF(util::FormatDate(dates::At(FXData_Fim->date()), QStringLiteral("dd-mm-yyyy"))));

        // The template row holding any of these three placeholders is taken out, to be repeated
        // once per result row; isValid is false when the template has none.
        const sm::RowBlock block = doc.CutRowBlock({QStringLiteral("<<codigo>>"),
                                                    QStringLiteral("<<codigo_descrit_idented>>"),
                                                    QStringLiteral("<<codigo_descrit>>")});
        // Totals of the class rows: debits, credits, balance, and the three accumulated.
        util::Money totals[6];
        if (!block.isValid()) {
            doc.Blank(rowPlaceholders());
        } else {
            // The server call is made from this window's current settings.
            ado::Recordset rows = RunCall(BuildCall(*this));
            if (progress) progress->DataReceived();
            // An empty result still blanks every row placeholder, as a missing row block does.
            if (rows.eof()) doc.Blank(rowPlaceholders());
            // Length of the code prefix that groups rows: "Nível 2" at index 1 gives 2.
            const int spacing = FXNivel_Espacos->currentIndex() + 1;
            QString previous;
            auto text = [&rows, this](const char* column) {
                const QVariant v = rows.value(QLatin1String(column));
                // A column missing from the row prints the shared null-cell text instead of an RTF
                // string.
                return v.isValid() ? StringRTF(util::ValueText(v)) : sm::NullCellText();
            };
            for (; !rows.eof(); rows.moveNext()) {
                const QVariant code = rows.value(QStringLiteral("codigo"));
                // A row without a code stops the whole build through the catch below.
                if (!code.isValid()) throw err::invalidUseOfNull();
                const QString codigo = util::ValueText(code);
                // A blank row goes before a row that has a classe value and starts a new prefix:
                // with spacing 2, going from code 1101 to 1201 compares 11 with 12 and inserts
                // one. The first row never gets one, since previous is still empty; previous is
                // updated on every row, with or without classe.
                if (!previous.isEmpty() && rows.value(QStringLiteral("classe")).isValid() &&
                    codigo.left(spacing) != previous)
                    doc.PutRow(sm::RtfTemplate::BlankRow(block, rowPlaceholders()));
                previous = codigo.left(spacing);

                sm::FieldValues values = {{QStringLiteral("<<codigo_descrit_idented>>"), text("codigo_descrit_idented")},
                                          {QStringLiteral("<<codigo_descrit>>"), text("codigo_descrit")},
                                          {QStringLiteral("<<codigo>>"), text("codigo")},
                                          {QStringLiteral("<<conta_descrit>>"), text("descrit")}};
                // Only rows whose trimmed code is one character add to the totals. The first five
                // are rounded to two places and summed. The sixth is overwritten with accumulated
                // debit less accumulated credit whenever the row has saldo_ac, e.g. 150.00 and
                // 40.00 give 110.00.
                if (codigo.trimmed().size() == 1) {
                    for (int i = 0; i < 5; ++i)
                        if (auto m = util::Money::fromVariant(rows.value(QLatin1String(kColumns[i].column))))
                            totals[i] += m->rounded(2);
                    if (rows.value(QStringLiteral("saldo_ac")).isValid()) totals[5] = totals[3] - totals[4];
                }
                // Ticked columns fill <<val1>> onward without gaps, and the slots left up to six
                // are blanked, e.g. three ticked columns leave <<val4>> to <<val6>> blank.
                int slot = 0;
                for (const ValueColumn& c : kColumns) {
                    if (!(this->*c.box)->isChecked()) continue;
                    const QVariant v = rows.value(QLatin1String(c.column));
                    values.push_back({QStringLiteral("<<val%1>>").arg(++slot),
                                      v.isValid() ? util::Format(v, QStringLiteral("#,##0.00")) : sm::NullCellText()});
                }
                while (slot < 6) values.push_back({QStringLiteral("<<val%1>>").arg(++slot), sm::BlankText()});
                doc.PutRow(sm::RtfTemplate::FillRow(block, values));
            }
            rows.close();
        }

        // Captions use the same numbering as the row values, so <<capN>> heads the column in
        // <<valN>>.
        int slot = 0;
        for (const ValueColumn& c : kColumns)
            if ((this->*c.box)->isChecked())
                doc.Replace(QStringLiteral("<<cap%1>>").arg(++slot), QString::fromUtf8(c.caption));
        // Totals are written for all six columns, ticked or not, in kColumns order.
        const char* const sums[] = {"<<SUMDebitos>>", "<<SUMCreditos>>", "<<SUMSaldo>>",
                                    "<<SUMDebitosAC>>", "<<SUMCreditosAC>>", "<<SUMSaldoAC>>"};
        for (int i = 0; i < 6; ++i)
            doc.Replace(QLatin1String(sums[i]), util::Format(totals[i].toVariant(), QStringLiteral("#,##0.00")));
        while (slot < 6) doc.Replace(QStringLiteral("<<cap%1>>").arg(++slot), sm::BlankText());

        doc.Save(outFile);

        if (progress) progress->Built();
        showBusy(false);
        if (progress) progress->CloseSoon();
        return outFile;
    } catch (const std::exception& e) {
        // Whatever failed, the cursor and notice are restored and the progress window is closed
        // before the message.
        showBusy(false);
        if (progress) progress->close();
        // The document is written whole at its end: a read cut on the way leaves the
        // earlier one in place, and the box says this one was not made.
        if (!sm::TellLostRead(e, Errors(), QStringLiteral("DoReport"),
                              sm::ReadTextsOf(QStringLiteral("o balancete"), false, QLatin1String(kTemplate),
                                              windowTitle())))
            sm::TellReportFailure(Errors(), QStringLiteral("DoReport"), e);
        return failed;
    }
}

}  // namespace mapas
