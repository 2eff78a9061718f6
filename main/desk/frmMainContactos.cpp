// The main window: construction, load, activation, resize, unload and the banner's labels.
#include "main/desk/frmMainContactos.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QTreeWidget>

#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modNotRead.h"
#include "Shared_Modules/modRegistry.h"
#include "main/MainHooks.h"
#include "main/desk/Menu.h"
#include "main/session/SessionValues.h"
#include "platform/paths/Paths.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/BusyPointer.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowHandles.h"
#include "platform/dates/Dates.h"

namespace desk {
namespace {

// A QPointer becomes null on its own when the window is destroyed, so MainWindow() then returns
// nullptr.
QPointer<frmMainContactos> g_main;

// The built-in access code of the repair tool, kept as the setting's default.
const char* const kRepairCodeValue = "CodigoAcessoReparacao";
const char* const kRepairCodeDefault = "mirtolavequinor";

// The contact icon: a head and shoulders, drawn so that it needs no font of its own.
QPixmap contactPicture() {
    // 14×14 transparent pixmap: a 6-pixel head centred at x 7, and shoulders as the upper half (0
    // to 180 degrees, in sixteenths) of a 12-pixel circle whose top is at y 7.5, so the half fills
    // y 7.5 to 13.5 inside the pixmap.
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 100, 150));
    p.drawEllipse(QRectF(4, 0.5, 6, 6));
    p.drawChord(QRectF(1, 7.5, 12, 12), 0, 180 * 16);
    return pm;
}

// Creates a child label with the given object name and twips geometry, optionally bold; the caller
// owns nothing, as Qt's parent deletes it.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& twips,
              bool bold = false) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    ui::SetTwipsGeometry(l, twips);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// A horizontal rule 15 twips high, used for the section underlines and the hidden item underlines.
QFrame* line(QWidget* parent, const QString& name, const QRect& twips) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::HLine);
    ui::SetTwipsGeometry(f, twips);
    return f;
}

// Read-only, frameless line edits, so the detail pane's values look like text but can still be
// selected.
QLineEdit* field(QWidget* parent, const char* name, const QRect& twips) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setFrame(false);
    ui::SetTwipsGeometry(e, twips);
    return e;
}

// The screen's size in twips.
QSize screenTwips() {
    // With no primary screen a 1024×768 screen is assumed; the pixel size is multiplied by
    // TwipsPerPixel.
    QScreen* s = QGuiApplication::primaryScreen();
    const QSize px = s ? s->size() : QSize(1024, 768);
    return px * ui::TwipsPerPixel;
}

}  // namespace

frmMainContactos* MainWindow() { return g_main.data(); }

sm::ErrorContext frmMainContactos::Errors() {
    // The window's error context is built fresh on each call, with numbered turned off.
    sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Menu"),
                         QStringLiteral("frmMainContactos")};
    ctx.numbered = false;
    return ctx;
}

QString frmMainContactos::SiteAddress() { return QStringLiteral("http://www.brevosoftware.pt"); }

frmMainContactos::frmMainContactos(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmMainContactos"));
    // Set in the constructor, so the most recently built window is the one MainWindow() returns.
    g_main = this;
    buildControls();
}

frmMainContactos::~frmMainContactos() = default;

qlonglong frmMainContactos::hwnd() { return ui::handle(this); }

void frmMainContactos::buildControls() {
    setWindowTitle(QStringLiteral("Brevo Contabilidade Software"));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0xE6, 0xF0, 0xFA));  // light blue
    setPalette(p);
    setAutoFillBackground(true);
    // The design size in twips; every rectangle below is in twips and converted by
    // ui::SetTwipsGeometry.
    ui::SetTwipsSize(this, QSize(14055, 9705));

    // The background first, so everything else stands on it.
    imgFundo = label(this, "imgFundo", QString(), QRect(0, 975, 14055, 8730));
    imgFundo->setScaledContents(true);
    imgFundo->setMouseTracking(true);
    imgFundo->installEventFilter(this);
    imgTop = label(this, "imgTop", QString(), QRect(0, 0, 14055, 915));
    imgTop->setScaledContents(true);
    imgTop->setAutoFillBackground(true);
    imgBar = label(this, "imgBar", QString(), QRect(0, 915, 14055, 60));
    imgBar->setScaledContents(true);

    Label7 = label(this, "Label7", QStringLiteral("Menu Principal"), QRect(360, 105, 4500, 375), true);
    Label8 = label(this, "Label8", QStringLiteral("Brevo Contabilidade Software"), QRect(360, 480, 4500, 300));
    FXData = label(this, "FXData", QString(), QRect(8800, 105, 5100, 285));
    FXData->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FXSite = label(this, "FXSite", SiteAddress().mid(7), QRect(8800, 480, 5100, 285));
    FXSite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FXSite->setCursor(Qt::PointingHandCursor);
    FXSite->installEventFilter(this);
    FXFriendlyName = label(this, "FXFriendlyName", QStringLiteral("(Nome do Sistema)"),
                           QRect(4900, 270, 4200, 375), true);
    FXFriendlyName->setAlignment(Qt::AlignCenter);
    FXFriendlyName->setVisible(false);
    FXFriendlyName->installEventFilter(this);

    buildFunctionList();
    buildDesk();

    // Created last because its anchors callback reaches controls that must already exist.
    layout_ = new sm::FormLayout(this, [this](sm::FormLayout& l) { anchors(l); }, Errors());
}

void frmMainContactos::buildFunctionList() {
    Label9 = label(this, "Label9", QStringLiteral("Escolha um Tópico"), QRect(360, 1200, 4000, 300), true);
    Line1 = line(this, QStringLiteral("Line1"), QRect(360, 1530, 4000, 15));

    struct Entry {
        int index;
        const char* caption;
    };
    struct Group {
        const char* name;
        const char* heading;
        QVector<Entry> entries;
    };
    // Each entry's index is its slot in Item, Seta and Sub and the "Index" property; the sixteen
    // indices 0 to 15 each appear once but not in screen order, so Diário holds 0, 1, 9 and 13.
    const QVector<Group> groups{
        {"Label4", "Diário",
         {{0, "Novo Lançamento (F1)"}, {1, "Revuzavovev Predefinidos"}, {9, "Pesquisar Revuzavovev"},
          {13, "Pesquisar Documentos"}}},
        {"Label2", "Definições",
         {{2, "Plano de Contas"}, {3, "Vuvudedez"}, {4, "Demonstração de Resultados"}, {5, "Balanço"},
          {11, "Diários"}, {12, "Integração"}}},
        {"Label3", "Mapas",
         {{6, "Demonstração de Resultados"}, {7, "Balanço"}, {8, "Balancete"}, {10, "Diário"}}},
        {"Label5", "Diversos", {{14, "Encerramento"}, {15, "Abertura"}}},
    };
    // Each entry moves down 420 twips and each group 180 more: Diário starts at 1800, its four
    // entries end at 3480, and Definições starts at 3660.
    int top = 1800;
    for (const Group& g : groups) {
        // The heading shares the top of its group's first entry, to the left of the arrow.
        QLabel* heading = label(this, g.name, QString::fromUtf8(g.heading), QRect(360, top, 1100, 285), true);
        if (qstrcmp(g.name, "Label4") == 0) Label4 = heading;
        if (qstrcmp(g.name, "Label2") == 0) Label2 = heading;
        if (qstrcmp(g.name, "Label3") == 0) Label3 = heading;
        if (qstrcmp(g.name, "Label5") == 0) Label5 = heading;
        for (const Entry& e : g.entries) {
            const int i = e.index;
            // All arrows share the name "Seta" and all items "Item"; only the "Index" property
            // tells them apart.
            Seta[i] = label(this, "Seta", QStringLiteral("►"), QRect(1530, top, 255, 255));
            Item[i] = label(this, "Item", QString::fromUtf8(e.caption), QRect(1890, top, 2400, 255));
            // adjustSize first, so the hidden underline gets the text's own width and sits just
            // below it.
            Item[i]->adjustSize();
            const QRect itemTwips = ui::TwipsGeometry(Item[i]);
            Sub[i] = line(this, QStringLiteral("Sub"), QRect(1890, top + itemTwips.height(), itemTwips.width(), 15));
            Sub[i]->setVisible(false);
            // Both the arrow and the item carry the index and report their mouse events to this
            // window's filter.
            for (QWidget* w : {static_cast<QWidget*>(Item[i]), static_cast<QWidget*>(Seta[i])}) {
                w->setProperty("Index", i);
                w->setCursor(Qt::PointingHandCursor);
                w->setMouseTracking(true);
                w->installEventFilter(this);
            }
            top += 420;
        }
        top += 180;
    }
}

void frmMainContactos::buildDesk() {
    Label1 = label(this, "Label1", QStringLiteral("Gestão de Assuntos Pendentes"), QRect(4800, 1200, 6000, 300), true);
    Line2 = line(this, QStringLiteral("Line2"), QRect(4800, 1530, 9000, 15));
    ListView_Back = label(this, "ListView_Back", QString(), QRect(4800, 1650, 9000, 7800));
    ListView_Back->setScaledContents(true);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);  // texts change only by code
    ui::SetTwipsGeometry(TreeView1, QRect(4900, 1750, 2900, 2400));
    TreeView1->installEventFilter(this);
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* n) { TreeView1_NodeClick(n); });

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnCount(1);
    ListView1->setHeaderLabels(QStringList(QStringLiteral("Descrição")));
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui::SetTwipsGeometry(ListView1, QRect(4900, 4250, 2900, 5100));
    ListView1->installEventFilter(this);
    // Mouse events of a tree widget reach its viewport, not the widget itself, so both are
    // filtered.
    ListView1->viewport()->installEventFilter(this);
    ListView1_NotRead = sm::NotReadNote(ListView1, QStringLiteral("ListView1_NotRead"));
    connect(ListView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* i) { ListView1_ItemClick(i); });
    // The list's double click, on an item or on its empty area, is taken in eventFilter.

    Doc_Back = new QFrame(this);
    Doc_Back->setObjectName(QStringLiteral("Doc_Back"));
    Doc_Back->setFrameShape(QFrame::Box);
    ui::SetTwipsGeometry(Doc_Back, QRect(7900, 1750, 5800, 7600));

    FXAssunto = field(this, "FXAssunto", QRect(8000, 1850, 5600, 600));
    QFont bold = FXAssunto->font();
    bold.setBold(true);
    FXAssunto->setFont(bold);
    Label_Icon_Contacto = label(this, "Label_Icon_Contacto", QString(), QRect(8000, 2550, 240, 285));
    Label_Icon_Contacto->setPixmap(contactPicture());
    Label_Icon_Contacto->setAlignment(Qt::AlignCenter);
    FXContacto = field(this, "FXContacto", QRect(8000, 2550, 5600, 285));
    // A 300-twip margin starts the text past the 240-twip icon that shares the field's rectangle.
    FXContacto->setTextMargins(ui::ToPixels(300), 0, 0, 0);  // beside the contact icon
    Label_Recebido_Por = label(this, "Label_Recebido_Por", QStringLiteral("Recebido por:"), QRect(8000, 2950, 1300, 285));
    FXRecebidoPor = field(this, "FXRecebidoPor", QRect(8000, 2950, 5600, 285));
    // Each 1350-twip margin clears the 1300-twip gray caption laid over the same rectangle.
    FXRecebidoPor->setTextMargins(ui::ToPixels(1350), 0, 0, 0);
    Label_Estado = label(this, "Label_Estado", QStringLiteral("Estado:"), QRect(8000, 3350, 1300, 285));
    FXEstado = field(this, "FXEstado", QRect(8000, 3350, 5600, 285));
    FXEstado->setTextMargins(ui::ToPixels(1350), 0, 0, 0);
    Label_Data_Aviso = label(this, "Label_Data_Aviso", QStringLiteral("Data de Aviso:"), QRect(8000, 3750, 1300, 285));
    FXDataHora = field(this, "FXDataHora", QRect(8000, 3750, 5600, 285));
    FXDataHora->setTextMargins(ui::ToPixels(1350), 0, 0, 0);
    for (QLabel* caption : {Label_Recebido_Por, Label_Estado, Label_Data_Aviso}) {
        QPalette p = caption->palette();
        p.setColor(QPalette::WindowText, Qt::gray);
        caption->setPalette(p);
        // Raised because each field was created after its caption and would otherwise cover it.
        caption->raise();
    }
    Label_Icon_Contacto->raise();
    Line3 = line(this, QStringLiteral("Line3"), QRect(8000, 4200, 5600, 15));
    FXDescrit = new QTextEdit(this);
    FXDescrit->setObjectName(QStringLiteral("FXDescrit"));
    FXDescrit->setReadOnly(true);
    FXDescrit->setAcceptRichText(true);
    FXDescrit->setFrameShape(QFrame::NoFrame);
    ui::SetTwipsGeometry(FXDescrit, QRect(8000, 4300, 5600, 4950));
    FXDescrit_NotRead = sm::NotReadNote(FXDescrit, QStringLiteral("FXDescrit_NotRead"));
    for (QWidget* w : std::initializer_list<QWidget*>{FXAssunto, FXContacto, FXRecebidoPor, FXEstado,
                                                      FXDataHora, FXDescrit})
        w->installEventFilter(this);

    mnAssuntosPendentes = new QMenu(QStringLiteral("Assuntos Pendentes"), this);
    mnAssuntosPendentes->setObjectName(QStringLiteral("mnAssuntosPendentes"));
    mnAssuntosPendentesAbrir = mnAssuntosPendentes->addAction(QStringLiteral("&Abrir"));
    mnAssuntosPendentesAbrir->setObjectName(QStringLiteral("mnAssuntosPendentesAbrir"));
    mnBarAssuntos = mnAssuntosPendentes->addSeparator();
    mnBarAssuntos->setObjectName(QStringLiteral("mnBarAssuntos"));
    mnAssuntosPendentesCriar = mnAssuntosPendentes->addAction(QStringLiteral("&Criar Novo Assunto Pendente"));
    mnAssuntosPendentesCriar->setObjectName(QStringLiteral("mnAssuntosPendentesCriar"));
    // Abrir runs the same code as a double click on the list.
    connect(mnAssuntosPendentesAbrir, &QAction::triggered, this, [this] { ListView1_DblClick(); });
    connect(mnAssuntosPendentesCriar, &QAction::triggered, this, [this] { mnAssuntosPendentesCriar_Click(); });
}

void frmMainContactos::Form_Load() {
    sm::guarded(Errors(), QStringLiteral("Form_Load"), [&] {
        // SaveSize is called while the window still has its built size, before it is set to the
        // screen below; anchors later measures width changes against l.SavedWidth.
        layout_->SaveSize();
        Limpar_Pendente();
        const QSize screen = screenTwips();
        // The full screen width, and its height less 425 twips.
        ui::SetTwipsGeometry(this, QRect(0, 0, screen.width(), screen.height() - 425));
        FXData->setText(LongDate(dates::Today()));

        const QString key = session::ProgramKey();
        const QVariant name = sm::ObterValorString(key, QStringLiteral("dtFriendlyName"), QVariant(), false);
        // The name is shown, and added to the title as " - name", only when the setting returns a
        // valid, non-null value.
        if (name.isValid() && !name.isNull()) {
            FXFriendlyName->setText(
                sm::ObterValorString(key, QStringLiteral("dtFriendlyName"), QVariant(), false).toString());
            FXFriendlyName->setVisible(true);
            setWindowTitle(windowTitle() + QStringLiteral(" - ") + FXFriendlyName->text());
        }

        TreeView1->clear();
        auto* root = new QTreeWidgetItem(TreeView1, QStringList(QStringLiteral("Gestão de Pendentes")));
        // UserRole holds the category key that node() searches by; the children also keep their
        // bare caption in UserRole + 1.
        root->setData(0, Qt::UserRole, QString::fromLatin1(category::Root));
        const std::pair<const char*, const char*> children[] = {
            {category::PorResolver, "Assuntos por Resolver"},
            {category::Respondidos, "Assuntos Respondidos"},
            {category::Resolvidos, "Assuntos Resolvidos"},
            {category::Agendados, "Assuntos Agendados"},
        };
        for (const auto& c : children) {
            auto* n = new QTreeWidgetItem(root, QStringList(QString::fromUtf8(c.second)));
            n->setData(0, Qt::UserRole, QString::fromLatin1(c.first));
            n->setData(0, Qt::UserRole + 1, QString::fromUtf8(c.second));  // the tag: bare caption
        }
        root->setExpanded(true);
        TreeView1->scrollToItem(root);
        // The first category is made current and scrolled to before the list is filled.
        QTreeWidgetItem* first = node(QString::fromLatin1(category::PorResolver));
        TreeView1->setCurrentItem(first);
        TreeView1->scrollToItem(first);

        Fill_Pendentes();
    });
}

// Walks every item of the tree and returns the first whose key matches, or nullptr.
QTreeWidgetItem* frmMainContactos::node(const QString& key) const {
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == key) return *it;
    return nullptr;
}

// Widens the banner and the background to the screen; the background also takes the screen's full
// height, though its top stays at 975 twips.
void frmMainContactos::fitToScreen() {
    const QSize screen = screenTwips();
    QRect top = ui::TwipsGeometry(imgTop);
    top.setWidth(screen.width());
    ui::SetTwipsGeometry(imgTop, top);
    QRect back = ui::TwipsGeometry(imgFundo);
    back.setWidth(screen.width());
    back.setHeight(screen.height());
    ui::SetTwipsGeometry(imgFundo, back);
}

void frmMainContactos::changeEvent(QEvent* event) {
    // Runs only on an activation change that leaves the window active, not when it loses focus.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        sm::guarded(Errors(), QStringLiteral("Form_Activate"), [&] { fitToScreen(); });
    QWidget::changeEvent(event);
}

// along records the order and taxa it passes to Rpl_Expand_Along; asAssunto calls it twice, with
// 2, 4 and then 1, 2.
void frmMainContactos::anchors(sm::FormLayout& l) {
    int order = 1, taxa = 1;
    const auto along = [&](QWidget* c, int o, int t) {
        order = o;
        taxa = t;
        l.Rpl_Expand_Along(c, order, taxa);
    };
    const auto asAssunto = [&](QWidget* c) {
        along(c, 2, 4);
        along(c, 1, 2);
    };
    // Example: a window now 19200 twips wide against a saved 14055 gives dW 5145, the width Line2
    // gains below.
    const int dW = ui::TwipsSize(this).width() - l.SavedWidth;

    along(imgBar, 1, 1);
    along(FXFriendlyName, 1, 1);
    asAssunto(Doc_Back);
    asAssunto(FXAssunto);
    // Read after FXAssunto has been stretched, so the captions and icon follow its new left edge.
    const int left = ui::TwipsGeometry(FXAssunto).left();
    for (QWidget* c : std::initializer_list<QWidget*>{Label_Recebido_Por, Label_Estado, Label_Data_Aviso,
                                                      Label_Icon_Contacto}) {
        QRect g = ui::TwipsGeometry(c);
        g.moveLeft(left);
        ui::SetTwipsGeometry(c, g);
    }
    asAssunto(FXDescrit);
    {
        const QRect d = ui::TwipsGeometry(FXDescrit);
        // Line3 takes FXDescrit's new left edge and width.
        QRect g = ui::TwipsGeometry(Line3);
        g.setLeft(d.left());
        g.setWidth(d.width());
        ui::SetTwipsGeometry(Line3, g);
    }
    for (QWidget* c : std::initializer_list<QWidget*>{FXRecebidoPor, FXEstado, FXDataHora, FXContacto})
        asAssunto(c);
    along(ListView1, 1, 4);
    along(TreeView1, 1, 4);
    along(ListView_Back, 1, 1);
    for (QWidget* c : std::initializer_list<QWidget*>{FXSite, FXData}) {
        order = 2;
        taxa = 1;
        l.Rpl_Move_Along(c, order, taxa);
    }
    {
        QRect g = ui::TwipsGeometry(Line2);
        g.setWidth(g.width() + dW);
        ui::SetTwipsGeometry(Line2, g);
    }
    for (QWidget* c : std::initializer_list<QWidget*>{ListView1, FXDescrit, ListView_Back, Doc_Back}) {
        order = 1;
        taxa = 1;
        l.Rpl_Expand_Bottom(c, order, taxa);
    }
    // The single column fills the list, less 220 twips, converted to pixels.
    ListView1->setColumnWidth(0, ui::ToPixels(ui::TwipsGeometry(ListView1).width() - 220));
}

void frmMainContactos::closeEvent(QCloseEvent* event) {
    ui::ShowBusy();
    sm::guarded(Errors(), QStringLiteral("Form_Unload"), [&] {
        Menu* menu = MenuForm();
        // Without a Menu the window simply closes.
        if (!menu) return;
        menu->Command9_Click();
        // A cancelled exit keeps the window open; the flag is reset so the next close starts
        // clear.
        if (menu->ExitCanceled) event->ignore();
        menu->ExitCanceled = false;
    });
    ui::RestorePointer();
}

void frmMainContactos::FXFriendlyName_DblClick() {
    sm::guarded(Errors(), QStringLiteral("FXFriendlyName_DblClick"), [&] {
        // The access code is a setting (its default the code the tool always had), and
        // it is typed unseen.
        QString code = sm::ObterValorString(session::ProgramKey(), QLatin1String(kRepairCodeValue), QVariant(),
                                            false)
                           .toString();
        // An empty or absent setting falls back to the built-in default.
        if (code.isEmpty()) code = QLatin1String(kRepairCodeDefault);
        const QString typed = ui::InputBox(QStringLiteral("Digite a password:"),
                                           QStringLiteral("Alteração de Documento de Sistema"), QString(), true);
        // Only an exact match opens the repair tool; a wrong entry does nothing.
        if (typed == code) hooks::ShowAutomaticRepair(this);
    });
}

void frmMainContactos::FXSite_Click() {
    // Opened by association from the program's folder; the answer is not looked at.
    shell::Open(SiteAddress(), paths::programFolder());
}

}  // namespace desk
