// The menu form: its controls, the menu page (slots and tree) and its load.
#include "main/desk/Menu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "main/session/modGeneral.h"
#include "main/session/SessionValues.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Timer.h"
#include "platform/ui/Twips.h"
#include "platform/dates/Dates.h"

namespace desk {
namespace {

// A QPointer, so it turns null once the form object is deleted and LoadMenu then builds a new one.
QPointer<Menu> g_menu;

constexpr int KeyF1 = Qt::Key_F1;
const char* const kKeyProperty = "Key";  // a tree node's key: "#" + the row's ID

// Returns the numbers unchanged as twips; ui::SetTwipsGeometry turns them into pixels.
QRect twips(int left, int top, int width, int height) { return QRect(left, top, width, height); }

// A null node gives an empty key.
QString keyOf(QTreeWidgetItem* node) { return node ? node->data(0, Qt::UserRole).toString() : QString(); }

// A field's whole number; err 13 when it is none.
int wholeNumber(const QVariant& v) {
    // Leading and trailing spaces are dropped, so " 12 " gives 12, while "12.5" or an empty field
    // throws.
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    if (!ok) throw err::typeMismatch();
    return n;
}

// Unlike wholeNumber it accepts decimals such as "1.5" and never throws; invalid or null values
// give false.
bool isNumber(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return false;
    bool ok = false;
    v.toString().trimmed().toDouble(&ok);
    return ok;
}

// The tree's four pictures: 1 the root, 2 a closed submenu (3 when selected), 4 a
// procedure. A node shows its normal picture and, while selected, its selected one.
QIcon treePicture(int normal, int selected) {
    const auto picture = [](int n) {
        const QStyle::StandardPixmap which[] = {QStyle::SP_ComputerIcon, QStyle::SP_DirClosedIcon,
                                                QStyle::SP_DirOpenIcon, QStyle::SP_FileIcon};
        // qBound clamps the picture number, so 0 shows the root picture and 9 the procedure
        // picture.
        return QApplication::style()->standardIcon(which[qBound(1, n, 4) - 1]).pixmap(16, 16);
    };
    QIcon icon;
    icon.addPixmap(picture(normal), QIcon::Normal);
    icon.addPixmap(picture(selected), QIcon::Selected);
    return icon;
}

}  // namespace

const sm::ErrorContext& Menu::Errors() {
    // The menu form reports every error, 3709 and blank texts included.
    static const sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Menu"),
                                      QStringLiteral("Menu"), false, true, true};
    return ctx;
}

Menu* MenuForm() { return g_menu.data(); }

// Hands back the live form unless it has been unloaded; otherwise a new form replaces the pointer
// and is loaded before it is returned.
Menu* LoadMenu() {
    if (g_menu && !g_menu->Unloaded()) return g_menu.data();
    g_menu = new Menu();
    g_menu->Form_Load();
    return g_menu.data();
}

// The weekday, day and month come from one format and the year from another, joined by " de ".
QString LongDate(const QDate& d) {
    return util::FormatDate(dates::At(d), QStringLiteral("dddd, dd mmmm")) +
           QStringLiteral(" de ") + util::FormatDate(dates::At(d), QStringLiteral("yyyy"));
}

// Always adds "...", even to a short subject: "abc" gives "abc...".
QString SubjectPreview(const QString& subject) { return subject.left(80) + QStringLiteral("..."); }

Menu::Menu(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Menu"));
    // Closing only hides the form, so g_menu stays set and Unloaded decides whether LoadMenu
    // reloads it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
}

Menu::~Menu() = default;

void Menu::buildControls() {
    setWindowTitle(QStringLiteral("Titulo"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    ui::SetTwipsSize(this, QSize(9390, 6465));

    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::Box);
    ui::SetTwipsGeometry(Frame2, twips(-90, 900, 9555, 4935));

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);  // labels are never edited
    ui::SetTwipsGeometry(TreeView1, twips(225, 1245, 4215, 4290));
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this] { TreeView1_Click(); });
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { TreeView1_DblClick(); });

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::NoFrame);
    ui::SetTwipsGeometry(Frame1, twips(4725, 1035, 4515, 4215));

    // Each slot pairs a button with a label on the same row, 480 twips apart: slot 1 sits at 405
    // and slot 8 at 3765.
    for (int n = 1; n <= 8; ++n) {
        const int top = 405 + 480 * (n - 1);
        auto* button = new QPushButton(Frame1);
        button->setObjectName(QStringLiteral("Command%1").arg(n));
        ui::SetTwipsGeometry(button, twips(60, top, 255, 255));
        button->setMouseTracking(true);
        // The filter lets eventFilter see hover, focus and F1 on each button.
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, n] { slotClicked(n); });
        // Command and Label are filled at indexes 1 to 8 only.
        Command[n] = button;

        auto* label = new QLabel(Frame1);
        label->setObjectName(QStringLiteral("Label%1").arg(n));
        ui::SetTwipsGeometry(label, twips(420, top, 4215, 375));
        label->setMouseTracking(true);
        label->installEventFilter(this);
        QPalette p = label->palette();
        // Labels start in the button text colour, which TurnToBold swaps with the highlight
        // colour.
        p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::ButtonText));
        label->setPalette(p);
        Label[n] = label;
    }

    Command9 = new QPushButton(QStringLiteral("&Fechar"), this);
    Command9->setObjectName(QStringLiteral("Command9"));
    ui::SetTwipsGeometry(Command9, twips(7830, 5985, 1455, 375));
    Command9->installEventFilter(this);
    connect(Command9, &QPushButton::clicked, this, [this] { Command9_Click(); });

    Label9 = new QLabel(this);
    Label9->setObjectName(QStringLiteral("Label9"));
    ui::SetTwipsGeometry(Label9, twips(90, 5985, 5235, 285));
    QFont bold = Label9->font();
    bold.setBold(true);
    Label9->setFont(bold);

    // The tree and the form itself are filtered too, so F1 works wherever the focus is.
    TreeView1->installEventFilter(this);
    installEventFilter(this);

    // Every timer starts at interval 0; Form_Load gives Timer3 to Timer6 their periods.
    auto makeTimer = [this](const char* name, int interval, void (Menu::*handler)()) {
        auto* t = new ui::Timer(this);
        t->setObjectName(QLatin1String(name));
        t->setHandler([this, handler] { (this->*handler)(); });
        t->setInterval(interval);
        return t;
    };
    Timer1 = makeTimer("Timer1", 0, &Menu::Timer1_Timer);
    Timer2 = makeTimer("Timer2", 0, &Menu::Timer2_Timer);
    // The polling timers start with the load, not with the form object.
    Timer3 = makeTimer("Timer3", 0, &Menu::Timer3_Timer);
    Timer4 = makeTimer("Timer4", 0, &Menu::Timer4_Timer);
    Timer5 = makeTimer("Timer5", 0, &Menu::Timer5_Timer);
    Timer6 = makeTimer("Timer6", 0, &Menu::Timer6_Timer);
}

bool Menu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // F1, whatever the shift state, on every control that takes the focus and on
        // the form; handled once, where it is pressed.
        if (static_cast<QKeyEvent*>(event)->key() == KeyF1) {
            // The key press is consumed here, so F1 never reaches the focused control.
            RunFactura();
            return true;
        }
        // Other keys are not consumed and go on to the control.
        return false;
    }
    // Hovering over slot n bolds its label and moves the focus to its button; the event is still
    // passed on.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
        for (int n = 1; n <= 8; ++n) {
            if (watched == Command[n] || watched == Label[n]) {
                // Errors are reported under the watched control's name, such as
                // "Label3_MouseMove".
                sm::guarded(Errors(), watched->objectName() + QStringLiteral("_MouseMove"), [&] {
                    TurnToBold(n);
                    Command[n]->setFocus();
                });
                break;
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        for (int n = 1; n <= 8; ++n)
            if (watched == Command[n])
                sm::guarded(Errors(), watched->objectName() + QStringLiteral("_GotFocus"),
                            [&] { TurnToBold(n); });
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // A label acts as its button on mouse release, through the same slotClicked path.
        for (int n = 1; n <= 8; ++n)
            if (watched == Label[n]) slotClicked(n);
    }
    return QWidget::eventFilter(watched, event);
}

void Menu::slotClicked(int n) {
    // Errors are reported as "Command<n>_Click" whichever control was clicked.
    sm::guarded(Errors(), QStringLiteral("Command%1_Click").arg(n), [&] { RunCommand(n); });
}

void Menu::TurnToBold(int Index) {
    sm::guarded(Errors(), QStringLiteral("TurnToBold"), [&] {
        // An index above 8 changes nothing; 0 or below leaves every label plain.
        if (Index > 8) return;
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        const QColor buttonText = QApplication::palette().color(QPalette::ButtonText);
        for (int i = 1; i <= 8; ++i) {
            // Labels are looked up by object name, so a renamed label throws objectNotSet and
            // stops the loop.
            auto* label = findChild<QLabel*>(QStringLiteral("Label%1").arg(i));
            if (!label) throw err::objectNotSet();
            QFont f = label->font();
            QPalette p = label->palette();
            const QColor colour = p.color(QPalette::WindowText);
            const bool on = i == Index;
            if (f.bold() != on) {
                f.setBold(on);
                label->setFont(f);
            }
            // The colour is swapped only when it is exactly the other one, so a label in any third
            // colour keeps it.
            if (on && colour == buttonText) p.setColor(QPalette::WindowText, highlight);
            if (!on && colour == highlight) p.setColor(QPalette::WindowText, buttonText);
            label->setPalette(p);
        }
        // Timer2 is restarted with an interval nothing sets: it stays stopped.
        Timer2->setInterval(0);
    });
}

// Timers first, then the database, then the start menu, the tree and the date; FillOptions needs
// the start menu_id read from the row with Command 9.
void Menu::Form_Load() {
    sm::guarded(Errors(), QStringLiteral("Form_Load"), [&] {
        // The polling timers run from the load whatever happens to the menu page.
        Timer3->setInterval(1000);
        Timer4->setInterval(1000);
        Timer5->setInterval(60000);
        Timer6->setInterval(1250);

        MenuConnection.open(MenuDatabase::defaultFile());
        ado::Recordset rs =
            MenuConnection.openRecordset(QStringLiteral("SELECT * FROM tbMenuItems WHERE Command=9"));
        if (rs.eof()) {
            ui::MessageBox(QStringLiteral("Não foi indicado nenhum menu principal."), ui::OKOnly,
                           QStringLiteral("Brevo ZUR Software"));
            // With no start menu the form unloads before any slot or tree is filled.
            Form_Unload();
            return;
        }
        // A menu_id that is not a whole number throws and ends the load, reported under Form_Load.
        int start = wholeNumber(rs.value(QStringLiteral("menu_id")));
        rs.close();
        // The title is cleared here and rebuilt by FillOptions from the menu's header row.
        setWindowTitle(QString());
        FillOptions(start);
        PreencherTree();
        Label9->setText(LongDate(dates::Today()));
        // Run once now so its work shows at once instead of after the first 60-second tick.
        Timer5_Timer();
    });
}

// Rows come ordered by menu_id then itemnumber, and each child finds its parent through "#" +
// depende in nodes, so a parent must come before its children in that order.
void Menu::PreencherTree() {
    sm::guarded(Errors(), QStringLiteral("PreencherTree"), [&] {
        ado::Recordset rs = MenuConnection.openRecordset(
            QStringLiteral("SELECT * FROM tbMenuItems order by menu_id,itemnumber"));
        QTreeWidgetItem* root = nullptr;
        QHash<QString, QTreeWidgetItem*> nodes;
        for (; !rs.eof(); rs.moveNext()) {
            const QString key = QStringLiteral("#") + rs.value(QStringLiteral("ID")).toString();
            const QString text = rs.value(QStringLiteral("ItemText")).toString();
            // ItemNumber 0 marks a menu's header row; only menu 1's header becomes the root and
            // the other headers get no node.
            if (wholeNumber(rs.value(QStringLiteral("ItemNumber"))) == 0) {
                if (wholeNumber(rs.value(QStringLiteral("menu_id"))) == 1) {
                    root = new QTreeWidgetItem(TreeView1, QStringList(text));
                    root->setData(0, Qt::UserRole, key);
                    root->setData(0, Qt::UserRole + 1, 1);  // image: the tree's root
                    root->setIcon(0, treePicture(1, 1));
                    nodes.insert(key, root);
                }
                continue;
            }
            const QVariant command = rs.value(QStringLiteral("Command"));
            // Rows whose Command is not a number get no node, and their children then fail the
            // parent lookup below.
            if (!isNumber(command)) continue;
            const QString parentKey = QStringLiteral("#") + rs.value(QStringLiteral("depende")).toString();
            QTreeWidgetItem* parent = nodes.value(parentKey);
            // A missing parent ends the fill with error 35601, keeping the nodes already added.
            if (!parent)
                throw err::elementNotFound(35601);
            auto* node = new QTreeWidgetItem(parent, QStringList(text));
            node->setData(0, Qt::UserRole, key);
            const bool submenu = command.toInt() == 0;
            // The picture number kept in UserRole + 1: 2 for a submenu (Command 0), 4 for any
            // other numeric command.
            node->setData(0, Qt::UserRole + 1, submenu ? 2 : 4);
            node->setIcon(0, submenu ? treePicture(2, 3) : treePicture(4, 4));
            nodes.insert(key, node);
        }
        // Without menu 1's header the tree is neither scrolled nor expanded.
        if (!root) return;
        TreeView1->scrollToItem(root);
        root->setExpanded(true);
    });
}

void Menu::FillOptions(int MenuIndex) {
    sm::guarded(Errors(), QStringLiteral("FillOptions"), [&] {
        ado::Recordset rs = MenuConnection.openRecordset(
            QStringLiteral("SELECT * FROM tbMenuItems WHERE Menu_id=") + QString::number(MenuIndex));
        // The row count, header included, is kept for hiding the unused slots below.
        const int rows = rs.recordCount();
        for (; !rs.eof(); rs.moveNext()) {
            const int item = wholeNumber(rs.value(QStringLiteral("ItemNumber")));
            const QString text = rs.value(QStringLiteral("ItemText")).toString();
            if (item == 0) {
                setWindowTitle(text + QStringLiteral(" - ") + session::Get_UserName());
            } else {
                // Any ItemNumber outside 1 to 8 throws error 340 and stops the fill partway.
                if (item < 1 || item > 8)
                    throw err::Error(340, QString::fromUtf8("O elemento da matriz de controlos não existe"));
                Label[item]->setText(text);
                Label[item]->setVisible(true);
                Command[item]->setVisible(true);
            }
            // Set only inside the loop, so a menu with no rows keeps the current menu unchanged.
            CurrentMenu = MenuIndex;
        }
        // A menu without rows leaves slot 1 as it was.
        for (int n = rows == 0 ? 2 : rows; n <= 8; ++n) {
            Label[n]->setText(QString());
            Label[n]->setVisible(false);
            Command[n]->setVisible(false);
        }
        Label[1]->setVisible(true);
        Command[1]->setVisible(true);
        TurnToBold(1);
        // The focus moves only once the form is shown.
        if (isVisible()) Command[1]->setFocus();
    });
}

// Looks up the row for the current menu and the clicked slot: Command 0 opens the submenu named by
// Argument, and any other value, non-numeric included, runs Argument as a procedure.
void Menu::RunCommand(int ItemIndex) {
    sm::guarded(Errors(), QStringLiteral("RunCommand"), [&] {
        ado::Recordset rs = MenuConnection.openRecordset(
            QStringLiteral("SELECT * FROM tbMenuItems WHERE (Menu_id=") + QString::number(CurrentMenu) +
            QStringLiteral(" AND itemNumber=") + QString::number(ItemIndex) + QStringLiteral(")"));
        if (rs.eof()) {
            ui::MessageBox(QStringLiteral("Erro na leitura de items do menu."),
                           ui::OKOnly | ui::Critical, windowTitle());
            return;
        }
        const QVariant command = rs.value(QStringLiteral("Command"));
        if (isNumber(command) && command.toInt() == 0) {
            const QString id = rs.value(QStringLiteral("ID")).toString();
            FillOptions(wholeNumber(rs.value(QStringLiteral("Argument"))));
            for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
                // Keys are "#" + ID, so dropping the first character compares the bare ID: key
                // "#12" matches row ID "12".
                if (keyOf(*it).mid(1) == id) {
                    (*it)->setExpanded(true);
                    (*it)->setCheckState(0, Qt::Checked);
                    TreeView1->setCurrentItem(*it);
                }
            }
        } else {
            QString procedure = rs.value(QStringLiteral("Argument")).toString();
            Procedure_Library(procedure);
        }
    });
}

ado::Recordset Menu::SelectedMenuRow() {
    QTreeWidgetItem* node = TreeView1->currentItem();
    // With no selected node this throws; a key such as "#12" reads row 12, and a key with no
    // number throws a type mismatch.
    if (!node) throw err::objectNotSet();
    return MenuConnection.openRecordset(QStringLiteral("Select * FROM tbMenuItems WHERE ID=") +
                                        QString::number(wholeNumber(keyOf(node).mid(1))));
}

// A single click only opens submenus; procedures need a double-click.
void Menu::TreeView1_Click() {
    sm::guarded(Errors(), QStringLiteral("TreeView1_Click"), [&] {
        ado::Recordset rs = SelectedMenuRow();
        if (rs.eof()) return;
        const QVariant command = rs.value(QStringLiteral("Command"));
        if (isNumber(command) && command.toInt() == 0)
            FillOptions(wholeNumber(rs.value(QStringLiteral("argument"))));
    });
}

void Menu::TreeView1_DblClick() {
    sm::guarded(Errors(), QStringLiteral("TreeView1_DblClick"), [&] {
        ado::Recordset rs = SelectedMenuRow();
        if (rs.eof()) return;
        const QVariant command = rs.value(QStringLiteral("Command"));
        if (!isNumber(command)) return;
        if (command.toInt() == 0) FillOptions(wholeNumber(rs.value(QStringLiteral("argument"))));
        // Only Command 1 runs a procedure here; any other number except 0 does nothing.
        if (command.toInt() == 1) {
            QString procedure = rs.value(QStringLiteral("Argument")).toString();
            Procedure_Library(procedure);
        }
    });
}

void Menu::closeEvent(QCloseEvent* event) {
    // A close always goes through once the form is unloaded; otherwise a true result from
    // Form_Unload keeps the window open.
    if (unloaded_ || !Form_Unload()) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace desk
