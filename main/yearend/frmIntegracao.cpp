/*
 * Shows the integration types that have a journal, read-only, with the accounts each books for its
 * two contacts and its journal's name, in a fixed-size window. Load runs Form_Load until one
 * succeeds; the first showEvent calls Load itself, then fits the columns and centres the window.
 * Form_Load fills ListView1 from one query, and only a lost read makes Load return false, so the
 * window is closed or deleted instead of shown empty. One hook builds a new window at each call;
 * the other keeps one shared instance.
 */
#include "main/yearend/frmIntegracao.h"

#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLostWrites.h"
#include "main/MainHooks.h"
#include "main/session/SessionValues.h"
#include "main/session/modGeneral.h"
#include "platform/ui/WindowPlacement.h"

namespace yearend {
namespace {

// Columns 2 to 11 after the type's number.
const char* const Columns[][2] = {
    {"Descrição", "descrit"},
    {"C1 Débito", "contacto1_debito"},
    {"C1 Crédito", "contacto1_credito"},
    {"C2 Débito", "contacto2_debito"},
    {"C2 Crédito", "contacto2_credito"},
    {"C1 Débito (2)", "contacto1_debito_2"},
    {"C1 Crédito (2)", "contacto1_credito_2"},
    {"C2 Débito (2)", "contacto2_debito_2"},
    {"C2 Crédito (2)", "contacto2_credito_2"},
    {"Diário", "diario"},
};

// The window's width when its columns need less.
constexpr int MinWidth = 640;

}  // namespace

frmIntegracao::frmIntegracao(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName(QStringLiteral("frmIntegracao"));
    // Closing deletes the window, which is what empties the QPointer the shared hook keeps.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Integração de Dados"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* band = new QLabel(QStringLiteral("Integração Automática de Dados"), this);
    band->setObjectName(QStringLiteral("Label1"));
    QFont bold = band->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    band->setFont(bold);
    band->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(band);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    // Read-only: no item can be renamed in place.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList headers{QStringLiteral("Código")};
    // Column 0 is the type's number and column i+1 shows Columns[i], the same order Form_Load
    // fills.
    for (const auto& c : Columns) headers << QString::fromUtf8(c[0]);
    ListView1->setHeaderLabels(headers);
    layout->addWidget(ListView1);
    // The height stays 420; fitColumns changes only the width.
    setFixedSize(MinWidth, 420);
}

bool frmIntegracao::Load() {
    if (loaded_) return true;
    loaded_ = true;
    if (Form_Load()) return true;
    // A failed load clears the flag, so the next Load or show reads the list again.
    loaded_ = false;
    return false;
}

void frmIntegracao::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        // Shown without its list read: it closes at once, the box having told why.
        if (!Load()) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        // Fitted after the rows are read and before centring, because centring uses the new width.
        fitColumns();
        // The owner is used only when it is visible; otherwise the screen's available area, or
        // 1024x768 when there is no screen.
        const QWidget* owner = parentWidget() && parentWidget()->isVisible() ? parentWidget() : nullptr;
        const QRect area = owner ? owner->frameGeometry()
                                 : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

// Every column as wide as its heading and its cells need, and the window as wide as the
// columns, within the screen (past it the list scrolls sideways).
void frmIntegracao::fitColumns() {
    // Starts from both frame edges plus a scrollbar's width, so the last column is not covered by
    // a vertical scrollbar.
    int width = 2 * ListView1->frameWidth() +
                ListView1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ListView1);
    for (int c = 0; c < ListView1->columnCount(); ++c) {
        ListView1->resizeColumnToContents(c);
        width += ListView1->columnWidth(c);
    }
    const QMargins frame = ui::FrameMargins(this);
    const int room = ui::AvailableArea(this).width() - frame.left() - frame.right();
    // Example: columns of 500 give 640, and columns of 1500 with room 1200 give 1200. When room is
    // not positive the cap is the columns' own width, so 500 then stays 500, below MinWidth.
    setFixedSize(std::min(std::max(width, MinWidth), room > 0 ? room : width), height());
}

bool frmIntegracao::Form_Load() {
    sm::ErrorContext errors = session::MenuContext(objectName());
    errors.reportBlank = true;
    errors.reportClosedConnection = true;
    bool lost = false;
    sm::guarded(errors, QStringLiteral("Form_Load"), [&] {
        // Cleared first so that a load run again does not add the rows twice.
        ListView1->clear();
        ado::Recordset rs;
        try {
            // The LEFT JOIN keeps a type whose journal id matches no journal, with an empty
            // diario. Rows are ordered by description, then by id.
            rs = session::Session().SqlServer.openRecordset(QStringLiteral(
                "SELECT tbContactos_ContasCorrentes_Tipos.*, tbZUR_Diario_Tipos.descrit AS diario "
                "FROM tbContactos_ContasCorrentes_Tipos LEFT JOIN tbZUR_Diario_Tipos "
                "ON tbContactos_ContasCorrentes_Tipos.tipo_diario_id = tbZUR_Diario_Tipos.tipo_diario_id "
                "WHERE tbContactos_ContasCorrentes_Tipos.tipo_diario_id is not null "
                "ORDER BY tbContactos_ContasCorrentes_Tipos.descrit, tbContactos_ContasCorrentes_Tipos.tipo_id"));
        } catch (const std::exception& e) {
            lost = sm::TellLostRead(e, errors, QStringLiteral("Form_Load"),
                                    sm::ReadTextsOf(QStringLiteral("a lista de integrações"), true, QString(),
                                                    windowTitle()));
            // Only a lost read is absorbed here; any other failure goes on to sm::guarded.
            if (!lost) throw;
            return;
        }
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            auto* item = new QTreeWidgetItem(ListView1);
            item->setData(0, Qt::UserRole, QStringLiteral("#") + sm::ListField(rs, QStringLiteral("tipo_id"), sm::ListText));
            item->setText(0, sm::ListField(rs, QStringLiteral("tipo_id"), sm::ListText));
            for (int i = 0; i < int(std::size(Columns)); ++i)
                item->setText(i + 1, sm::ListField(rs, QString::fromLatin1(Columns[i][1]), sm::ListText));
        }
    });
    // False only when TellLostRead reported a lost read.
    return !lost;
}

}  // namespace yearend

namespace hooks {

// General.ShowIntegracao: a new window at every call.
void ShowIntegracao(QWidget* owner) {
    auto* w = new yearend::frmIntegracao(owner);
    // A list that was not read is not shown: the box told why.
    if (!w->Load()) {
        // Deleted directly because it was never shown; frmParent is set only on success.
        delete w;
        return;
    }
    w->frmParent = owner;
    w->show();
    w->raise();
}

// The main window's function: the program's one instance, loaded again after it closed.
void ShowIntegracaoShared() {
    // The pointer turns null once the closed window deletes itself, so the next call builds and
    // loads a new one.
    static QPointer<yearend::frmIntegracao> shared;
    if (!shared) shared = new yearend::frmIntegracao(nullptr);
    if (!shared->Load()) {
        // A failed load drops the shared instance, and the next call starts afresh.
        delete shared.data();
        return;
    }
    // An instance already loaded returns true from Load at once, so it is raised again without
    // being read again.
    shared->show();
    shared->raise();
    shared->activateWindow();
}

}  // namespace hooks
