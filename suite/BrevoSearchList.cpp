// The search component's list window: the rows of the search code's view that meet the
// caller's condition, newest first where rows are dated; a double click opens the row
// through the class the caller named. Called to pick, the same list is shown modally and
// answers the chosen row's key.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <vector>

#include "Shared_Modules/modData.h"
#include "Shared_Modules/modErrors.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modNotRead.h"
#include "platform/ui/WindowHandles.h"
#include "suite/BrevoSearch.h"

namespace suite {
namespace {

struct Column {
    const char* caption;
    const char* field;
    int kind;  // sm::ListKind
};

// What one search code lists.
struct SearchList {
    const char* code;
    QString caption;
    const char* view;
    const char* key;
    const char* order;
    std::vector<Column> columns;
};

// Rows without a date go last on both engines.
const std::vector<SearchList>& searchLists() {
    static const std::vector<SearchList> lists{
        {"ZUR_VUVUDEDEZ", QStringLiteral("Pesquisa de Vuvudedez"), "vwZUR_VuvUdedez", "sub_conta_id",
         "codigo_completo, sub_conta_id",
         {{"Código", "codigo_completo", sm::ListText},
          {"Descrição", "descrit", sm::ListText},
          {"Conta", "conta_descrit", sm::ListText},
          {"Débito", "debito", sm::ListAmount},
          {"Crédito", "credito", sm::ListAmount},
          {"Saldo", "saldo", sm::ListAmount}}},
        {"ZUR_VAZIDEVIRIV", QStringLiteral("Pesquisa de Documentos"), "vwZUR_Vazideviriv", "lancamento_id",
         "CASE WHEN data IS NULL THEN 1 ELSE 0 END, data DESC, lancamento_id DESC",
         {{"Data", "data", sm::ListDate},
          {"Doc. Interno", "lancamento_no", sm::ListText},
          {"Diário", "tipo_diario", sm::ListText},
          {"Observações", "obs", sm::ListText},
          {"Referência", "referencia", sm::ListText},
          {"Valor", "valor", sm::ListAmount}}},
        {"ZUR_VAZIDEVIRIV_DETAILS", QStringLiteral("Pesquisa de Revuzavovev"), "vwZUR_Vazideviriv_Details",
         "diario_id", "CASE WHEN data IS NULL THEN 1 ELSE 0 END, data DESC, diario_id DESC",
         {{"Data", "data", sm::ListDate},
          {"Doc. Interno", "lancamento_no", sm::ListText},
          {"Nº Registo", "reg_no", sm::ListText},
          {"Conta", "codigo_completo_list", sm::ListText},
          {"Descrição", "descrit", sm::ListText},
          {"Débito", "debito", sm::ListAmount},
          {"Crédito", "credito", sm::ListAmount}}},
        {"COM01", QStringLiteral("Assuntos Pendentes"), "vwContactos_Comunicacoes", "comunicacao_id",
         "CASE WHEN datahora IS NULL THEN 1 ELSE 0 END, datahora DESC, comunicacao_id DESC",
         {{"Data/Hora", "datahora", sm::ListDateTime},
          {"Assunto", "assunto", sm::ListText},
          {"Contacto", "contacto", sm::ListText},
          {"Estado", "estado", sm::ListText}}},
        {"ZELMORA_PREMIOS", QStringLiteral("Pesquisa de Recibos"), "vwClientes_Recibos", "recibo_id",
         "CASE WHEN created_date IS NULL THEN 1 ELSE 0 END, created_date DESC, recibo_id DESC",
         {{"Nº Recibo", "recibo_no", sm::ListText},
          {"Nº Apólice", "apolice_no", sm::ListText},
          {"Cliente", "nome", sm::ListText},
          {"Prémio Total", "premio_total", sm::ListAmount},
          {"Data", "created_date", sm::ListDate},
          {"Último Pagamento", "data_pag_ult", sm::ListDate}}},
    };
    return lists;
}

// A list's lost read in its own words, whatever its caption: "A lista «Assuntos
// Pendentes» não foi lida: …", titled as the list.
sm::ReadTexts lostListTexts(const SearchList& l) {
    return sm::ReadTextsOf(QStringLiteral("a lista «") + l.caption + QStringLiteral("»"), true, QString(), l.caption);
}

const SearchList* listOf(const QString& code) {
    for (const SearchList& l : searchLists())
        if (code.compare(QLatin1String(l.code), Qt::CaseInsensitive) == 0) return &l;
    return nullptr;
}

sm::ErrorContext listErrors() {
    return {QStringLiteral("Brevo Software"), QStringLiteral("Brevo_Search"), QStringLiteral("frmPesquisa")};
}

// The condition is the caller's one SQL expression: a ";" outside a quoted text would
// start another statement, which a list never runs.
bool isOneCondition(const QString& where) {
    QChar quote;
    for (const QChar c : where) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            return false;
        }
    }
    return true;
}

QString conditionOf(const QVariant& where) {
    if (!where.isValid() || com::isMissing(where)) return QString();
    return where.toString().trimmed();
}

QString countText(int n) {
    return n == 1 ? QStringLiteral("1 registo") : QStringLiteral("%1 registos").arg(n);
}

constexpr int RowRole = Qt::UserRole + 1;

// The list and its count, as both the list window and the pick window show them.
QTreeWidget* addList(QWidget* w) {
    auto* layout = new QVBoxLayout(w);
    auto* list = new QTreeWidget(w);
    list->setObjectName(QStringLiteral("ListView1"));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list);
    auto* status = new QStatusBar(w);
    status->setObjectName(QStringLiteral("StatusBar1"));
    status->setSizeGripEnabled(false);
    layout->addWidget(status);
    return list;
}

// A new list window as wide as its columns need, within the screen; the user resizes it
// from there.
void fitToColumns(QWidget* w) {
    auto* list = w->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    int width = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() + 4;
    for (int i = 0; i < list->columnCount(); ++i) width += list->columnWidth(i);
    const QMargins m = w->layout()->contentsMargins();
    width += m.left() + m.right();
    QSize size(std::max(width, 420), 420);
    if (QScreen* screen = w->screen()) size = size.boundedTo(screen->availableGeometry().size());
    w->resize(size);
}

// "Novo" above the list window's rows.
void addNewButton(QWidget* w, const std::function<void()>& clicked) {
    auto* novo = new QPushButton(QStringLiteral("&Novo"), w);
    novo->setObjectName(QStringLiteral("cmdNovo"));
    novo->setAutoDefault(false);
    static_cast<QVBoxLayout*>(w->layout())->insertWidget(0, novo, 0, Qt::AlignLeft);
    QObject::connect(novo, &QPushButton::clicked, w, clicked);
}

// The list call names a class that opens the rows (ComClasse True); any other call picks.
bool isListCall(const QVariant& comClasse) {
    return comClasse.isValid() && !com::isMissing(comClasse) && comClasse.toBool();
}

}  // namespace

BrevoSearch::~BrevoSearch() { delete listWindow_.data(); }

QVariant BrevoSearch::Pesquisar(const QVariant& CodigoPesquisa, const QVariant& ComClasse,
                                const QVariant& ProgIDClasse, const QVariant&, const QVariant& StrWhere,
                                const QVariant&, const QVariant&, QObject*, const QVariant&, const QVariant&,
                                const QVariant&) {
    const QString code = CodigoPesquisa.toString();
    if (!isListCall(ComClasse)) return pick(code, StrWhere);
    // One list window per search object; it lives while the object lives.
    const bool created = !listWindow_;
    if (created) {
        auto* w = new QWidget();
        w->setObjectName(QStringLiteral("frmPesquisa"));
        QTreeWidget* list = addList(w);
        connect(list, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem* item, int) { openRow(item); });
        addNewButton(w, [this] { newRecord(); });
        listWindow_ = w;
    }
    const SearchList* l = listOf(code);
    listWindow_->setWindowTitle(l ? l->caption : QStringLiteral("Pesquisa"));
    listWindow_->setProperty("CodigoPesquisa", code);
    listWindow_->setProperty("ProgIDClasse", ProgIDClasse.toString());
    // The condition is the list's own business: kept with the window, never shown.
    listWindow_->setProperty("StrWhere", StrWhere);
    // A list whose read was cut is not opened as an empty one: neither a new window nor
    // one the user had closed.
    const bool open = listWindow_->isVisible();
    if (!fillList(listWindow_, code, StrWhere) && !open) {
        if (created) delete listWindow_.data();
        return QVariant();
    }
    if (created) fitToColumns(listWindow_);
    listWindow_->show();
    listWindow_->raise();
    return QVariant();
}

// The pick call: the list shown modally with "&OK" and "&Cancelar". OK, Enter or a
// double click answer the selected row's key as a whole number; Cancelar, Escape and
// closing answer 0, as does a list that could not be read. Nothing is opened.
QVariant BrevoSearch::pick(const QString& code, const QVariant& where) {
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("frmPesquisa"));
    dialog.setWindowModality(Qt::ApplicationModal);
    const SearchList* l = listOf(code);
    dialog.setWindowTitle(l ? l->caption : QStringLiteral("Pesquisa"));
    QTreeWidget* list = addList(&dialog);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    dialog.layout()->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QTreeWidget::itemDoubleClicked, &dialog, [&dialog, list](QTreeWidgetItem* item, int) {
        list->setCurrentItem(item);
        dialog.accept();
    });

    if (!fillList(&dialog, code, where)) return 0;
    fitToColumns(&dialog);
    if (list->topLevelItemCount() > 0) list->setCurrentItem(list->topLevelItem(0));
    list->setFocus();
    if (dialog.exec() != QDialog::Accepted || !l) return 0;
    QTreeWidgetItem* chosen = list->currentItem();
    if (!chosen) return 0;
    bool whole = false;
    const qlonglong key = chosen->data(0, RowRole).toMap().value(QLatin1String(l->key)).toLongLong(&whole);
    return whole ? key : 0;
}

// Lists the view's rows in the window's list; a failing query leaves the list empty and
// is reported (the condition and the statement are never shown to the user). A query cut
// by a lost link, or that found no connection to send it on, is told in one box, and the
// list, left empty, says it was not read rather than counting no rows.
bool BrevoSearch::fillList(QWidget* window, const QString& code, const QVariant& where) {
    auto* list = window->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
    auto* status = window->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    list->clear();
    const SearchList* l = listOf(code);
    QStringList captions;
    if (l)
        for (const Column& c : l->columns) captions << QString::fromUtf8(c.caption);
    else
        captions << QStringLiteral("Descrição");
    list->setColumnCount(captions.size());
    list->setHeaderLabels(captions);

    bool lost = false;
    if (l) {
        sm::guarded(listErrors(), QStringLiteral("Pesquisar"), [&] {
            const QString condition = conditionOf(where);
            if (!isOneCondition(condition))
                throw err::Error(err::InvalidArgument, QStringLiteral("Condição de pesquisa inválida."));
            QString sql = QStringLiteral("SELECT * FROM ") + QLatin1String(l->view);
            if (!condition.isEmpty()) sql += QStringLiteral(" WHERE (") + condition + QLatin1Char(')');
            sql += QStringLiteral(" ORDER BY ") + QLatin1String(l->order);
            // One statement, read-only: whatever the condition holds, it changes nothing. A
            // connection Login could not open is opened now, or told as the list not read.
            ado::Recordset rs;
            try {
                rs = connection().openReadOnlyQuery(sql);
            } catch (const std::exception& e) {
                lost = sm::TellLostRead(e, listErrors(), QStringLiteral("Pesquisar"), lostListTexts(*l));
                if (lost) return;
                throw;
            }

            QList<QTreeWidgetItem*> items;
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                auto* item = new QTreeWidgetItem();
                for (int i = 0; i < int(l->columns.size()); ++i) {
                    const Column& c = l->columns[size_t(i)];
                    item->setText(i, sm::ListField(rs, QLatin1String(c.field), c.kind).trimmed());
                    if (c.kind == sm::ListAmount) item->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
                }
                QVariantMap row;
                for (int f = 0; f < rs.fieldCount(); ++f) row.insert(rs.fieldName(f), rs.value(f));
                const QVariant key = rs.value(QLatin1String(l->key));
                item->setData(0, Qt::UserRole, QStringLiteral("#") + key.toString());
                item->setData(0, RowRole, row);
                items << item;
            }
            list->addTopLevelItems(items);
        });
    }
    for (int i = 0; i < list->columnCount(); ++i) list->resizeColumnToContents(i);
    status->showMessage(lost ? sm::NotReadText() : countText(list->topLevelItemCount()));
    return !lost;
}

// Opens the row through the caller's class: Login with the kept user, then Registo with
// the row (field -> value) and its key. The class answers for itself: its failures are
// ignored. A row whose own read fails is not opened with what the list holds: a lost link
// is told in one box, any other failure reported.
void BrevoSearch::openRow(QTreeWidgetItem* item) {
    if (!item || !listWindow_) return;
    const QString progId = listWindow_->property("ProgIDClasse").toString();
    const QString code = listWindow_->property("CodigoPesquisa").toString();
    const SearchList* l = listOf(code);
    if (!l || progId.isEmpty()) return;
    QVariantMap row = item->data(0, RowRole).toMap();
    const QVariant key = row.value(QLatin1String(l->key));
    try {
        // A communication's window shows its message, which the view does not carry.
        if (code.compare(QLatin1String("COM01"), Qt::CaseInsensitive) == 0 && connection_) {
            ado::Recordset rs = connection_->openRecordset(
                QStringLiteral("SELECT * FROM tbContactos_Comunicacoes WHERE comunicacao_id = ") +
                sm::SqlField(key, sm::SqlNumber));
            if (!rs.eof())
                for (int f = 0; f < rs.fieldCount(); ++f) row.insert(rs.fieldName(f), rs.value(f));
        }
    } catch (const std::exception& e) {
        if (!sm::TellLostRead(e, listErrors(), QStringLiteral("openRow"),
                              sm::ReadTextsOf(QStringLiteral("a comunicação"), true, QString(), l->caption))) {
            const auto d = sm::Describe(e);
            sm::ReportError(listErrors(), QStringLiteral("openRow"), d.first, d.second);
        }
        return;
    }
    try {
        opened_ = com::createObject(progId);
    } catch (const std::exception&) {
        return;
    }
    com::callBack(opened_.get(), QStringLiteral("Login"), {user_, password_});
    com::callBack(opened_.get(), QStringLiteral("Registo"), {row, key});
}

// A new record through the list's class: Login with the kept user, then ObjectNew with this
// search object as the caller, which owns the record's window and hears when it closes.
void BrevoSearch::newRecord() {
    if (!listWindow_) return;
    const QString progId = listWindow_->property("ProgIDClasse").toString();
    if (progId.isEmpty()) return;
    try {
        opened_ = com::createObject(progId);
    } catch (const std::exception&) {
        return;
    }
    com::callBack(opened_.get(), QStringLiteral("Login"), {user_, password_});
    com::callBack(opened_.get(), QStringLiteral("ObjectNew"),
                  {QStringLiteral(" "), com::missing(), 0, QVariant::fromValue<QObject*>(this), 0, 0, 0});
}

QVariant BrevoSearch::hwnd() const { return listWindow_ ? QVariant(ui::handle(listWindow_)) : QVariant(); }

void BrevoSearch::RemoteKey(const QVariant&, const QVariant&) {
    if (listWindow_)
        fillList(listWindow_, listWindow_->property("CodigoPesquisa").toString(), listWindow_->property("StrWhere"));
}

}  // namespace suite
