/*
 * Implements the trial-balance viewer: a list of the rows that the settings window's current
 * choices bring from the server, their class totals in six boxes below, and a print button.
 * Command2_Click in the settings window sets Main, then Form_Load sizes the window to the screen
 * and Fill reads the rows. Fill keeps the call so that a later print can repeat it after the
 * settings window is gone. filling_ and unloaded_ keep a viewer closed during its fill alive until
 * Fill ends, and anchors moves all change of width into the first column.
 */
#include "reports/frmBalanceteVisualizar.h"

#include <QCloseEvent>
#include <algorithm>
#include <QDateEdit>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "platform/error/Error.h"
#include "platform/ui/Twips.h"
#include "reports/frmBalancete.h"
#include "reports/frmBalanceteProgress.h"
#include "platform/dates/Dates.h"

namespace mapas {
namespace {

// Result columns in list order: kAmounts[i] is list column i+1 and total box i.
const char* const kAmounts[] = {"debitos", "creditos", "saldo", "debitos_ac", "creditos_ac", "saldo_ac"};

// The first column never gets narrower than this (twips).
constexpr int MinFirstColumn = 600;

// The list's small icon: a ledger row.
QIcon rowIcon() {
    // Drawn once, on the first call, and shared afterwards.
    static const QIcon icon = [] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QColor(70, 100, 150));
        p.setBrush(QColor(235, 241, 250));
        p.drawRect(2, 2, 11, 11);
        p.drawLine(4, 6, 11, 6);
        p.drawLine(4, 9, 11, 9);
        return QIcon(pm);
    }();
    return icon;
}

// A read-only total box on the row under the list, placed at the given left in twips.
QLineEdit* totalBox(QWidget* parent, const char* name, int left) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignRight);
    box->setReadOnly(true);
    ui::SetTwipsGeometry(box, QRect(left, 7920, 1590, 330));
    return box;
}

}  // namespace

sm::ErrorContext frmBalanceteVisualizar::Errors() {
    return WindowErrors(QStringLiteral("frmBalanceteVisualizar"));
}

frmBalanceteVisualizar::frmBalanceteVisualizar(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmBalanceteVisualizar"));
    // Closing alone does not delete the viewer; closeEvent and Fill decide when.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
    layout_ = new sm::FormLayout(this, [this](sm::FormLayout& l) { anchors(l); }, Errors());
}

frmBalanceteVisualizar::~frmBalanceteVisualizar() = default;

void frmBalanceteVisualizar::buildControls() {
    setWindowTitle(QString::fromUtf8("Visualização de Balancetes"));
    ui::SetTwipsSize(this, QSize(14790, 9090));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAutoFillBackground(true);
    QPalette window = Frame1->palette();
    window.setColor(QPalette::Window, window.color(QPalette::Base));
    Frame1->setPalette(window);
    ui::SetTwipsGeometry(Frame1, QRect(-90, 0, 16890, 735));
    Label1 = new QLabel(QString::fromUtf8("Balancete Analítico"), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    ui::SetTwipsGeometry(Label1, QRect(405, 225, 4245, 375));
    QFont title(QStringLiteral("Arial"), 12);
    title.setBold(true);
    title.setItalic(true);
    Label1->setFont(title);
    Label2 = new QLabel(QStringLiteral("Datas"), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::SetTwipsGeometry(Label2, QRect(6525, 225, 7980, 375));
    QFont period(QStringLiteral("Arial"));
    period.setPointSizeF(11.25);
    period.setBold(true);
    period.setItalic(true);
    Label2->setFont(period);
    QPalette grey = Label2->palette();
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Dark));
    Label2->setPalette(grey);

    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::StyledPanel);
    ui::SetTwipsGeometry(Frame2, QRect(-45, 665, 14955, 8835));

    ListView1 = new QTreeWidget(Frame2);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ui::SetTwipsGeometry(ListView1, QRect(165, 225, 14550, 7530));
    // A flat, read-only list that selects whole rows.
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setAllColumnsShowFocus(true);
    const struct {
        const char* heading;
        int width;
    } columns[] = {{"Conta Descrição", 5400}, {"Débito", 1440},           {"Crédito", 1440},
                   {"Saldo", 1440},           {"Débito Acumulado", 1440}, {"Crédito Acumulado", 1440},
                   {"Saldo Acumulado", 1440}};
    ListView1->setColumnCount(7);
    QStringList headings;
    for (const auto& c : columns) headings << QString::fromUtf8(c.heading);
    ListView1->setHeaderLabels(headings);
    QHeaderView* header = ListView1->header();
    // Without stretch, the last column keeps its set width; anchors makes the first column absorb
    // size changes.
    header->setStretchLastSection(false);
    // The amount columns at their design width, or wider where their headings need it to
    // show whole; the first column gives up what they take, so that the last still ends
    // inside the list.
    int taken = 0;
    // Example: if an amount heading needs 14 pixels more than its design width, the column takes
    // its size hint and taken grows by 14, so the first column loses 14 × TwipsPerPixel twips.
    for (int i = 1; i < 7; ++i) {
        ListView1->headerItem()->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
        const int width = std::max(ui::ToPixels(columns[i].width), header->sectionSizeHint(i));
        taken += width - ui::ToPixels(columns[i].width);
        ListView1->setColumnWidth(i, width);
    }
    // Kept in twips and unclamped; the minimum applies only when the width is set.
    firstColumnTwips_ = columns[0].width - taken * ui::TwipsPerPixel;
    ListView1->setColumnWidth(0, ui::ToPixels(std::max(firstColumnTwips_, MinFirstColumn)));

    FXDebito = totalBox(Frame2, "FXDebito", 4815);
    FXCredito = totalBox(Frame2, "FXCredito", 6480);
    FXSaldo = totalBox(Frame2, "FXSaldo", 8145);
    FXDebito_AC = totalBox(Frame2, "FXDebito_AC", 9810);
    FXCredito_AC = totalBox(Frame2, "FXCredito_AC", 11475);
    FXSaldo_AC = totalBox(Frame2, "FXSaldo_AC", 13140);

    Command1 = new QPushButton(QStringLiteral("&Imprimir"), Frame2);
    Command1->setObjectName(QStringLiteral("Command1"));
    ui::SetTwipsGeometry(Command1, QRect(180, 7875, 1410, 420));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmBalanceteVisualizar::anchors(sm::FormLayout& l) {
    int order = 1, taxa = 1;
    l.Rpl_Expand_Along(Frame2, order, taxa);
    order = 1; taxa = 1;
    l.Rpl_Expand_Bottom(Frame2, order, taxa);
    order = 1; taxa = 1;
    l.Rpl_Expand_Along(ListView1, order, taxa);
    order = 1; taxa = 1;
    l.Rpl_Expand_Bottom(ListView1, order, taxa);
    for (QLineEdit* box : {FXDebito, FXCredito, FXSaldo, FXDebito_AC, FXCredito_AC, FXSaldo_AC}) {
        order = 2; taxa = 1;
        l.Rpl_Move_Along(box, order, taxa);
        order = 2; taxa = 1;
        l.Rpl_Move_Bottom(box, order, taxa);
    }
    order = 2; taxa = 1;
    l.Rpl_Move_Bottom(Command1, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Along(Label2, order, taxa);
    order = 1; taxa = 1;
    l.Rpl_Expand_Along(Frame1, order, taxa);
    // The first column takes the change of width. A width the user gave it by dragging
    // its heading is where the change starts from.
    if (ListView1->columnWidth(0) != ui::ToPixels(std::max(firstColumnTwips_, MinFirstColumn)))
        firstColumnTwips_ = ListView1->columnWidth(0) * ui::TwipsPerPixel;
    // A window 1000 twips wider than SavedWidth adds 1000 twips to the first column; a narrower
    // one takes them off, down to no less than MinFirstColumn as shown.
    firstColumnTwips_ += ui::TwipsSize(this).width() - l.SavedWidth;
    ListView1->setColumnWidth(0, ui::ToPixels(std::max(firstColumnTwips_, MinFirstColumn)));
}

sm::ReadTexts frmBalanceteVisualizar::lostRead() const {
    return sm::ReadTextsOf(QStringLiteral("o balancete"), false, QString(), QStringLiteral("Balancete"));
}

void frmBalanceteVisualizar::Form_Load() {
    sm::guarded(Errors(), QStringLiteral("Form_Load"), [&] {
        layout_->SaveSize();
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect screen = s->availableGeometry();
            // Covers the screen's available area in twips, starting 50 twips in from the left and
            // ending 425 twips short of its bottom.
            const int width = screen.width() * ui::TwipsPerPixel, height = screen.height() * ui::TwipsPerPixel;
            ui::SetTwipsGeometry(this, QRect(screen.left() * ui::TwipsPerPixel + 50, screen.top() * ui::TwipsPerPixel,
                                             width - 50, height - 425));
        }
        Fill();
    });
}

void frmBalanceteVisualizar::closeEvent(QCloseEvent* event) {
    unloaded_ = true;
    event->accept();
    // A viewer closed while it fills goes once the filling is over.
    if (!filling_) deleteLater();
}

void frmBalanceteVisualizar::Fill() {
    // Set for the whole fill, a throw included, so a close meanwhile only marks unloaded_.
    filling_ = true;
    QPointer<frmBalanceteProgress> progress;
    try {
        setCursor(Qt::WaitCursor);
        repaint();
        progress = new frmBalanceteProgress();
        progress->show();
        // Main must be set before Form_Load; without it the fill stops with an error report.
        if (!Main) throw err::objectNotSet();
        // The title is kept in title_ for a print made after Main has closed.
        title_ = Main->FXDescrit->text();
        Label1->setText(title_);
        // The period is shown as two dd-mm-yyyy dates joined by "  a  ".
        Label2->setText(util::FormatDate(dates::At(Main->FXData_Inicio->date()), QStringLiteral("dd-mm-yyyy")) +
                        QStringLiteral("  a  ") +
                        util::FormatDate(dates::At(Main->FXData_Fim->date()), QStringLiteral("dd-mm-yyyy")));
        for (QLabel* caption : {Label1, Label2}) sm::FitCaption(caption);
        // The call is kept in call_ so that a print can repeat the same read once Main has closed.
        call_ = BuildCall(*Main);
        ado::Recordset rows = RunCall(call_);
        if (progress) progress->DataReceived();
        ShowRows(rows);
        if (progress) progress->Built();
        unsetCursor();
        repaint();
        if (progress) progress->CloseSoon();
    } catch (const std::exception& e) {
        // On any failure the wait cursor is dropped and the progress window is closed before the
        // message.
        unsetCursor();
        if (progress) progress->close();
        // A read cut by a lost link shows no viewer: no rows would read as a trial
        // balance with nothing in it.
        if (sm::TellLostRead(e, Errors(), QStringLiteral("Fill"), lostRead())) {
            // Marked unloaded without a close, so the caller never shows it and the end of Fill
            // deletes it.
            unloaded_ = true;
        } else {
            const auto d = sm::Describe(e);
            // Any other error is reported under "Fill", and the viewer, unless closed meanwhile,
            // is still shown with whatever rows were listed.
            sm::ReportError(Errors(), QStringLiteral("Fill"), d.first, d.second);
        }
    }
    filling_ = false;
    // Any close during the fill, or a lost read, deletes the viewer only at this point.
    if (unloaded_) deleteLater();
}

void frmBalanceteVisualizar::ShowRows(ado::Recordset& rows) {
    util::Money totals[6];
    int amounts[6];
    // Field positions are looked up once; a negative index marks a column the result lacks, and
    // that column is shown blank.
    for (int i = 0; i < 6; ++i) amounts[i] = rows.fieldIndex(QLatin1String(kAmounts[i]));
    const int codigo = rows.fieldIndex(QStringLiteral("codigo"));
    const QIcon icon = rowIcon();
    // A single space, not an empty text, fills amount cells that are missing or round to zero.
    const QString blank = QStringLiteral(" ");
    // The rows are made apart and given to the list at once, so that the list tells its
    // view of them once, not at every cell; should a row fail, those made before it are
    // still shown.
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.recordCount());
    struct Give {
        QTreeWidget* list;
        QList<QTreeWidgetItem*>& items;
        // Runs on every exit from the block below, a throw included, and hands over whatever items
        // exist.
        ~Give() { list->addTopLevelItems(items); }
    };
    {
        const Give give{ListView1, items};
        for (int n = 1; !rows.eof(); rows.moveNext(), ++n) {
            // Class rows, those with a one-character trimmed code, feed the totals, summed as read
            // without rounding.
            if (rows.value(codigo).toString().trimmed().size() == 1) {
                for (int i = 0; i < 6; ++i)
                    if (auto m = util::Money::fromVariant(rows.value(amounts[i]))) totals[i] += *m;
            }
            // Items are made without a parent and belong to the list once Give hands them over.
            auto* item = new QTreeWidgetItem;
            items.append(item);
            item->setText(0, sm::ListField(rows, QStringLiteral("codigo_descrit_idented"), sm::ListText));
            // Each row keeps its 1-based position as "#n" in the user role.
            item->setData(0, Qt::UserRole, QStringLiteral("#%1").arg(n));
            item->setIcon(0, icon);
            for (int i = 0; i < 6; ++i) {
                // Each amount read once: blank when it is 0 to the ten-thousandth (as kept).
                const auto d = amounts[i] < 0 ? std::nullopt : util::Decimal::fromVariant(rows.value(amounts[i]));
                item->setText(i + 1, d && !d->roundsToZero(util::Money::Decimals) ? sm::ListAmountText(*d) : blank);
                item->setTextAlignment(i + 1, Qt::AlignRight | Qt::AlignVCenter);
            }
        }
    }
    rows.close();
    QLineEdit* boxes[] = {FXDebito, FXCredito, FXSaldo, FXDebito_AC, FXCredito_AC, FXSaldo_AC};
    // Totals are set as values and then shown in the two-decimal number format.
    for (int i = 0; i < 6; ++i) sm::ControlSet(boxes[i], totals[i].toVariant(), sm::FieldAuto);
    for (QLineEdit* box : boxes) sm::ControlFormat(box, sm::FieldNumber2);
}

frmBalanceteVisualizar::Print frmBalanceteVisualizar::PrintedReport() {
    // The rows and title follow the settings window as it stands; once it has closed,
    // the settings this viewer was built from.
    const bool open = Main && !Main->Unloaded();
    // Print carries the report, the rows and the window caption to Command1_Click.
    Print print;
    rptBalancete& report = print.report;
    report.SetCaption(QStringLiteral("section2"), QStringLiteral("FXDescrit"), open ? Main->FXDescrit->text() : title_);
    report.SetCaption(QStringLiteral("section2"), QStringLiteral("FXDatas"), Label2->text());
    const struct {
        const char* label;
        QLineEdit* box;
    } footer[] = {{"FXDebitos", FXDebito},       {"FXCreditos", FXCredito},       {"FXSaldo", FXSaldo},
                  {"FXDebitos_AC", FXDebito_AC}, {"FXCreditos_AC", FXCredito_AC}, {"FXSaldo_AC", FXSaldo_AC}};
    // The footer shows the totals as the boxes display them, not recomputed.
    for (const auto& f : footer) report.SetCaption(QStringLiteral("section5"), QLatin1String(f.label), f.box->text());
    // The rows are read from the server again at every print.
    print.rows = RunCall(open ? BuildCall(*Main) : call_);
    print.caption = open ? Main->windowTitle() : QStringLiteral("Balancete");
    return print;
}

void frmBalanceteVisualizar::Command1_Click() {
    sm::guarded(Errors(), QStringLiteral("Command1_Click"), [&] {
        try {
            Print print = PrintedReport();
            print.report.Show(print.caption, print.rows);
        } catch (const std::exception& e) {
            // A lost read is told to the user and ends the print; any other error goes on to
            // guarded, which reports it.
            if (!sm::TellLostRead(e, Errors(), QStringLiteral("Command1_Click"), lostRead())) throw;
        }
    });
}

}  // namespace mapas
