#include "journal/lines/frmCodigosLancamento.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "Shared_Modules/modCode.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modSession.h"
#include "journal/entries/modWindows.h"
#include "platform/ui/Twips.h"

namespace journal {

namespace {

const QString kName = QStringLiteral("frmCodigosLancamento");

// The window's handlers undo an open transaction of the shared connection before they
// report, so that a failure never leaves one open behind the modal list. The list's read
// cut by a lost link is told in one box in the list's words.
template <class F>
void guardedRollingBack(const QString& procedure, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        try {
            if (sm::InTransaction()) sm::Module().SqlServer.rollbackTrans();
        } catch (const std::exception&) {
        }
        sm::ErrorContext ctx{QStringLiteral("Brevo Software"), QStringLiteral("Revuzavovev"), kName};
        ctx.numbered = false;
        if (sm::TellLostRead(e, ctx, procedure,
                             sm::ReadTextsOf(QStringLiteral("a lista de códigos de lançamento"), true, QString(),
                                             QStringLiteral("Códigos de Lançamento"))))
            return;
        const auto d = sm::Describe(e);
        sm::ReportError(ctx, procedure, d.first, d.second);
    }
}

constexpr int KeyRole = Qt::UserRole;

}  // namespace

frmCodigosLancamento::frmCodigosLancamento(QWidget* owner) : QDialog(owner) {
    setObjectName(kName);
    setWindowTitle(QStringLiteral("Códigos de Lançamento"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    ui::SetTwipsSize(this, QSize(12360, 9615));
    setFixedSize(size());

    Frame1 = sm::PlaceControl(new QFrame(this), "Frame1", {-90, 0, 13245, 825});
    SetBandColour(Frame1);
    Frame2 = sm::PlaceControl(new QFrame(this), "Frame2", {-90, 755, 13290, 8205});
    Text1 = sm::PlaceControl(new QLineEdit(Frame2), "Text1", {360, 360, 11805, 7530});
    Text1->setReadOnly(true);
    Text1->setFocusPolicy(Qt::NoFocus);
    ListView1 = sm::PlaceControl(new QTreeWidget(Frame2), "ListView1", {405, 405, 11730, 7425});
    ListView1->setFrameShape(QFrame::NoFrame);
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({QStringLiteral("Código"), QStringLiteral("Descrição")});
    ListView1->setColumnWidth(0, ui::ToPixels(1500));
    ListView1->setColumnWidth(1, ui::ToPixels(9500));
    ListView1->header()->setSectionsClickable(true);
    ListView1->installEventFilter(this);
    Command2 = sm::PlaceControl(new QPushButton(QStringLiteral("&OK"), this), "Command2", {8550, 9090, 1815, 420});
    Command1 = sm::PlaceControl(new QPushButton(QStringLiteral("Cancelar"), this), "Command1", {10440, 9090, 1815, 420});
    // Neither button is the default or the cancel button.
    for (QPushButton* b : {Command1, Command2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, [this] { Command2_Click(); });
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, [this](int c) { ListView1_ColumnClick(c); });

    Form_Load();
}

void frmCodigosLancamento::Form_Load() {
    guardedRollingBack(QStringLiteral("Form_Load"), [&] {
        ListView1->clear();
        // A code that is Null comes first, on both engines.
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM tbZUR_Vazideviriv_Codigos ORDER BY codigo NULLS FIRST"));
        const QIcon picture = SheetPicture();
        for (; !rs.eof(); rs.moveNext()) {
            auto* item = new QTreeWidgetItem(ListView1);
            item->setData(0, KeyRole, QStringLiteral("#") + rs.value(QStringLiteral("descrit_id")).toString());
            item->setText(0, sm::ListField(rs, QStringLiteral("codigo"), sm::ListText));
            item->setIcon(0, picture);
            item->setText(1, sm::ListField(rs, QStringLiteral("descrit"), sm::ListText));
        }
    });
    // A row is selected whenever the list has rows.
    if (ListView1->topLevelItemCount() > 0) ListView1->setCurrentItem(ListView1->topLevelItem(0));
}

QString frmCodigosLancamento::SelectedKey() const {
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item) return QString();
    return item->data(0, KeyRole).toString().mid(1);
}

// "&OK", the double click and Enter: the window hides, which ends the modal display.
void frmCodigosLancamento::Command2_Click() { close(); }

void frmCodigosLancamento::Command1_Click() {
    guardedRollingBack(QStringLiteral("Command1_Click"), [&] {
        Cancelar = true;
        close();
    });
}

void frmCodigosLancamento::closeEvent(QCloseEvent* event) {
    guardedRollingBack(QStringLiteral("Form_Unload"), [&] {
        // While it is shown, a close only hides it; the opener's own close goes through.
        if (isVisible()) {
            event->ignore();
            hide();
        } else {
            event->accept();
        }
    });
}

// Escape has no binding (a dialog would close on it).
void frmCodigosLancamento::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return event->accept();
    QDialog::keyPressEvent(event);
}

bool frmCodigosLancamento::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListView1_KeyDown(13);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmCodigosLancamento::ListView1_KeyDown(int keyCode) {
    guardedRollingBack(QStringLiteral("ListView1_KeyDown"), [&] {
        if (keyCode == 13) Command2_Click();
    });
}

// A click on a column's header orders the rows by that column, the other way round at a
// second click.
void frmCodigosLancamento::ListView1_ColumnClick(int column) {
    guardedRollingBack(QStringLiteral("ListView1_ColumnClick"), [&] {
        QHeaderView* h = ListView1->header();
        const Qt::SortOrder order =
            h->sortIndicatorSection() == column && h->sortIndicatorOrder() == Qt::AscendingOrder && h->isSortIndicatorShown()
                ? Qt::DescendingOrder
                : Qt::AscendingOrder;
        h->setSortIndicatorShown(true);
        h->setSortIndicator(column, order);
        ListView1->sortItems(column, order);
    });
}

}  // namespace journal
