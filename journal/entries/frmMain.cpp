// The entry window: its controls, load, activation, layout, closing and call-back, the
// locking state and the header handlers (unlock, document number, related serial).
#include "journal/entries/frmMain.h"

#include <algorithm>

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/modControlFill.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modEncriptSerial.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modParentsForm.h"
#include "Shared_Modules/modRegistry.h"
#include "Shared_Modules/modSession.h"
#include "journal/entries/LineEditor.h"
#include "journal/entries/modEntries.h"
#include "platform/dates/Dates.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/DateFields.h"
#include "platform/ui/BusyPointer.h"
#include "platform/ui/TextFields.h"
#include "platform/ui/Twips.h"
#include "platform/ui/Validate.h"

namespace journal {
namespace {

// Kept as UTF-8 bytes and always read through QString::fromUtf8. It is used as the window title,
// the caption of the duplicate-number notice and the name in the lost-read text.
const char* const kCaption = "Lançamento no Diário";
// The access code of system entries is a setting under the module's branch, kept
// scrambled; without it the code the window always had.
const char* const kUnlockCodeValue = "CodigoDesbloqueio";
const char* const kUnlockCodeDefault = "mirtolavequinor";

// Each helper makes its control on parent and hands it to sm::PlaceControl with its object name
// and its place in twips. It returns the placed control so the caller can keep it in its field.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& twips) {
    return sm::PlaceControl(new QLabel(text, parent), name, twips);
}

QLineEdit* textBox(QWidget* parent, const char* name, const QRect& twips) {
    return sm::PlaceControl(new QLineEdit(parent), name, twips);
}

// Not editable, so the journal type and the integration type can only be chosen from the rows that
// ControlFill loads in Load.
QComboBox* listCombo(QWidget* parent, const char* name, const QRect& twips) {
    auto* c = sm::PlaceControl(new QComboBox(parent), name, twips);
    c->setEditable(false);
    return c;
}

// The action is parented to the bar, so findChild on the bar finds it by this key. Toolbar1Button,
// Toolbar2Button and both actionTriggered handlers look actions up by this key.
QAction* addButton(QToolBar* bar, const char* key, const QString& caption) {
    auto* a = new QAction(caption, bar);
    a->setObjectName(QLatin1String(key));
    bar->addAction(a);
    return a;
}

}  // namespace

// Set as the application title by the constructor, before the controls are built.
QString ApplicationTitle() { return QStringLiteral("ZUR - Revuzavovev"); }

// The error context of the header's handlers and of load, layout and closing. Vazideviriv copies
// it and changes only the group.
sm::ErrorContext frmMain::Revuzavovev() {
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Revuzavovev"), QStringLiteral("frmMain")};
    ctx.numbered = false;
    // A read of the window cut by a lost link.
    ctx.lostRead = sm::ReadTextsOf(QStringLiteral("o lançamento"), false, QString(), QString::fromUtf8(kCaption));
    return ctx;
}

// The group under which the list's handlers (double-click, menu, F2/F3 outside the journal type)
// report their errors.
sm::ErrorContext frmMain::Vazideviriv() {
    sm::ErrorContext ctx = Revuzavovev();
    ctx.group = QStringLiteral("Vazideviriv");
    return ctx;
}

// The constructor only builds and places the controls. The lists are filled and the entry is read
// in Load, which ShowOwned runs before the window is first shown.
frmMain::frmMain(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmMain"));
    ui::SetApplicationTitle(ApplicationTitle());
    buildControls();
}

// Editors still open when the window is destroyed go with it, and nothing is saved.
frmMain::~frmMain() { closeEditors(); }

QObject* frmMain::totalDebitosBox() const { return FXTotal_Debitos; }
QObject* frmMain::totalCreditosBox() const { return FXTotal_Creditos; }
// Read through a guarded pointer, so this is null once the editor has closed and deleted itself.
LineEditor* frmMain::DetailsForm() const { return detailsForm_.data(); }
QWidget* frmMain::NextForm() const { return nextForm_.data(); }

QAction* frmMain::Toolbar1Button(const QString& key) const { return Toolbar1->findChild<QAction*>(key); }
QAction* frmMain::Toolbar2Button(const QString& key) const { return Toolbar2->findChild<QAction*>(key); }

// The totals show whole the largest amount an entry's total can be (it becomes the
// entry's value, an amount of up to fifteen whole digits): each as wide as that needs,
// the row laid out again from its right end with its gaps, the one between the two
// totals narrowed where the journal-day counter needs the room.
void frmMain::widenTotals() {
    // WidthToShow measures the widest total text in pixels. Multiplying by TwipsPerPixel turns it
    // into twips, so it can be compared with the twip geometries below.
    const int need = ui::WidthToShow(FXTotal_Debitos, QStringLiteral("€ -999.999.999.999.999,99")) * ui::TwipsPerPixel;
    const QRect debito = ui::TwipsGeometry(FXTotal_Debitos);
    const QRect credito = ui::TwipsGeometry(FXTotal_Creditos);
    // The labels bear each other's name: FXTotal_Creditos_Label stands before the debits.
    const QRect debitoCaption = ui::TwipsGeometry(FXTotal_Creditos_Label);
    const QRect creditoCaption = ui::TwipsGeometry(FXTotal_Debitos_Label);
    // Both totals get the same width: the current credits width or the need, whichever is larger.
    // Totals therefore never shrink below their design width of 2130.
    const int width = std::max(credito.width(), need);
    // With the design places this gap is 10485 - (9045 + 1425) = 15 twips. The same gap is kept
    // before the debits box.
    const int captionGap = credito.left() - (creditoCaption.left() + creditoCaption.width());
    // With the design places the row ends at 10485 + 2130 = 12615, which is also the right edge of
    // the list's frame (405 + 12210).
    const int rowEnd = credito.left() + credito.width();
    // With the design places the counter ends at 2295 + 2055 = 4350.
    const int counterEnd = ui::TwipsGeometry(FXContador).left() + ui::TwipsGeometry(FXContador).width();
    // Everything in the row except the gap between the two totals. At design width this is 2 *
    // 2130 + 2 * 15 + 1380 + 1425 = 7095.
    const int fixed = 2 * width + 2 * captionGap + debitoCaption.width() + creditoCaption.width();
    // The free room after the counter, less a 120-twip margin, is clamped between 120 and the
    // design gap of 9045 - 8610 = 435. At design width the free room is 12615 - 4350 - 120 - 7095
    // = 1050, so the gap stays 435. If the totals grow to 2600 each, the free room is 110 and the
    // gap becomes 120.
    const int between = std::clamp(rowEnd - counterEnd - 120 - fixed, 120,
                                   creditoCaption.left() - (debito.left() + debito.width()));
    // The row is laid out from right to left. Each place() takes the control's width off right,
    // keeps the control's top and height, then takes off the gap that stands before it.
    int right = rowEnd;
    const auto place = [&right](QWidget* w, const QRect& at, int width, int gapBefore) {
        right -= width;
        ui::SetTwipsGeometry(w, QRect(right, at.top(), width, at.height()));
        right -= gapBefore;
    };
    // The order is the credits box, its caption, the debits box, then its caption. The last gap is
    // 0 because nothing is placed after it.
    place(FXTotal_Creditos, credito, width, captionGap);
    place(FXTotal_Debitos_Label, creditoCaption, creditoCaption.width(), between);
    place(FXTotal_Debitos, debito, width, captionGap);
    place(FXTotal_Creditos_Label, debitoCaption, debitoCaption.width(), 0);
}

void frmMain::buildControls() {
    setWindowTitle(QString::fromUtf8(kCaption));
    // The places in twips are made for an 8-point font.
    QFont small = font();
    small.setPointSizeF(8);
    setFont(small);
    // The window's design size. The layout later measures width changes against the size the
    // window starts from.
    ui::SetTwipsSize(this, QSize(12960, 9510));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    SetBandColour(Frame1);
    // The band starts left of the window and ends 60 twips past its right edge (-60 + 13080
    // against 12960), so neither end of the band shows.
    ui::SetTwipsGeometry(Frame1, QRect(-60, 0, 13080, 735));
    Image1 = label(Frame1, "Image1", QString(), QRect(300, 120, 510, 570));
    Image1->setPixmap(LedgerPicture());
    // The filter sends a double-click on the picture to Image1_DblClick, which asks for the code
    // that unlocks a system entry.
    Image1->installEventFilter(this);
    Label1 = label(Frame1, "Label1", QStringLiteral("Lançamento"), QRect(960, 300, 1800, 255));
    SetTitleColour(Label1);

    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    // Frame2 starts at 665, inside the bottom of the band (which ends at 735), so no gap shows
    // between the two frames.
    ui::SetTwipsGeometry(Frame2, QRect(-45, 665, 13080, 9210));
    QWidget* f = Frame2;

    // The header: three rows of three labelled fields.
    Label6 = label(f, "Label6", QStringLiteral("Data:"), QRect(540, 525, 1050, 255));
    FXData = new QDateTimeEdit(f);
    FXData->setObjectName(QStringLiteral("FXData"));
    ui::HoldStoredDates(FXData);
    FXData->setDisplayFormat(QStringLiteral("dd-MM-yyyy"));
    FXData->setCalendarPopup(true);
    FXData->setLocale(util::PortugueseLocale());  // the calendar's day and month names
    FXData->setMinimumDateTime(util::NoDate());
    ui::SetTwipsGeometry(FXData, QRect(1620, 480, 1725, 315));
    FXTipo_Diario_ID_Label = label(f, "FXTipo_Diario_ID_Label", QStringLiteral("Tipo de Diário:"),
                                   QRect(3675, 525, 1215, 255));
    FXTipo_Diario_ID = listCombo(f, "FXTipo_Diario_ID", QRect(4905, 480, 1725, 315));
    FXLancamento_No_Label = label(f, "FXLancamento_No_Label", QStringLiteral("Doc. Interno:"),
                                  QRect(7020, 525, 1020, 255));
    FXLancamento_No = textBox(f, "FXLancamento_No", QRect(8055, 480, 2190, 315));

    FXCreated_By_Label = label(f, "FXCreated_By_Label", QStringLiteral("Utilizador:"), QRect(540, 1030, 1050, 255));
    FXCreated_By = textBox(f, "FXCreated_By", QRect(1620, 995, 1725, 315));
    // Created_By and Tipo_ID are only ever filled from the entry. The ButtonFace background marks
    // them as not editable.
    FXCreated_By->setReadOnly(true);
    SetBackColor(FXCreated_By, ButtonFace);
    FXTipo_ID_Label = label(f, "FXTipo_ID_Label", QStringLiteral("Cod. Sistema:"), QRect(3675, 1030, 1215, 255));
    FXTipo_ID = textBox(f, "FXTipo_ID", QRect(4905, 995, 1725, 315));
    FXTipo_ID->setReadOnly(true);
    SetBackColor(FXTipo_ID, ButtonFace);
    FXReferencia_Label = label(f, "FXReferencia_Label", QStringLiteral("Referência:"), QRect(7020, 1030, 1020, 255));
    FXReferencia = textBox(f, "FXReferencia", QRect(8055, 995, 2190, 315));

    FXTipo_Label = label(f, "FXTipo_Label", QStringLiteral("Integração:"), QRect(540, 1575, 1050, 255));
    FXTipo = listCombo(f, "FXTipo", QRect(1620, 1510, 5010, 315));
    FXRelated_ID_Label = label(f, "FXRelated_ID_Label", QStringLiteral("Nº Série:"), QRect(7020, 1575, 1020, 255));
    // The label gets the filter so that a press and release on it can reach FXRelated_ID_DblClick
    // even while the field is disabled.
    FXRelated_ID_Label->installEventFilter(this);
    FXRelated_ID = textBox(f, "FXRelated_ID", QRect(8055, 1510, 2190, 315));
    FXRelated_ID->setAlignment(Qt::AlignCenter);
    FXRelated_ID->installEventFilter(this);

    Label8 = label(f, "Label8", QStringLiteral("Obs:"), QRect(540, 2040, 1050, 255));
    FXObs = textBox(f, "FXObs", QRect(1620, 2025, 8625, 315));
    Label_Extracto = label(f, "Label_Extracto", QStringLiteral("Extracto de Lançamento:"), QRect(405, 2520, 3000, 255));
    SetBold(Label_Extracto);

    // The lines' toolbar, the list and its frame.
    Toolbar2 = new QToolBar(f);
    Toolbar2->setObjectName(QStringLiteral("Toolbar2"));
    Toolbar2->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addButton(Toolbar2, "novo", QStringLiteral("&Novo (F2)   "));
    addButton(Toolbar2, "abrir", QStringLiteral("&Abrir           "));
    addButton(Toolbar2, "remover", QStringLiteral("&Remover    "));
    addButton(Toolbar2, "importar", QStringLiteral("&Importar     "));
    addButton(Toolbar2, "predefinidos", QStringLiteral("&Predefinidos"));
    ui::SetTwipsGeometry(Toolbar2, QRect(360, 2835, 9180, 420));
    // The triggered action's object name, one of the keys given above, picks the branch in
    // Toolbar2_ButtonClick.
    connect(Toolbar2, &QToolBar::actionTriggered, this,
            [this](QAction* a) { Toolbar2_ButtonClick(a->objectName()); });

    ListView1_Frame = new QFrame(f);
    ListView1_Frame->setObjectName(QStringLiteral("ListView1_Frame"));
    ListView1_Frame->setFrameShape(QFrame::Box);
    // The box frame stands 45 twips left of and 30 twips above the list, and is 75 twips wider, so
    // it draws a border around it.
    ui::SetTwipsGeometry(ListView1_Frame, QRect(405, 3375, 12210, 4740));
    ListView1 = new QTreeWidget(f);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);  // never edited in place
    ListView1->setHeaderLabels({QStringLiteral("Nº Reg."), QStringLiteral("Subconta"),
                                QStringLiteral("Subconta (Descrição)"), QStringLiteral("Conta"),
                                QStringLiteral("Descrição"), QStringLiteral("Ref."), QStringLiteral("IVA Tx"),
                                QStringLiteral("IVA Base"), QStringLiteral("Débito"), QStringLiteral("Crédito")});
    // With stretching off, column widths come only from fitColumns, and the last column never
    // absorbs the spare room.
    ListView1->header()->setStretchLastSection(false);
    // The design widths, one per heading in twips. anchors adds the width change to columns 2, 3
    // and 4, and fitColumns turns the widths into pixels.
    columnTwips_ = {1000, 1300, 1900, 1600, 1700, 700, 700, 900, 1100, 1100};
    ui::SetTwipsGeometry(ListView1, QRect(450, 3405, 12135, 4680));
    // Key presses reach the list itself, while mouse presses and releases go to its viewport, so
    // both get the filter.
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    // Opens the selected line with the busy pointer shown for the scope's life. Errors are
    // reported under the list's group.
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        sm::guarded(Vazideviriv(), QStringLiteral("ListView1_DblClick"), [&] {
            ui::BusyScope busy;
            openSelectedLine();
        });
    });

    // The bottom row: the journal-day counter and the totals.
    FXContador_label = label(f, "FXContador_label", QStringLiteral("Contador do Diário:"), QRect(405, 8325, 1875, 255));
    SetBold(FXContador_label);
    FXContador = textBox(f, "FXContador", QRect(2295, 8280, 2055, 315));
    FXTotal_Creditos_Label = label(f, "FXTotal_Creditos_Label", QStringLiteral("Total de Débitos:"),
                                   QRect(5085, 8325, 1380, 255));
    FXTotal_Debitos = textBox(f, "FXTotal_Debitos", QRect(6480, 8280, 2130, 315));
    FXTotal_Debitos_Label = label(f, "FXTotal_Debitos_Label", QStringLiteral("Total de Créditos:"),
                                  QRect(9045, 8325, 1425, 255));
    FXTotal_Creditos = textBox(f, "FXTotal_Creditos", QRect(10485, 8280, 2130, 315));
    // The counter and totals are only ever filled from the entry's lines, never typed, and sit
    // right-aligned like amounts.
    for (QLineEdit* e : {FXContador, FXTotal_Debitos, FXTotal_Creditos}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        SetBold(e);
        SetBackColor(e, WindowColour);
    }
    // Must run after FXContador and all four total controls are placed, because it measures the
    // row from their geometries.
    widenTotals();

    // The entry's actions, a column beside the header.
    Toolbar1 = new QToolBar(f);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setOrientation(Qt::Vertical);
    Toolbar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    addButton(Toolbar1, "fechar", QStringLiteral("&Fechar Janela     "));
    addButton(Toolbar1, "gravar", QStringLiteral("&Gravar                "));
    addButton(Toolbar1, "finalizar", QStringLiteral("&Finalizar              "));
    addButton(Toolbar1, "apagar", QStringLiteral("&Apagar Registo  "));
    // The column of entry buttons starts at 10740, right of the header's widest fields, which end
    // at 8055 + 2190 = 10245.
    ui::SetTwipsGeometry(Toolbar1, QRect(10740, 300, 1845, 1700));
    connect(Toolbar1, &QToolBar::actionTriggered, this,
            [this](QAction* a) { Toolbar1_ButtonClick(a->objectName()); });

    // The list's context menu, never shown in a menu bar.
    mnFicheiro = new QMenu(QStringLiteral("Ficheiro"), this);
    mnFicheiro->setObjectName(QStringLiteral("mnFicheiro"));
    const auto menuEntry = [this](const char* name, const QString& caption) {
        auto* a = mnFicheiro->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mnAbrir = menuEntry("mnAbrir", QStringLiteral("&Abrir"));
    mnNovo = menuEntry("mnNovo", QStringLiteral("&Novo (F2)"));
    mnFicheiro->addSeparator()->setObjectName(QStringLiteral("mnBar1"));
    mnRemover = menuEntry("mnRemover", QStringLiteral("&Remover"));
    mnFicheiro->addSeparator()->setObjectName(QStringLiteral("mnBar2"));
    mnImportar = menuEntry("mnImportar", QStringLiteral("&Importar"));
    mnPredefinidos = menuEntry("mnPredefinidos", QStringLiteral("&Predefinidos"));
    // Import and predefined lines are never offered; DoPaint keeps their toolbar buttons disabled
    // too.
    mnImportar->setEnabled(false);
    mnPredefinidos->setEnabled(false);
    // The same action as a double-click on the list.
    connect(mnAbrir, &QAction::triggered, this, [this] {
        sm::guarded(Vazideviriv(), QStringLiteral("mnAbrir_Click"), [&] {
            ui::BusyScope busy;
            openSelectedLine();
        });
    });
    connect(mnNovo, &QAction::triggered, this,
            [this] { sm::guarded(Vazideviriv(), QStringLiteral("mnNovo_Click"), [&] { openNewLine(); }); });
    connect(mnRemover, &QAction::triggered, this,
            [this] { sm::guarded(Vazideviriv(), QStringLiteral("mnRemover_Click"), [&] { removeSelectedLine(); }); });

    // Edits that enable saving.
    connect(FXData, &QDateTimeEdit::dateTimeChanged, this, [this] { markEdited(QStringLiteral("FXData_Change")); });
    // Picking the day already shown emits no dateTimeChanged, so a click on the calendar marks the
    // entry edited on its own.
    connect(FXData->calendarWidget(), &QCalendarWidget::clicked, this,
            [this] { markEdited(QStringLiteral("FXData_Click")); });
    // Always answers true, so validating the date never keeps the focus in the field.
    ui::OnValidate(FXData, [this] {
        markEdited(QStringLiteral("FXData_Validate"));
        return true;
    });
    connect(FXLancamento_No, &QLineEdit::textChanged, this,
            [this] { markEdited(QStringLiteral("FXLancamento_No_Change")); });
    connect(FXObs, &QLineEdit::textChanged, this, [this] { markEdited(QStringLiteral("FXObs_Change")); });
    connect(FXReferencia, &QLineEdit::textChanged, this, [this] { markEdited(QStringLiteral("FXReferencia_Change")); });
    connect(FXRelated_ID, &QLineEdit::textChanged, this, [this] { markEdited(QStringLiteral("FXRelated_ID_Change")); });
    connect(FXTipo, &QComboBox::currentIndexChanged, this, [this] { markEdited(QStringLiteral("FXTipo_Click")); });
    connect(FXTipo_Diario_ID, &QComboBox::currentIndexChanged, this,
            [this] { markEdited(QStringLiteral("FXTipo_Diario_ID_Click")); });
    // FXLancamento_No is not in the key loop below. This filter gives it both its F2/F3 keys and
    // the focus-out that runs the duplicate-number check.
    FXLancamento_No->installEventFilter(this);

    // The keys of the fields and the list.
    for (QWidget* w : std::initializer_list<QWidget*>{FXCreated_By, FXData, FXObs, FXReferencia, FXTipo_ID,
                                                      FXTotal_Debitos, FXTotal_Creditos, FXTipo_Diario_ID})
        w->installEventFilter(this);

    // Only labels with text are fitted, which leaves out Image1, the picture label.
    for (QLabel* l : findChildren<QLabel*>())
        if (!l->text().isEmpty()) sm::FitCaption(l);
    // The layout calls anchors whenever the window's size changes, and reports its errors under
    // the header's context.
    layout_ = new sm::FormLayout(this, [this](sm::FormLayout& l) { anchors(l); }, Revuzavovev());
    // A newly built window starts in the same state that a reloaded window gets from resetControls
    // in Load.
    resetControls();
}

// The fields as a newly loaded window has them.
void frmMain::resetControls() {
    // The blockers keep the clearing and the date change from reaching markEdited, so the reset
    // alone does not enable "gravar".
    const QSignalBlocker b1(FXData), b2(FXTipo_Diario_ID), b3(FXTipo), b4(FXLancamento_No), b5(FXObs),
        b6(FXReferencia), b7(FXRelated_ID);
    FXData->setDateTime(dates::At(dates::Today()));
    FXTipo_Diario_ID->clear();
    FXTipo->clear();
    for (QLineEdit* e : {FXLancamento_No, FXCreated_By, FXTipo_ID, FXReferencia, FXRelated_ID, FXObs, FXContador,
                         FXTotal_Debitos, FXTotal_Creditos}) {
        e->clear();
        // Each field's tag is cleared along with its text, so nothing from the previous entry
        // stays with the control.
        sm::SetTag(e, QString());
    }
    ListView1->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{FXData, FXTipo_Diario_ID, FXTipo, FXLancamento_No, FXReferencia,
                                                      FXRelated_ID, FXObs})
        w->setEnabled(true);
    FXObs->setReadOnly(false);
    for (QWidget* w : std::initializer_list<QWidget*>{FXTipo, FXRelated_ID, FXReferencia, FXLancamento_No, FXObs})
        SetBackColor(w, WindowColour);
    // Every entry and line button starts enabled. DoPaint, which Load runs afterwards, narrows
    // them to what the entry's state allows.
    for (QAction* a : Toolbar1->actions()) a->setEnabled(true);
    for (QAction* a : Toolbar2->actions()) a->setEnabled(true);
    mnAbrir->setEnabled(true);
    // Back to an ordinary, open entry that has not been unlocked, which DoPaint shows fully
    // editable.
    sistema_ = finalizado_ = unlocked_ = false;
    // Cleared so that a press on an item of the previous entry cannot count toward the next list
    // release.
    itemClicked_ = false;
}

// The controls follow a change of the window's size (Form_Resize).
void frmMain::anchors(sm::FormLayout& l) {
    // The change of width in twips since the layout's saved width. Only the list's columns use it
    // directly.
    const int dw = ui::TwipsSize(this).width() - l.SavedWidth;
    using Routine = void (sm::FormLayout::*)(QWidget*, int&, int&, int, int);
    // Each anchor calls one FormLayout routine through a member pointer, passing the order and
    // rate as they stand and zero for the last two arguments.
    const auto anchor = [&l](Routine routine, QWidget* c, int order, int taxa) { (l.*routine)(c, order, taxa, 0, 0); };
    const auto along = [&](QWidget* c, int o, int t) { anchor(&sm::FormLayout::Rpl_Expand_Along, c, o, t); };
    const auto bottom = [&](QWidget* c, int o, int t) { anchor(&sm::FormLayout::Rpl_Expand_Bottom, c, o, t); };
    const auto moveAlong = [&](QWidget* c, int o, int t) { anchor(&sm::FormLayout::Rpl_Move_Along, c, o, t); };
    const auto moveBottom = [&](QWidget* c, int o, int t) { anchor(&sm::FormLayout::Rpl_Move_Bottom, c, o, t); };
    // Both frames widen with the window. Frame2 and the list (with its frame) also grow downward.
    along(Frame1, 1, 1);
    along(Frame2, 1, 1);
    bottom(Frame2, 1, 1);
    moveBottom(FXContador_label, 2, 1);
    moveBottom(FXContador, 2, 1);
    moveAlong(Toolbar1, 2, 1);
    along(FXData, 1, 6);
    along(FXTipo_Diario_ID, 2, 3);
    moveAlong(FXTipo_Diario_ID_Label, 2, 3);
    along(FXLancamento_No, 3, 3);
    moveAlong(FXLancamento_No_Label, 3, 3);
    along(FXTipo_ID, 2, 3);
    moveAlong(FXTipo_ID_Label, 2, 3);
    along(FXReferencia_Label, 3, 3);
    along(FXReferencia, 3, 3);
    along(FXRelated_ID, 3, 3);
    along(FXRelated_ID_Label, 3, 3);
    along(FXTipo, 1, 3);
    along(FXTipo, 1, 3);
    along(FXCreated_By, 1, 6);
    along(FXObs, 1, 1);
    along(ListView1_Frame, 1, 1);
    bottom(ListView1_Frame, 1, 1);
    along(ListView1, 1, 1);
    bottom(ListView1, 1, 1);
    // The totals and their captions move with both the right and bottom edges, so their row stays
    // at the window's bottom right.
    for (QWidget* c : {static_cast<QWidget*>(FXTotal_Debitos), static_cast<QWidget*>(FXTotal_Debitos_Label),
                       static_cast<QWidget*>(FXTotal_Creditos), static_cast<QWidget*>(FXTotal_Creditos_Label)})
        moveAlong(c, 2, 1);
    for (QWidget* c : {static_cast<QWidget*>(FXTotal_Debitos), static_cast<QWidget*>(FXTotal_Debitos_Label),
                       static_cast<QWidget*>(FXTotal_Creditos), static_cast<QWidget*>(FXTotal_Creditos_Label)})
        moveBottom(c, 2, 1);
    // The three description columns share the width change.
    const int widen = int(std::lround(dw * 0.333));
    for (int c : {2, 3, 4}) columnTwips_[c] += widen;
    fitColumns();
}

// The list's columns at their widths, or wider where their headings need it to show whole.
// Where they would end past the list's room (its width less the vertical scroll bar's
// place), the three description columns give up the difference in equal shares, none
// below its heading, so that "Crédito" ends inside the list.
void frmMain::fitColumns() {
    QHeaderView* header = ListView1->header();
    QList<int> widths;
    int total = 0;
    for (int c = 0; c < columnTwips_.size(); ++c) {
        // Each column gets its width converted to pixels or the width its heading needs, whichever
        // is larger, so no heading is cut.
        widths << std::max(ui::ToPixels(columnTwips_[c]), header->sectionSizeHint(c));
        total += widths.back();
    }
    // The scroll bar's width is kept free whether or not the scroll bar shows, so adding rows
    // never pushes "Crédito" out of view.
    const int room = ListView1->width() - 2 * ListView1->frameWidth() -
                     ListView1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView1);
    // When over is zero or less, the columns fit and keep the widths just computed.
    int over = total - room;
    QList<int> giving{2, 3, 4};
    while (over > 0 && !giving.isEmpty()) {
        // The share is rounded up: with 100 pixels over and three columns each share is 34. If the
        // first two give 34, the third gives only the 32 still over, for exactly 100.
        const int share = (over + int(giving.size()) - 1) / int(giving.size());
        for (auto c = giving.begin(); c != giving.end();) {
            // A column gives the smallest of the share, what is still over, and its room above its
            // heading's width.
            const int give = std::min({share, over, widths[*c] - header->sectionSizeHint(*c)});
            widths[*c] -= give;
            over -= give;
            // A column that has reached its heading's width leaves the set. The loop ends when
            // nothing is over or no column can give more; in the second case the row still ends
            // past the room.
            if (widths[*c] <= header->sectionSizeHint(*c)) c = giving.erase(c);
            else ++c;
        }
    }
    // The widths are in pixels, which is what the header takes.
    for (int c = 0; c < widths.size(); ++c) header->resizeSection(c, widths[c]);
}

void frmMain::Load() {
    // A window already loaded is not loaded again. Load runs again only after Unload, or after a
    // failed load has cleared loaded_.
    if (loaded_) return;
    sm::guarded(Revuzavovev(), QStringLiteral("Form_Load"), [&] {
        try {
            ui::ShowBusy();
            // Only a reload needs the reset; a window loading for the first time still has the
            // state that buildControls gave it.
            if (everLoaded_) resetControls();
            loaded_ = everLoaded_ = true;
            // Set again when DoInsert or DoOpen puts an entry in the window.
            holdsEntry_ = false;
            // The first layout measures from the design size; a reloaded window's controls
            // already stand where its last layout put them.
            const QSize screen = sm::ScreenTwips();
            // The window is placed 1000 twips in from each edge of the screen.
            ui::SetTwipsGeometry(this, QRect(1000, 1000, screen.width() - 2000, screen.height() - 2000));
            // Each list shows the descrit column and keeps the id column as each row's value.
            sm::ControlFill(FXTipo_Diario_ID, QStringLiteral("SELECT * FROM tbZUR_Diario_Tipos ORDER BY descrit"),
                            QStringLiteral("descrit"), QStringLiteral("tipo_diario_id"));
            sm::ControlFill(FXTipo,
                            QStringLiteral("SELECT * FROM tbContactos_ContasCorrentes_Tipos WHERE tipo_diario_id is not "
                                           "null ORDER BY descrit"),
                            QStringLiteral("descrit"), QStringLiteral("tipo_id"));
            {
                // Both lists are left with no choice made. The blockers keep this from marking the
                // entry edited.
                const QSignalBlocker b1(FXTipo_Diario_ID), b2(FXTipo);
                FXTipo_Diario_ID->setCurrentIndex(-1);
                FXTipo->setCurrentIndex(-1);
            }
            // Shows the buttons and fields for the state that was just reset.
            DoPaint();
            ui::RestorePointer();
            // The start requests are read and cleared before they run, so a DoInsert or DoOpen
            // that throws is not repeated by the next Load.
            const bool startNew = StartNew, startOpen = StartOpen;
            StartNew = StartOpen = false;
            if (startNew) DoInsert(nullptr);
            if (startOpen) DoOpen(Lancamento_ID, Diario_ID);
        } catch (const ado::LinkLost&) {
            // Its lists (or the entry it was to show) could not be read: the window is not
            // shown, and a later call loads it again.
            dropUnread();
            // Rethrown so that sm::guarded reports the lost link under Form_Load.
            throw;
        }
    });
    // Restores the pointer on every path, including one that threw before the RestorePointer
    // inside the body.
    ui::RestorePointer();
}

void frmMain::ShowOwned() {
    // Load can fail and leave loaded_ false; the window is then not shown, and the next call tries
    // the load again.
    if (!loaded_) Load();
    if (!loaded_) return;
    QWidget* owner = frmParent.data();
    // Reparenting hides a widget, so it is shown again right after. Qt::Window keeps the window
    // top-level, kept in front of frmParent; with no owner it stands alone.
    if (parentWidget() != owner) setParent(owner, windowFlags() | Qt::Window);
    show();
    raise();
    activateWindow();
}

void frmMain::SetOrphan() {
    orphan_ = true;
    // An orphan is deleted as soon as it is neither loaded nor visible. It is deleted here when
    // nothing keeps it, otherwise by Unload after it closes.
    if (!loaded_ && !isVisible()) deleteLater();
}

// Activation brings the window to the front, but never over a box waiting for an answer.
void frmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !QApplication::activeModalWidget())
        raise();
    QWidget::changeEvent(event);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // A close that comes from inside Unload, or from a window that never loaded, goes through
    // without questions.
    if (unloading_ || !loaded_) {
        event->accept();
        return;
    }
    // Ignoring the event keeps the window open when the user answered Cancel or No, or the save
    // failed.
    if (Unload()) event->accept();
    else event->ignore();
}

bool frmMain::Unload() {
    if (!loaded_) return true;
    // A second close that arrives while the questions are still open is refused; the first one
    // decides.
    if (unloading_) return false;
    unloading_ = true;
    const bool go = sm::guarded(Revuzavovev(), QStringLiteral("Form_Unload"), true, [&] { return Form_Unload(); });
    if (!go) {
        unloading_ = false;
        return false;
    }
    // The caller is told before anything is cleared, while Diario_ID and Lancamento_ID still hold
    // the entry. Only then are the editors closed, the flags cleared and the window hidden.
    callBack();
    closeEditors();
    loaded_ = holdsEntry_ = false;
    hide();
    unloading_ = false;
    // An orphan frees itself only after it has been hidden and unloaded.
    if (orphan_) deleteLater();
    return true;
}

// The questions of closing; false keeps the window open.
bool frmMain::Form_Unload() {
    // An enabled "gravar" means unsaved edits. Yes stays open if the save fails, No leaves without
    // saving, and Cancel stays.
    if (Toolbar1Button(QStringLiteral("gravar"))->isEnabled()) {
        const int answer = ui::MessageBox(QStringLiteral("Pretende gravar as alterações e sair?"), ui::YesNoCancel,
                                          QStringLiteral("Sair"));
        if (answer == ui::Cancel) return false;
        if (answer == ui::Yes && !DoGravar()) return false;
    }
    // FXData is enabled only while the entry takes lines (not locked, not finalised), so this
    // question is asked only about an open entry in a visible window.
    if (isVisible() && FXData->isEnabled()) {
        const int answer = ui::MessageBox(QStringLiteral("Tem a certeza que pretende sair do lançamento sem finalizar?"),
                                          ui::YesNo | ui::Question, windowTitle());
        if (answer == ui::No) return false;
    }
    return true;
}

// The caller learns which entry (or line) the window held; its failures are ignored.
void frmMain::callBack() {
    // CallbackClass is read through a guarded pointer, so a caller that is already gone is passed
    // as null.
    sm::CallBackOnClose(CallbackClass.data(), Diario_ID, 9012, Lancamento_ID, 9011, clCurrentIndex, clCurrentObject,
                        clLast_Related_ID);
}

void frmMain::closeEditors() {
    // Editors that already closed read null and are skipped. The others are deleted later through
    // the event loop, saving nothing.
    for (const QPointer<LineEditor>& e : editors_)
        if (e) e->deleteLater();
    editors_.clear();
}

// Accepted and ignored.
void frmMain::RemoteKey(const QVariant&) {}

void frmMain::setGravar(bool enabled) { Toolbar1Button(QStringLiteral("gravar"))->setEnabled(enabled); }

void frmMain::setFinalizarEnabled(bool enabled) { Toolbar1Button(QStringLiteral("finalizar"))->setEnabled(enabled); }

void frmMain::markEdited(const QString& handler) {
    // Runs under the header's context with the handler's own name, so any failure reports where
    // the edit came from.
    sm::guarded(Revuzavovev(), handler, [&] { setGravar(true); });
}

// The locking state: which fields and buttons may be used, from Sistema, Unlocked and
// Finalizado. The states of an ordinary entry set the header fields, the remarks and
// "finalizar" and "apagar" to their usual state too, so a window that showed a locked
// system entry is not left locked for the next one.
void frmMain::DoPaint() {
    sm::guarded(Revuzavovev(), QStringLiteral("DoPaint"), [&] {
        // A system entry stays locked until the code is given in Image1_DblClick. For example, a
        // finalised system entry that has been unlocked is not locked, takes no lines, shows
        // "Reabrir" enabled, and keeps its header fields editable.
        const bool locked = sistema_ && !unlocked_;
        const bool takesLines = !locked && !finalizado_;
        SetBackColor(ListView1, takesLines ? WindowColour : ButtonFace);
        for (const char* key : {"novo", "abrir", "remover"}) Toolbar2Button(QLatin1String(key))->setEnabled(takesLines);
        // Always off, whatever the state.
        for (const char* key : {"importar", "predefinidos"}) Toolbar2Button(QLatin1String(key))->setEnabled(false);
        SetBackColor(FXTotal_Debitos, takesLines ? WindowColour : ButtonFace);
        SetBackColor(FXTotal_Creditos, takesLines ? WindowColour : ButtonFace);
        // A locked entry also shows "Reabrir", but since the button is enabled only when not
        // locked, a locked system entry shows it disabled.
        const bool reopen = locked || finalizado_;
        Toolbar1Button(QStringLiteral("finalizar"))
            ->setText(reopen ? QStringLiteral("&Reabrir               ") : QStringLiteral("&Finalizar              "));
        setFinalizarEnabled(!locked);
        Toolbar1Button(QStringLiteral("apagar"))->setEnabled(!locked);
        FXData->setEnabled(takesLines);
        // The remarks stay enabled in every state; locking only makes them read-only.
        FXObs->setEnabled(true);
        FXObs->setReadOnly(locked);
        FXTipo_Diario_ID->setEnabled(!locked);
        for (QWidget* w : std::initializer_list<QWidget*>{FXTipo, FXRelated_ID, FXReferencia, FXLancamento_No}) {
            w->setEnabled(!locked);
            SetBackColor(w, locked ? ButtonFace : WindowColour);
        }
        // On a finalised entry that is not locked the date and lines are disabled, so focus goes
        // to the remarks, which stay editable.
        if (!locked && finalizado_ && isVisible()) FXObs->setFocus();
    });
}

void frmMain::Image1_DblClick() {
    sm::guarded(Revuzavovev(), QStringLiteral("Image1_DblClick"), [&] {
        // A window that is already unlocked tells the user so and does not ask again.
        if (unlocked_) {
            ui::MessageBox(QStringLiteral("O registo já está desbloqueado."), ui::OKOnly | ui::Information);
            return;
        }
        const QString typed = ui::InputBox(QStringLiteral("Digite a password:"),
                                           QStringLiteral("Alteração de Documento de Sistema"), QString(), true);
        // Read from the module's registry branch. When the setting is missing or empty, the
        // built-in default code is used.
        const QVariant stored = sm::ObterValorString(sm::SettingsKey(sm::Module().RegistryServer),
                                                     QLatin1String(kUnlockCodeValue), QVariant(), false);
        const QString code = stored.isValid() && !stored.toString().isEmpty() ? sm::DencriptSerial(stored.toString())
                                                                              : QLatin1String(kUnlockCodeDefault);
        // An empty answer is refused whatever the code is.
        if (!typed.isEmpty() && typed == code) {
            // The unlock lasts until resetControls, which the next load of the window runs.
            unlocked_ = true;
            DoPaint();
        } else {
            ui::MessageBox(QStringLiteral("A password está errada."), ui::OKOnly | ui::Critical);
        }
    });
}

// A document number already used in the entry's year only warns.
void frmMain::FXLancamento_No_LostFocus() {
    sm::guarded(Revuzavovev(), QStringLiteral("FXLancamento_No_LostFocus"), [&] {
        // Counts other entries of the same year with the same document number. Leaving out the
        // entry's own Lancamento_ID keeps a saved entry from matching itself. The number goes into
        // the SQL through sm::SqlField as text.
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT COUNT(*) as no FROM tbZUR_Vazideviriv WHERE year(data) = ") +
            QString::number(FXData->date().year()) + QStringLiteral(" AND lancamento_no = ") +
            sm::SqlField(FXLancamento_No->text(), sm::SqlText) + QStringLiteral(" AND Lancamento_ID <> ") +
            QString::number(Lancamento_ID));
        // A query with no row gives no warning.
        if (rs.eof()) return;
        const QVariant no = rs.value(QStringLiteral("no"));
        // A null or zero count means the number is free, and nothing is shown.
        if (no.isValid() && !no.isNull() && no.toLongLong() != 0)
            ui::MessageBox(QStringLiteral("O número de documento interno que introduziu já existe na base de dados."),
                           ui::OKOnly | ui::Information, QString::fromUtf8(kCaption));
    });
}

// A finalised system entry takes the serial number of the document it came from, once.
void frmMain::FXRelated_ID_DblClick() {
    sm::guarded(Revuzavovev(), QStringLiteral("FXRelated_ID_DblClick"), [&] {
        const int info = ui::OKOnly | ui::Information;
        // The checks run in order: the entry must be a system entry, it must be finalised, and it
        // must not already have a serial number.
        if (!sistema_) {
            ui::MessageBox(QStringLiteral("Este registo não pode ser alterado, o lançamento não é de sistema."), info);
            return;
        }
        if (!finalizado_) {
            ui::MessageBox(QStringLiteral("Este registo não pode ser alterado, o lançamento não está bloqueado."), info);
            return;
        }
        if (!FXRelated_ID->text().isEmpty()) {
            ui::MessageBox(
                QStringLiteral("Este registo não pode ser alterado, o lançamento já tem um Nº de Série relacionado."),
                info);
            return;
        }
        if (ui::MessageBox(QStringLiteral("Deseja introduzir um Nº Serie para este registo?"), ui::YesNo | ui::Question) !=
            ui::Yes)
            return;
        const QString answer =
            ui::InputBox(QStringLiteral("introduza o nº de sério relacionado:"), QStringLiteral("ID de Registo"));
        // An empty answer changes nothing.
        if (answer.isEmpty()) return;
        if (!util::IsNumeric(answer)) {
            ui::MessageBox(QStringLiteral("O valor introduzido não é valido"), info);
            return;
        }
        // This literal is written into the UPDATE as it stands. When it is the word null, the
        // field is left empty instead of showing a number.
        const QString serial = WholeNumberLiteral(answer);
        ado::Connection& cn = sm::Module().SqlServer;
        try {
            // The serial is written on every line of the entry in the details table; the header
            // row is not touched.
            cn.execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET related_id = ") + serial +
                       QStringLiteral(" WHERE lancamento_id = ") + QString::number(Lancamento_ID));
        } catch (const std::exception& e) {
            // Lost with its link: the field shows the number only once it is known stored.
            const auto fate = sm::TellLostWrite(
                cn, e, Revuzavovev(), QStringLiteral("FXRelated_ID_DblClick"),
                sm::WriteTextsOf(QStringLiteral("o Nº de Série"), false, QStringLiteral("o Nº de Série no lançamento")));
            // Errors that are not a lost link give no fate and are rethrown to sm::guarded. A lost
            // write shows the number only when it turned out to be stored.
            if (!fate) throw;
            if (*fate != sm::WriteFate::Written) return;
        }
        // Shown, so that the next save writes it back rather than clearing it.
        const QSignalBlocker block(FXRelated_ID);
        sm::ControlSet(FXRelated_ID, serial == QLatin1String("null") ? QVariant() : QVariant(serial.toLongLong()), 0);
    });
}

void frmMain::KeyDown(QWidget* control, int keyCode) {
    const QString name = control->objectName();
    // The journal list's keys report under the header's group, the others under the list's.
    const sm::ErrorContext ctx = control == FXTipo_Diario_ID ? Revuzavovev() : Vazideviriv();
    sm::guarded(ctx, name + QStringLiteral("_KeyDown"), [&] {
        // The same codes that eventFilter maps Qt's F2, F3 and Delete keys to.
        constexpr int F2 = 113, F3 = 114, Delete = 46;
        // Only F2, F3, and Delete on the journal type do anything here.
        if (keyCode != F2 && keyCode != F3 && !(keyCode == Delete && control == FXTipo_Diario_ID)) return;
        if (keyCode == Delete) {
            // Clears the journal type choice. It is not blocked, so it marks the entry edited.
            FXTipo_Diario_ID->setCurrentIndex(-1);
            return;
        }
        // The duplicate-number check runs before a new line or a restart, since the focus has not
        // yet left the field.
        if (control == FXLancamento_No) FXLancamento_No_LostFocus();
        // F2 asks for a new line; F3 goes to DoRestart.
        if (keyCode == F2) openNewLine();
        else DoRestart();
    });
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Maps Qt keys to the codes that KeyDown expects; any other key gives 0 and is left alone.
        const int code = ke->key() == Qt::Key_F2 ? 113 : ke->key() == Qt::Key_F3 ? 114 : ke->key() == Qt::Key_Delete ? 46 : 0;
        if (code == 0 || !watched->isWidgetType()) break;
        auto* w = static_cast<QWidget*>(watched);
        // Delete in any other control is left to that control, for example to delete text.
        if (code == 46 && w != FXTipo_Diario_ID) break;  // left to the control
        if (w == FXCreated_By || w == FXData || w == FXObs || w == FXReferencia || w == FXTipo_ID ||
            w == FXTotal_Debitos || w == FXTotal_Creditos || w == ListView1 || w == FXLancamento_No ||
            w == FXTipo_Diario_ID) {
            // Consumed, so the control itself never sees F2, F3, or Delete on the journal type.
            KeyDown(w, code);
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        // A focus loss to a popup or to another window does not count. This way the check's own
        // notice box, which takes the activation, does not run the check again.
        if (watched == FXLancamento_No && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason)
            FXLancamento_No_LostFocus();
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == Image1) {
            Image1_DblClick();
            return true;
        }
        if (watched == FXRelated_ID) {
            FXRelated_ID_DblClick();
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (watched == FXRelated_ID_Label) {
            FXRelated_ID_DblClick();  // the label stays reachable while the field is disabled
            return true;
        }
        // The list's release goes to ListView1_MouseUp with its button, after the press has
        // recorded whether an item was hit.
        if (watched == ListView1->viewport()) ListView1_MouseUp(static_cast<QMouseEvent*>(event)->button());
        break;
    case QEvent::MouseButtonPress:
        // The label takes the press, so that the release (its click) comes to it too.
        if (watched == FXRelated_ID_Label) return true;
        // The item click comes before the button's release, as the menu expects.
        if (watched == ListView1->viewport() &&
            ListView1->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
            itemClicked_ = true;
        break;
    default:
        break;
    }
    // Every other event goes on to its control unchanged.
    return QWidget::eventFilter(watched, event);
}

}  // namespace journal
