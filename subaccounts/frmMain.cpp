// The card: its controls, load, look, layout, field handlers, main toolbar, the
// self-closing timer and the call-back on close.
#include "subaccounts/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modCode.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modNotRead.h"
#include "Shared_Modules/modSession.h"
#include "Shared_Modules/modParentsForm.h"
#include "Shared_Modules/modRtfTemplate.h"
#include "platform/error/Error.h"
#include "platform/paths/Paths.h"
#include "platform/dates/Dates.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/DateFields.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Twips.h"
#include "platform/ui/Validate.h"
#include "subaccounts/frmFindConta.h"
#include "subaccounts/modVuvUdedez.h"

namespace subaccounts {

namespace {


QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& twips) {
    return sm::PlaceControl(new QLabel(text, parent), name, twips);
}

void setBold(QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

// The background of a text box or list, kept as the system colour's number too.
void setBackColor(QWidget* w, qlonglong colour) {
    // The colour's number is kept in the BackColor property; only ButtonFace maps to the palette's
    // Button colour, and any other number, WindowColour for example, maps to Base.
    w->setProperty("BackColor", colour);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QApplication::palette().color(colour == ButtonFace ? QPalette::Button : QPalette::Base));
    w->setPalette(p);
}

// The total boxes only display computed sums: they are read-only, right-aligned and bold.
QLineEdit* totalBox(QWidget* parent, const char* name, const QRect& twips) {
    auto* e = sm::PlaceControl(new QLineEdit(parent), name, twips);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setBold(e);
    return e;
}

QDateTimeEdit* datePicker(QWidget* parent, const char* name, const QRect& twips) {
    auto* d = sm::PlaceControl(new QDateTimeEdit(parent), name, twips);
    ui::HoldStoredDates(d);
    d->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    d->setCalendarPopup(true);
    d->setLocale(util::PortugueseLocale());  // the calendar's day and month names
    // The lowest allowed value is util::NoDate(), so the control can hold that value.
    d->setMinimumDateTime(util::NoDate());
    return d;
}

// The action's objectName is the key that Toolbar1Button looks it up by and that
// Toolbar1_ButtonClick compares against.
QAction* addButton(QToolBar* bar, const char* key, const QString& caption, const QIcon& icon = QIcon()) {
    auto* a = new QAction(icon, caption, bar);
    a->setObjectName(QLatin1String(key));
    bar->addAction(a);
    return a;
}

// The card's picture in the header band: an index card with ruled lines.
QPixmap cardPicture() {
    // A 32-pixel transparent square, drawn for Image1, which is placed as a 480-twip square.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 90, 30), 1.4));
    p.setBrush(QColor(250, 238, 200));
    p.drawRoundedRect(QRectF(2.5, 6.5, 27, 20), 2, 2);
    p.setPen(QPen(QColor(200, 60, 60), 1.2));
    p.drawLine(QPointF(4, 11.5), QPointF(28, 11.5));
    p.setPen(QPen(QColor(110, 130, 180), 1));
    for (double y : {15.5, 19.5, 23.5}) p.drawLine(QPointF(4, y), QPointF(28, y));
    return pm;
}

// The move's button: two arrows, one account for another.
QIcon movePicture() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 90, 160), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath right;
    right.moveTo(2, 5);
    right.lineTo(13, 5);
    right.moveTo(10, 2);
    right.lineTo(13, 5);
    right.lineTo(10, 8);
    QPainterPath left;
    left.moveTo(14, 11);
    left.lineTo(3, 11);
    left.moveTo(6, 8);
    left.lineTo(3, 11);
    left.lineTo(6, 14);
    p.drawPath(right);
    p.drawPath(left);
    return QIcon(pm);
}

// The list's pictures: 1 a line not reconciled (an empty box), 2 a reconciled one.
QIcon linePicture(bool reconciled) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (reconciled) {
        p.setPen(QPen(QColor(20, 140, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 11), QPointF(12, 4.5)}));
    }
    return QIcon(pm);
}

}  // namespace

sm::ErrorContext frmMain::Varnel() { return Errors(QStringLiteral("frmMain")); }
sm::ErrorContext frmMain::Vedivuzar() { return subaccounts::Vedivuzar(QStringLiteral("frmMain")); }

// Qt::Window keeps the card a top-level window even when it is given a parent.
frmMain::frmMain(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmMain"));
    ui::SetApplicationTitle(ApplicationTitle());
    buildControls();
}

frmMain::~frmMain() = default;

// Only actions made by addButton on Toolbar1 carry these keys; an unknown key gives a null action.
QAction* frmMain::Toolbar1Button(const QString& key) const { return Toolbar1->findChild<QAction*>(key); }

// The row's key, picture number and tick live in the ColData cell under custom roles; the other
// cells keep only their tags.
QString frmMain::Key(const QTreeWidgetItem* item) { return item->data(ColData, KeyRole).toString(); }
QString frmMain::CellTag(const QTreeWidgetItem* item, int column) { return item->data(column, TagRole).toString(); }
int frmMain::Picture(const QTreeWidgetItem* item) { return item->data(ColData, PictureRole).toInt(); }

void frmMain::buildControls() {
    setWindowTitle(QStringLiteral("Descrição de Subconta"));
    // This is the design size; Form_Load later sets the window to the screen less 1000 twips on
    // each side.
    ui::SetTwipsSize(this, QSize(11700, 8400));

    // The header band.
    Frame1 = sm::PlaceControl(new QFrame(this), "Frame1", {0, 0, 11700, 735});
    Frame1->setAutoFillBackground(true);
    {
        QPalette p = Frame1->palette();
        // The header band takes the palette's Base colour so that it stands apart from the fields
        // below it.
        p.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
        Frame1->setPalette(p);
    }
    Image1 = sm::PlaceControl(new QLabel(Frame1), "Image1", {240, 120, 480, 480});
    Image1->setPixmap(cardPicture());
    Label1 = label(Frame1, "Label1", QStringLiteral("Descrição da Subconta"), {900, 90, 3500, 255});
    setBold(Label1);
    {
        QPalette p = Label1->palette();
        p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Dark));
        Label1->setPalette(p);
    }
    // Holds "Nº " until FXSubconta_LostFocus rebuilds it as "Nº ", then the label's tag, then the
    // code.
    FXSubconta_Descrit = label(Frame1, "FXSubconta_Descrit", QStringLiteral("Nº "), {900, 330, 6000, 360});
    {
        QFont f = FXSubconta_Descrit->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.3);
        FXSubconta_Descrit->setFont(f);
    }

    Frame2 = sm::PlaceControl(new QFrame(this), "Frame2", {0, 735, 11700, 7665});
    QWidget* f = Frame2;

    // The record's fields.
    Label6 = label(f, "Label6", QStringLiteral("Subconta:"), {360, 300, 1000, 255});
    FXSubconta = sm::PlaceControl(new QLineEdit(f), "FXSubconta", {1440, 255, 1200, 315});
    FXSubconta->setAlignment(Qt::AlignCenter);
    Label2 = label(f, "Label2", QStringLiteral("Conta ZUR:"), {360, 720, 1000, 255});
    FXConta = sm::PlaceControl(new QLineEdit(f), "FXConta", {1440, 675, 5700, 315});
    // The account cannot be typed: it changes only through Toolbar3's button, and its grey
    // background marks it as locked.
    FXConta->setReadOnly(true);
    setBackColor(FXConta, ButtonFace);
    Toolbar3 = sm::PlaceControl(new QToolBar(f), "Toolbar3", {7200, 630, 480, 390});
    Toolbar3->setIconSize(QSize(16, 16));
    // Toolbar3 has this single button, so its handler receives no key.
    addButton(Toolbar3, "procurar", QString(), movePicture())->setToolTip(QStringLiteral("Alterar Conta Principal"));
    Label3 = label(f, "Label3", QStringLiteral("Descrição:"), {360, 1140, 1000, 255});
    FXDescrit = sm::PlaceControl(new QLineEdit(f), "FXDescrit", {1440, 1095, 6240, 315});
    Label8 = label(f, "Label8", QStringLiteral("Obs:"), {360, 1560, 1000, 255});
    FXObs = sm::PlaceControl(new QLineEdit(f), "FXObs", {1440, 1515, 6240, 555});
    FXObs->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The card's actions, a column at the top right.
    Toolbar1 = sm::PlaceControl(new QToolBar(f), "Toolbar1", {9300, 210, 2100, 1950});
    Toolbar1->setOrientation(Qt::Vertical);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addButton(Toolbar1, "fechar", QStringLiteral("&Fechar Janela         "));
    addButton(Toolbar1, "gravar", QStringLiteral("&Gravar                     "));
    Toolbar1->addSeparator();
    // "associar" is built but starts hidden.
    addButton(Toolbar1, "associar", QStringLiteral("&Associar Conta   "))->setVisible(false);
    addButton(Toolbar1, "imprimir", QStringLiteral("&Imprimir Extracto  "));
    addButton(Toolbar1, "saldos", QStringLiteral("Saldos Detalhados "));
    Toolbar1->addSeparator();
    addButton(Toolbar1, "apagar", QStringLiteral("&Apagar Subconta  "));
    // Tall enough for every button, whatever the system's font: none goes to the overflow.
    Toolbar1->resize(Toolbar1->width(), std::max(Toolbar1->height(), Toolbar1->sizeHint().height()));

    // The extract: its period, the selection total, the list and the totals.
    Label_Extracto = label(f, "Label_Extracto", QStringLiteral("Extracto de Conta:"), {360, 2340, 2500, 255});
    setBold(Label_Extracto);
    FXData_Incio_Label = label(f, "FXData_Incio_Label", QStringLiteral("Data Início:"), {5280, 2340, 1000, 255});
    FXData_Incio = datePicker(f, "FXData_Incio", {6300, 2295, 1500, 315});
    FXData_Fim_Label = label(f, "FXData_Fim_Label", QStringLiteral("Data Fim:"), {8100, 2340, 800, 255});
    FXData_Fim = datePicker(f, "FXData_Fim", {8880, 2295, 1500, 315});
    Toolbar2 = sm::PlaceControl(new QToolBar(f), "Toolbar2", {4200, 2700, 2200, 390});
    Toolbar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addButton(Toolbar2, "apagar", QStringLiteral("&Conferir Registos"));
    FXTotalSelecionado_Label =
        label(f, "FXTotalSelecionado_Label", QStringLiteral("Total Selecionado:"), {6600, 2790, 1700, 255});
    setBold(FXTotalSelecionado_Label);
    FXTotalSelecionado = totalBox(f, "FXTotalSelecionado", {8400, 2745, 1980, 315});
    // The selection total and its button start hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{Toolbar2, FXTotalSelecionado_Label, FXTotalSelecionado}) w->hide();

    ListView1_Frame = sm::PlaceControl(new QFrame(f), "ListView1_Frame", {360, 3180, 11010, 3600});
    ListView1_Frame->setFrameShape(QFrame::Box);
    // The list sits 30 twips inside ListView1_Frame on every side (390 against 360, and 10950
    // against 11010 less 60), so the frame's box draws its border.
    ListView1 = sm::PlaceControl(new QTreeWidget(f), "ListView1", {390, 3210, 10950, 3540});
    ListView1->setFrameShape(QFrame::NoFrame);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows can be selected several at a time, but no cell is ever edited in place.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);  // never edited in place
    ListView1->setIconSize(QSize(16, 16));
    ListView1_NotRead = sm::NotReadNote(ListView1, QStringLiteral("ListView1_NotRead"));
    ListView1->setHeaderLabels({QStringLiteral("Data"), QStringLiteral("Nº Lançamento"), QStringLiteral("Descrição"),
                                QStringLiteral("Referência"), QStringLiteral("Diário"), QStringLiteral("Débito"),
                                QStringLiteral("Crédito"), QStringLiteral("Saldo Acumulado"), QString()});
    // The last section is not stretched, because fitColumns sets every width itself.
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    {
        QTreeWidgetItem* h = ListView1->headerItem();
        h->setTextAlignment(ColNo, Qt::AlignCenter);
        for (int c : {int(ColDebito), int(ColCredito), int(ColSaldo)}) h->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    ListView1->setColumnHidden(ColLancamento, true);
    // These are the design widths in twips of columns 0 to 7; the ninth, untitled column is not in
    // the list, so fitColumns leaves its width alone.
    columnTwips_ = {1475, 1100, 900, 1900, 2400, 1250, 1250, 1450};
    fitColumns();

    FXTotal_Debitos_Label = label(f, "FXTotal_Debitos_Label", QStringLiteral("Total de Débitos:"), {1560, 7005, 1400, 255});
    FXTotal_Debitos = totalBox(f, "FXTotal_Debitos", {3000, 6960, 1800, 315});
    FXTotal_Creditos_Label =
        label(f, "FXTotal_Creditos_Label", QStringLiteral("Total de Créditos:"), {5040, 7005, 1400, 255});
    FXTotal_Creditos = totalBox(f, "FXTotal_Creditos", {6480, 6960, 1800, 315});
    FXTotal_Saldos_Label = label(f, "FXTotal_Saldos_Label", QStringLiteral("Saldo Final:"), {8520, 7005, 1000, 255});
    FXTotal_Saldos = totalBox(f, "FXTotal_Saldos", {9570, 6960, 1800, 315});
    for (QLineEdit* e : {FXTotal_Debitos, FXTotal_Creditos, FXTotal_Saldos}) setBackColor(e, WindowColour);

    Timer1 = new ui::Timer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setHandler([this] {
        // The timer stops itself first, so each arming closes the card only once; frmFindConta
        // arms it with an interval of 1 when a new card's picker is closed without a choice.
        Timer1->setInterval(0);
        Unload();
    });

    // Handlers.
    connect(Toolbar1, &QToolBar::actionTriggered, this, [this](QAction* a) { Toolbar1_ButtonClick(a->objectName()); });
    connect(Toolbar2, &QToolBar::actionTriggered, this, [this] { Toolbar2_ButtonClick(); });
    connect(Toolbar3, &QToolBar::actionTriggered, this, [this] { Toolbar3_ButtonClick(); });
    // Any typing in the code, the description or the notes enables Gravar again; Form_Load blocks
    // these signals while it clears the boxes.
    connect(FXSubconta, &QLineEdit::textChanged, this, [this] { markEdited(QStringLiteral("FXSubconta_Change")); });
    connect(FXDescrit, &QLineEdit::textChanged, this, [this] { markEdited(QStringLiteral("FXDescrit_Change")); });
    connect(FXObs, &QLineEdit::textChanged, this, [this] { markEdited(QStringLiteral("FXObs_Change")); });
    ui::OnValidate(FXSubconta, [this] { return FXSubconta_Validate(); });
    // The date checks never refuse a value: each accepted date refills the extract.
    ui::OnValidate(FXData_Incio, [this] {
        dateValidated(QStringLiteral("FXData_Incio_Validate"));
        return true;
    });
    ui::OnValidate(FXData_Fim, [this] {
        dateValidated(QStringLiteral("FXData_Fim_Validate"));
        return true;
    });
    // Only these two boxes are filtered; eventFilter handles their focus changes.
    for (QWidget* w : std::initializer_list<QWidget*>{FXSubconta, FXDescrit}) w->installEventFilter(this);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { ListView1_DblClick(); });
    connect(ListView1, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only a change of the box the user ticks is a tick.
        if (programTick_ || column != ColData) return;
        const bool ticked = item->checkState(ColData) == Qt::Checked;
        if (ticked == item->data(ColData, TickRole).toBool()) return;
        item->setData(ColData, TickRole, ticked);
        ListView1_ItemCheck(item);
    });
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Selections changed while programTick_ is set are not handled as clicks.
        if (!programTick_) ListView1_ItemClick();
    });

    // Runs after every control exists, so every captioned label is fitted; Image1 has no text and
    // is skipped.
    for (QLabel* l : findChildren<QLabel*>())
        if (!l->text().isEmpty()) sm::FitCaption(l);
    // The layout is made last, once every control it anchors exists.
    layout_ = new sm::FormLayout(this, [this](sm::FormLayout& l) { anchors(l); }, Vedivuzar());
}

// The controls follow a change of the window's size.
void frmMain::anchors(sm::FormLayout& l) {
    using Routine = void (sm::FormLayout::*)(QWidget*, int&, int&, int, int);
    // The layout routines take their order and rate by reference, so they are passed as locals;
    // the expanding routines get order 1 and the moving ones order 2.
    const auto anchor = [&l](Routine routine, QWidget* c, int order) {
        int taxa = 1;
        (l.*routine)(c, order, taxa, 0, 0);
    };
    const auto along = [&](QWidget* c) { anchor(&sm::FormLayout::Rpl_Expand_Along, c, 1); };
    const auto bottom = [&](QWidget* c) { anchor(&sm::FormLayout::Rpl_Expand_Bottom, c, 1); };
    const auto moveAlong = [&](QWidget* c) { anchor(&sm::FormLayout::Rpl_Move_Along, c, 2); };
    const auto moveBottom = [&](QWidget* c) { anchor(&sm::FormLayout::Rpl_Move_Bottom, c, 2); };
    along(Frame1);
    along(Frame2);
    // Frame2 grows both wider and taller, while Frame1 only grows wider.
    bottom(Frame2);
    along(FXConta);
    moveAlong(Toolbar3);
    along(FXDescrit);
    along(FXObs);
    for (QWidget* c : std::initializer_list<QWidget*>{Toolbar1, FXData_Fim, FXData_Fim_Label, FXData_Incio,
                                                      FXData_Incio_Label, FXTotalSelecionado, FXTotalSelecionado_Label,
                                                      Toolbar2})
        moveAlong(c);
    for (QWidget* c : std::initializer_list<QWidget*>{ListView1, ListView1_Frame}) {
        along(c);
        bottom(c);
    }
    // Called after the list has been anchored, so the columns are refitted to the list's new
    // width.
    fitColumns();
    const std::initializer_list<QWidget*> totals{FXTotal_Debitos,  FXTotal_Debitos_Label, FXTotal_Creditos,
                                                 FXTotal_Creditos_Label, FXTotal_Saldos, FXTotal_Saldos_Label};
    for (QWidget* c : totals) moveAlong(c);
    // The totals move both right and down, keeping their place at the bottom right.
    for (QWidget* c : totals) moveBottom(c);
}

// The list's columns at their design widths, or wider where their headings or, in "Data",
// a row's box, picture and bold date need it; "Descrição" and "Referência" share what is
// left of the list's width (the vertical scroll bar's place kept), so that "Saldo
// Acumulado" ends inside the list.
void frmMain::fitColumns() {
    // Describes a "Data" cell at its widest, with a bold date, a ticked box and the reconciled
    // picture, so the style can measure it; the focus frame's margin is then added on both sides.
    QStyleOptionViewItem date;
    date.initFrom(ListView1);
    date.font = ListView1->font();
    date.font.setBold(true);
    date.fontMetrics = QFontMetrics(date.font);
    date.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                    QStyleOptionViewItem::HasDisplay;
    date.checkState = Qt::Checked;
    date.icon = linePicture(true);
    date.decorationSize = ListView1->iconSize();
    date.decorationPosition = QStyleOptionViewItem::Left;
    date.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    date.text = QStringLiteral("00-00-0000");
    QStyle* style = ListView1->style();
    const int dateWidth = style->sizeFromContents(QStyle::CT_ItemViewItem, &date, QSize(), ListView1).width() +
                          2 * style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListView1);

    QList<int> widths;
    QHeaderView* header = ListView1->header();
    for (int c = 0; c < columnTwips_.size(); ++c) {
        // "Descrição" and "Referência" do not keep their heading widths here, because they are
        // sized below from the room that is left.
        const int heading = c == ColDescrit || c == ColRef ? 0 : header->sectionSizeHint(c);
        widths << std::max(ui::ToPixels(columnTwips_[c]), heading);
    }
    widths[ColData] = std::max(widths[ColData], dateWidth);
    // The room is the list's width less both frame sides and the vertical scroll bar's width.
    const int room = ListView1->width() - 2 * ListView1->frameWidth() -
                     style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView1);
    int others = 0;
    for (int c = 0; c < widths.size(); ++c)
        if (c != ColDescrit && c != ColRef) others += widths[c];
    // Each keeps at least 450 twips: a list narrower than that scrolls instead.
    const int least = ui::ToPixels(450);
    const int both = room - others;
    const int change = both - widths[ColDescrit] - widths[ColRef];
    widths[ColDescrit] = std::max(least, widths[ColDescrit] + change / 2);
    // For example, with room 900 and others 600, both is 300; with design widths of 120 and 160,
    // change is 20, so "Descrição" gets 130 and "Referência" gets 170. An odd change is truncated
    // by the halving, and the remainder goes to "Referência". When both is too small, each column
    // stays at the least width and the columns overrun the room.
    widths[ColRef] = std::max(least, both - widths[ColDescrit]);
    for (int c = 0; c < widths.size(); ++c) header->resizeSection(c, widths[c]);
}

void frmMain::Load() {
    // loaded_ is set before Form_Load runs, so a nested or repeated Load does nothing.
    if (loaded_) return;
    loaded_ = true;
    sm::guarded(Varnel(), QStringLiteral("Form_Load"), [&] {
        try {
            Form_Load();
        } catch (const std::exception& e) {
            // Only errors that TellLostRead does not claim as a lost read are rethrown to
            // guarded's own handling.
            if (!sm::TellLostRead(e, Varnel(), QStringLiteral("Form_Load"),
                                  sm::ReadTextsOf(QStringLiteral("a subconta"), true, QString(), windowTitle())))
                throw;
        }
    });
    // Only a lost link that was told undoes the load below.
    if (!sm::LostLinkTold()) return;
    // Whatever of it was not read, the card is not shown: asked again, it loads anew.
    loaded_ = false;
    // Clearing the requests keeps a later Load from replaying a stale insert or open.
    StartNew = false;
    StartOpen = false;
    hide();
}

void frmMain::Form_Load() {
    // The first load skips this step. On later loads the boxes are cleared with their signals
    // blocked, so that markEdited does not run, and Gravar is then enabled directly.
    if (everLoaded_) {
        // A card loaded again starts as a new window does.
        for (QLineEdit* e : {FXSubconta, FXConta, FXDescrit, FXObs, FXTotal_Debitos, FXTotal_Creditos, FXTotal_Saldos,
                             FXTotalSelecionado}) {
            const QSignalBlocker block(e);
            e->clear();
            sm::SetTag(e, QString());
        }
        FXSubconta_Descrit->setText(QStringLiteral("Nº "));
        sm::SetTag(FXSubconta_Descrit, QString());
        ListView1->clear();
        contaId_ = 0;
        newRecord_ = false;
        setGravar(true);
    }
    everLoaded_ = true;
    layout_->SaveSize();
    const QSize screen = sm::ScreenTwips();
    // The window is inset 1000 twips on each side of the screen; for example, a screen of 19200 by
    // 10800 twips gives a window of 17200 by 8800 twips at (1000, 1000).
    ui::SetTwipsGeometry(this, QRect(1000, 1000, screen.width() - 2000, screen.height() - 2000));

    // The server's date, read here so that a lost link is told, never taken for no date.
    const QDateTime today = sm::Module().SqlServer.serverDate();
    if (!today.isValid()) throw err::invalidUseOfNull();
    // The default period runs from day 1 of the server's month to the next day at the server's
    // time; a server on day 15 gives day 1 to day 16.
    FXData_Incio->setDateTime(dates::At(QDate(today.date().year(), today.date().month(), 1)));
    FXData_Fim->setDateTime(today.addDays(1));

    setBackColor(ListView1, newRecord_ ? ButtonFace : WindowColour);
    PaintList();
    // The requests are cleared before they run, so each one runs once, after the dates and the
    // list's look are set.
    if (StartNew) {
        StartNew = false;
        DoInsert();
    }
    if (StartOpen) {
        StartOpen = false;
        DoOpen(SubConta_ID);
    }
}

void frmMain::ShowOwned() {
    if (!loaded_) Load();
    // A load that failed leaves the card unloaded and hidden.
    if (!loaded_) return;
    QWidget* owner = frmParent.data();
    // The card is reparented to its owner, or to no parent when frmParent is unset, and keeps the
    // Window flag so that it stays a separate window.
    if (parentWidget() != owner) setParent(owner, windowFlags() | Qt::Window);
    show();
    raise();
    activateWindow();
}

void frmMain::SetOrphan() {
    orphan_ = true;
    // A card that is neither loaded nor visible is deleted now; a shown one is deleted by Unload,
    // which checks orphan_.
    if (!loaded_ && !isVisible()) deleteLater();
}

void frmMain::closeEvent(QCloseEvent* event) {
    // A close by the user unloads the card; closes that arrive during Unload are only accepted.
    if (!unloading_) Unload();
    event->accept();
}

void frmMain::Unload() {
    // This guard makes a close or timer tick that arrives during the call-back return at once.
    if (unloading_) return;
    unloading_ = true;
    if (loaded_) {
        sm::guarded(Varnel(), QStringLiteral("Form_Unload"), [&] {
            QObject* caller = CallBackClass.data();
            // The caller is cleared before it is called back, so a nested Unload cannot call it
            // back twice.
            CallBackClass = nullptr;
            sm::CallBackOnClose(caller, Diario_ID, 9022, SubConta_ID, 9021, clCurrentIndex, clCurrentObject,
                                clLast_Related_ID);
        });
        loaded_ = false;
    }
    hide();
    // The proxy owner window is released with the card.
    if (frmParent) setParent(nullptr, windowFlags() | Qt::Window);
    frmParent = nullptr;
    unloading_ = false;
    // deleteLater waits for the event loop, so callers further up the stack still hold a live
    // object.
    if (orphan_) deleteLater();
}

void frmMain::setPicture(QTreeWidgetItem* item, int picture) {
    static const QIcon pictures[] = {linePicture(false), linePicture(true)};
    item->setData(ColData, PictureRole, picture);
    // Picture 2 shows the reconciled box; every other number shows the empty one. The icons are
    // built once, on the first call.
    item->setIcon(ColData, pictures[picture == 2 ? 1 : 0]);
}

void frmMain::setTicked(QTreeWidgetItem* item, bool ticked) {
    // TickRole is set first so that the itemChanged handler ignores the check-state change that
    // follows.
    item->setData(ColData, TickRole, ticked);
    item->setCheckState(ColData, ticked ? Qt::Checked : Qt::Unchecked);
}

void frmMain::setGravar(bool enabled) { Toolbar1Button(QStringLiteral("gravar"))->setEnabled(enabled); }

void frmMain::markEdited(const QString& handler) {
    sm::guarded(Varnel(), handler, [&] { setGravar(true); });
}

void frmMain::PaintList() {
    sm::guarded(Varnel(), QStringLiteral("PaintList"), [&] {
        // For a new record the list is greyed, the period and printing are disabled, and the code
        // is editable; for an existing record the code is locked and greyed instead.
        const bool existing = !newRecord_;
        setBackColor(ListView1, existing ? WindowColour : ButtonFace);
        for (QWidget* w : std::initializer_list<QWidget*>{FXData_Incio, FXData_Fim, FXData_Incio_Label, FXData_Fim_Label,
                                                          Label_Extracto})
            w->setEnabled(existing);
        FXSubconta->setReadOnly(existing);
        setBackColor(FXSubconta, existing ? ButtonFace : WindowColour);
        Toolbar1Button(QStringLiteral("imprimir"))->setEnabled(existing);
    });
}

void frmMain::FXSubconta_LostFocus() {
    sm::guarded(Vedivuzar(), QStringLiteral("FXSubconta_LostFocus"), [&] {
        FXSubconta_Descrit->setText(QStringLiteral("Nº ") + sm::Tag(FXSubconta_Descrit) + FXSubconta->text());
    });
}

bool frmMain::FXSubconta_Validate() {
    return sm::guarded(Vedivuzar(), QStringLiteral("FXSubconta_Validate"), true, [&] {
        // A locked code cannot be changed here, so it is not checked.
        if (FXSubconta->isReadOnly() || util::IsNumeric(FXSubconta->text())) return true;
        ui::MessageBox(QStringLiteral("Tem de indicar um valor numérico para o campo subconta."),
                       ui::OKOnly | ui::Information, windowTitle());
        return false;
    });
}

void frmMain::dateValidated(const QString& handler) {
    sm::guarded(Varnel(), handler, [&] {
        // From one date of the period to the other (a click, Tab) the focus goes where the
        // user sent it, so that the second date is typed there; leaving the period takes
        // it to the extract.
        QWidget* next = QApplication::focusWidget();
        if (isVisible() && next != FXData_Incio && next != FXData_Fim) ListView1->setFocus();
        // DoFillVazideviriv takes an int by reference, so a 0 is passed in a local.
        int all = 0;
        DoFillVazideviriv(all);
    });
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && watched == FXDescrit) {
        // Focus entering and leaving the description calls the shared focus helpers with 3;
        // leaving the code rebuilds the header's "Nº " label. The event is then passed on
        // unchanged.
        sm::guarded(Varnel(), QStringLiteral("FXDescrit_GotFocus"), [&] { sm::ControlGotFocus(FXDescrit, 3); });
    } else if (event->type() == QEvent::FocusOut && watched == FXDescrit) {
        sm::guarded(Varnel(), QStringLiteral("FXDescrit_LostFocus"), [&] { sm::ControlLostFocus(FXDescrit, 3); });
    } else if (event->type() == QEvent::FocusOut && watched == FXSubconta) {
        FXSubconta_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::Toolbar1_ButtonClick(const QString& key) {
    sm::guarded(Vedivuzar(), QStringLiteral("Toolbar1_ButtonClick"), [&] {
        if (key == QLatin1String("fechar")) {
            Unload();
        } else if (key == QLatin1String("gravar")) {
            DoGravar();
        } else if (key == QLatin1String("imprimir")) {
            QString outFile;
            const QString written = DoReport(outFile);
            // Only a statement that was written is handed to the desktop.
            if (written != QLatin1String("False"))
                sm::HandToDesktop(QStringLiteral("open"), written, paths::programFolder() + QLatin1Char('/'));
        } else if (key == QLatin1String("apagar")) {
            // The sub-account removed is the one in SubConta_ID.
            DoRemove(SubConta_ID);
        }
    });
}

}  // namespace subaccounts
