/*
 * Builds the journal window "Diário": a period, a list of journal types with an "all journals"
 * entry first, and two buttons that fill the Diario.doc rich-text template. build refuses until a
 * journal has been chosen; DoReport then runs report, which fills the heading placeholders and
 * cuts a header row block and a line row block out of the template. report then writes one header
 * row per entry, followed by that entry's lines with a running balance. Every read of a build
 * happens inside one LedgerPass. The totals are read before the rows, so the finishing values are
 * ready when the rows start streaming to the file.
 */
#include "reports/frmDiario.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QGuiApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "Shared_Modules/modCode.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modRtfTemplate.h"
#include "Shared_Modules/modSession.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Dialect.h"
#include "platform/error/Error.h"
#include "platform/paths/Paths.h"
#include "platform/shell/Shell.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Twips.h"
#include "reports/modReports.h"
#include "platform/dates/Dates.h"

namespace mapas {
namespace {

// One name is used both to read the template and to derive the default output file.
const char* const kTemplate = "Diario.doc";
// The caption of the list's first item, whose key "#0" means no journal filter.
const QString kAllJournals = QString::fromUtf8("(Todos os Diários)");

// Each box is made checked and disabled: it shows a column that the document always holds.
QCheckBox* shownColumn(QWidget* parent, const char* name, const QString& text, int top) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(true);
    c->setEnabled(false);
    ui::SetTwipsGeometry(c, QRect(675, top, 3120, 285));
    return c;
}

// A database value as document text: Null as two blanks, anything else as rich text.
QString cell(const ado::Recordset& rs, const char* column) {
    const QVariant v = rs.value(QLatin1String(column));
    return v.isValid() ? sm::StringRTF(util::ValueText(v)) : sm::NullCellText();
}

// Formats an amount with two decimals and grouped thousands before escaping it. A Null value gives
// the null cell text.
QString amount(const QVariant& v) {
    return v.isValid() ? sm::StringRTF(util::Format(v, QStringLiteral("#,##0.00"))) : sm::NullCellText();
}

// The header placeholders that BlankRow empties, giving the empty header row that goes before
// every entry after the first.
const QStringList kHeaderFields = {QStringLiteral("<<no>>"), QStringLiteral("<<ldata>>"),
                                   QStringLiteral("<<tipo_diario>>"), QStringLiteral("<<obs>>")};

// The document's reads, on the server, in one transaction under the settings of a pass
// over the ledger (Dialect::ledgerPassSettings); rolled back unless finished. The
// embedded engine, which has no such settings, reads statement by statement as before: a
// transaction there would hold every other workstation's writes back until the document
// is written.
class LedgerPass {
public:
    explicit LedgerPass(ado::Connection& db) : db_(db) {
        // An empty settings text means no transaction is opened. open_ stays false, so finish and
        // the destructor do nothing.
        const QString settings = db.dialect().ledgerPassSettings();
        if (settings.isEmpty()) return;
        // The transaction is begun before the settings run, so the settings apply inside it.
        db_.beginTrans();
        open_ = true;
        db_.execute(settings);
    }
    // Any pass left unfinished is rolled back, as when report throws before finish. A rollback
    // error is swallowed because the destructor may run while an exception unwinds.
    ~LedgerPass() {
        if (!open_) return;
        try {
            db_.rollbackTrans();
        } catch (...) {
        }
    }
    void finish() {
        if (!open_) return;
        // open_ is cleared before the commit, so a commit that throws is not followed by a
        // rollback in the destructor.
        open_ = false;
        db_.commitTrans();
    }

private:
    ado::Connection& db_;
    bool open_ = false;
};

}  // namespace

frmDiario::frmDiario(QWidget* parent) : ReportWindow(QStringLiteral("frmDiario"), parent) {
    buildControls();
    // The layout is made after buildControls, because anchors refers to the controls it places.
    layout_ = new sm::FormLayout(this, [this](sm::FormLayout& l) { anchors(l); }, Errors());
}

frmDiario::~frmDiario() = default;

void frmDiario::buildControls() {
    setWindowTitle(QString::fromUtf8("Diário"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    ui::SetTwipsSize(this, QSize(12240, 8820));
    setFixedSize(size());
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAutoFillBackground(true);
    QPalette white = Frame1->palette();
    // The header band is painted in the palette's Base colour.
    white.setColor(QPalette::Window, white.color(QPalette::Base));
    Frame1->setPalette(white);
    // Frame1 and Frame3 begin at negative lefts, so their left edges sit outside the window.
    ui::SetTwipsGeometry(Frame1, QRect(-60, 0, 12375, 855));
    Image1 = NewLabel(Frame1, "Image1", QString(), QRect(360, 120, 525, 555));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));
    Label1 = NewLabel(Frame1, "Label1", QString::fromUtf8("Definições do Diário"), QRect(960, 270, 5000, 375));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);

    Frame3 = new QFrame(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setFrameShape(QFrame::StyledPanel);
    ui::SetTwipsGeometry(Frame3, QRect(-90, 765, 12375, 7455));
    Label7 = NewLabel(Frame3, "Label7", QStringLiteral("Data Inicio:"), QRect(1080, 945, 1365, 285));
    FXData_Inicio = NewDatePicker(Frame3, "FXData_Inicio", QRect(2475, 900, 1725, 315));
    Label8 = NewLabel(Frame3, "Label8", QStringLiteral("Data Fim:"), QRect(5175, 945, 1365, 285));
    FXData_Fim = NewDatePicker(Frame3, "FXData_Fim", QRect(6255, 900, 1725, 315));

    Frame4 = new QFrame(Frame3);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setFrameShape(QFrame::Box);
    ui::SetTwipsGeometry(Frame4, QRect(855, 2025, 4695, 4650));
    Label2 = NewLabel(Frame4, "Label2", QStringLiteral("Campos a incluir no resultado:"), QRect(225, 60, 3500, 330));
    FXDebito = shownColumn(Frame4, "FXDebito", QString::fromUtf8("Valor de Débito"), 630);
    FXCredito = shownColumn(Frame4, "FXCredito", QString::fromUtf8("Valor de Crédito"), 1161);
    FXSaldo = shownColumn(Frame4, "FXSaldo", QStringLiteral("Saldo"), 1692);

    ListView1 = new QTreeWidget(Frame3);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    // The list has a single column. Each item keeps its key under Qt::UserRole, and report reads
    // it from there.
    ListView1->setHeaderLabels({QString::fromUtf8("Tipo de Diário")});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->header()->setStretchLastSection(true);
    ui::SetTwipsGeometry(ListView1, QRect(6525, 2070, 4965, 4605));
    // The list shows no journal selected until the user chooses one (by a click or by the
    // keys); from then on it always keeps one, a click on its empty area included, so what
    // it shows is what the build takes.
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, [this] {
        // When the selection becomes empty, selecting lastSelected_ again fires this signal once
        // more with a non-empty selection.
        const QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
        if (!selected.isEmpty()) {
            lastSelected_ = selected.first();
            chosen_ = true;
        } else if (lastSelected_) {
            lastSelected_->setSelected(true);
        }
    });

    Command2 = ui::Control<QPushButton>(this, "Command2", QRect(7665, 8295, 1455, 435), QStringLiteral("&Visualizar"));
    Command3 = ui::Control<QPushButton>(this, "Command3", QRect(9165, 8295, 1455, 435), QStringLiteral("&Imprimir"));
    Command1 = ui::Control<QPushButton>(this, "Command1", QRect(10680, 8295, 1455, 435), QStringLiteral("&Fechar"));
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });

    Label10 = NewBusyLabel(this, QRect(225, 8415, 5100, 285));
}

void frmDiario::anchors(sm::FormLayout& l) {
    // Only Frame1 stretches, across the width. Command1 moves across and down, and Command2 and
    // Command3 only move down; Frame3 keeps its place.
    int order = 1, taxa = 1;
    l.Rpl_Expand_Along(Frame1, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Along(Command1, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Bottom(Command1, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Bottom(Command2, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Bottom(Command3, order, taxa);
}

void frmDiario::Form_Load() {
    sm::guarded(Errors(), QStringLiteral("Form_Load"), [&] {
        layout_->SaveSize();
        // Each load resets the choice and forgets the last item before clear deletes the old
        // items, so lastSelected_ never points at a deleted item.
        chosen_ = false;
        lastSelected_ = nullptr;
        ListView1->clear();
        // The "all journals" item always comes first and is keyed "#0".
        auto* all = new QTreeWidgetItem(ListView1, {kAllJournals});
        all->setData(0, Qt::UserRole, QStringLiteral("#0"));
        all->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        ado::Recordset rs = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT * FROM tbZUR_Diario_Tipos ORDER BY descrit"));
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant name = rs.value(QStringLiteral("descrit"));
            // A journal with no name gets the blank text. Its key is "#" plus its id, and report
            // strips the "#" with mid(1).
            auto* item = new QTreeWidgetItem(ListView1, {name.isValid() ? util::ValueText(name) : sm::BlankText()});
            item->setData(0, Qt::UserRole,
                          QStringLiteral("#") + util::ValueText(rs.value(QStringLiteral("tipo_diario_id"))));
            item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
        }
        rs.close();
        // The period is the server's year.
        auto serverYear = [] {
            const std::optional<int> year = ServerYear();
            // Without a server year the load throws inside the guard, so the pickers are left
            // unset; frmBalanco instead keeps the dates in that case.
            if (!year) throw err::invalidUseOfNull();
            return *year;
        };
        // The period is the whole server year, 1 January to 31 December. ServerYear is read once
        // for each of the two dates.
        FXData_Inicio->setDate(QDate(serverYear(), 1, 1));
        FXData_Fim->setDate(QDate(serverYear(), 12, 31));
    });
}

void frmDiario::Command1_Click() {
    sm::guarded(Errors(), QStringLiteral("Command1_Click"), [&] { close(); });
}

void frmDiario::Command2_Click() { build(QStringLiteral("open"), QStringLiteral("Command2_Click")); }

void frmDiario::Command3_Click() { build(QStringLiteral("print"), QStringLiteral("Command3_Click")); }

// Both buttons refuse until a journal has been chosen.
void frmDiario::build(const QString& verb, const QString& procedure) {
    // With no journal chosen, the box is shown and focus returns to the list only if the window is
    // visible. Nothing else runs.
    if (!chosen_) {
        sm::guarded(Errors(), procedure, [&] {
            ui::MessageBox(QString::fromUtf8("Tem de selecionar o tipo de diário."), ui::OKOnly | ui::Information,
                           QString::fromUtf8("Diários"));
            if (isVisible()) ListView1->setFocus();
        });
        return;
    }
    buildAndHand(verb, procedure, [this](QString& outFile) { return DoReport(outFile); });
}

QString frmDiario::StringRTF(const QString& Str) {
    // Escapes through sm::StringRTF under the error guard, handing guarded an empty QString as the
    // fallback value.
    return sm::guarded(Errors(), QStringLiteral("StringRTF"), QString(), [&] { return sm::StringRTF(Str); });
}

QString frmDiario::DoReport(QString& OutFile) {
    return counted([&] { return report(OutFile); });
}

QString frmDiario::report(QString& outFile) {
    const QString failed = QStringLiteral("False");
    try {
        showBusy(Label10, true);
        sm::RtfTemplate doc;
        // A template that cannot be read ends the build with "False" before any database read.
        if (!doc.ReadTemplate(QLatin1String(kTemplate))) {
            showBusy(Label10, false);
            return failed;
        }
        if (outFile.isEmpty()) outFile = sm::RtfTemplate::DefaultOutFile(QLatin1String(kTemplate));

        // The build takes the last item chosen, not a fresh look at the selection. With no item it
        // throws.
        const QTreeWidgetItem* journal = lastSelected_;
        if (!journal) throw err::objectNotSet();
        const QString key = journal->data(0, Qt::UserRole).toString();
        const QDate first = FXData_Inicio->date();
        const QDate last = FXData_Fim->date();

        doc.Replace(QStringLiteral("<<descrit>>"), StringRTF(journal->text(0)));
        // Today's date comes from the server, written as "dd mmmm" followed by the year.
        const QString today = util::Format(sm::ServerDate(), QStringLiteral("dd mmmm")) + QLatin1Char(' ') +
                              util::Format(sm::ServerDate(), QStringLiteral("yyyy"));
        doc.Replace(QStringLiteral("<<data>>"), StringRTF(today));
        doc.Replace(QStringLiteral("<<data_inicio>>"),
                    StringRTF(util::FormatDate(dates::At(first), QStringLiteral("dd-mm-yyyy"))));
        doc.Replace(QStringLiteral("<<data_fim>>"),
                    StringRTF(util::FormatDate(dates::At(last), QStringLiteral("dd-mm-yyyy"))));

        // The period from the first day's start to the last day's end, of one journal or
        // of all; open entries are not in the journal.
        QString filter = QStringLiteral("data >= ") +
                         sm::SqlField(dates::At(first), sm::SqlDate) + QStringLiteral(" AND data <= ") +
                         sm::SqlField(dates::At(last, QTime(23, 59, 59)), sm::SqlDate) +
                         QStringLiteral(" AND (finalizado IS NULL OR finalizado <> 0)");
        // Any key other than "#0" adds a journal filter. For example, "#7" adds "tipo_diario_id =
        // 7".
        if (key != QLatin1String("#0"))
            filter += QStringLiteral(" AND tipo_diario_id = ") + sm::SqlField(key.mid(1), sm::SqlNumber);
        // The pass opens before the totals and the entries are read, so on the server every read
        // of this build sees one transaction.
        LedgerPass pass(sm::Module().SqlServer);

        // The line row and the header row: the first is where rows go.
        const sm::RowBlock lineBlock = doc.CutRowBlock(
            {QStringLiteral("<<codigo_completo>>"), QStringLiteral("<<subcodigo_descrit>>"),
             QStringLiteral("<<codigo_descrit>>")});
        // The row blocks are cut out of the template: lineBlock is filled once per line and
        // headerBlock once per entry.
        const sm::RowBlock headerBlock = doc.CutRowBlock(
            {QStringLiteral("<<no>>"), QStringLiteral("<<ldata>>"), QStringLiteral("<<descrit_diario>>")});
        // Only a valid line block marks where the streamed rows go.
        if (lineBlock.isValid()) doc.InsertRowsAt(lineBlock);

        // What the whole document gets after its rows: the row placeholders left blank, then
        // the totals of the lines dated in the period. Known before the rows, so that each
        // row is written finished as it comes.
        ado::Recordset totals = sm::Module().SqlServer.openRecordset(
            QStringLiteral("SELECT SUM(debito) AS tdebito, SUM(credito) AS tcredito FROM vwZUR_Vazideviriv_Details "
                           "WHERE ") +
            filter);
        // debits and credits stay invalid when the totals query returns no row, and then every
        // total gets the blank text.
        QVariant debits, credits;
        if (!totals.eof()) {
            debits = totals.value(QStringLiteral("tdebito"));
            credits = totals.value(QStringLiteral("tcredito"));
        }
        totals.close();
        // The total balance is debits minus credits, and it is written only when both totals
        // exist. For example, debits of 500 and credits of 300 give a balance of 200.
        const auto d = util::Money::fromVariant(debits);
        const auto c = util::Money::fromVariant(credits);
        sm::FieldValues finishing;
        // The row placeholders are blanked in whatever is left of the document after the rows.
        for (const char* p : {"<<codigo_descrit>>", "<<lan_descrit>>", "<<debito>>", "<<credito>>", "<<saldo>>",
                              "<<no>>", "<<ldata>>", "<<tipo_diario>>", "<<obs>>"})
            finishing.append({QLatin1String(p), sm::BlankText()});
        finishing.append({QStringLiteral("<<tdebitos>>"), d ? amount(d->toVariant()) : sm::BlankText()});
        finishing.append({QStringLiteral("<<tcreditos>>"), c ? amount(c->toVariant()) : sm::BlankText()});
        finishing.append({QStringLiteral("<<tsaldo>>"), d && c ? amount((*d - *c).toVariant()) : sm::BlankText()});

        // written tells whether WriteAsRowsCome took over the output. If it did not, the finishing
        // values are replaced in memory before the save.
        bool written = false;
        // If either row block is missing, no rows are written: the placeholders are blanked and
        // only the totals follow.
        if (!lineBlock.isValid() || !headerBlock.isValid()) {
            doc.Blank({QStringLiteral("<<codigo_descrit>>"), QStringLiteral("<<lan_descrit>>"),
                       QStringLiteral("<<debito>>"), QStringLiteral("<<credito>>"), QStringLiteral("<<saldo>>"),
                       QStringLiteral("<<no>>"), QStringLiteral("<<ldata>>"), QStringLiteral("<<tipo_diario>>")});
        } else {
            ado::Connection& db = sm::Module().SqlServer;
            // Entries without a number first (the server engine alone would put them last),
            // then by number, date and the entry's id: entries alike in number and date (those
            // without a number, of one date and time) print in one order on both engines.
            ado::Recordset entries = db.openRecordset(
                QStringLiteral("SELECT lancamento_id, lancamento_no, data, tipo_diario, obs FROM vwZUR_Vazideviriv WHERE ") +
                filter +
                QStringLiteral(" ORDER BY CASE WHEN lancamento_no IS NULL THEN 0 ELSE 1 END, lancamento_no, data, "
                               "lancamento_id"));
            // With no entries in the period, every row placeholder is blanked, including ref,
            // reg_no and descrit_diario.
            if (entries.eof()) {
                doc.Blank({QStringLiteral("<<codigo_descrit>>"), QStringLiteral("<<lan_descrit>>"),
                           QStringLiteral("<<ref>>"), QStringLiteral("<<reg_no>>"), QStringLiteral("<<debito>>"),
                           QStringLiteral("<<credito>>"), QStringLiteral("<<saldo>>"), QStringLiteral("<<no>>"),
                           QStringLiteral("<<ldata>>"), QStringLiteral("<<descrit_diario>>")});
            } else {
                // A journal may be as big as the ledger: it goes to its file row by row, and
                // the lines are read for a batch of entries at a time.
                doc.WriteAsRowsCome(outFile, finishing);
                written = true;
                // The balance runs across the whole document and is not reset for each entry or
                // batch.
                util::Money balance;
                // lastEntry is set only by numbered entries. The unnumbered entries that come
                // first therefore get no blank header row between them until a numbered entry has
                // been written.
                QString lastEntry;
                constexpr int EntriesPerRead = 2000;
                while (!entries.eof()) {
                    // Each pass takes up to EntriesPerRead entries starting at the current
                    // position. For example, 4500 entries are read in batches of 2000, 2000 and
                    // 500.
                    const int first = entries.position();
                    const int count = qMin(EntriesPerRead, entries.recordCount() - first);
                    QStringList ids;
                    for (int i = 0; i < count; ++i, entries.moveNext())
                        ids << sm::SqlField(entries.value(QStringLiteral("lancamento_id")), sm::SqlNumber);
                    // After the ids are collected, the recordset is moved back to the start of the
                    // batch, so the second loop walks the same entries.
                    entries.move(first);
                    ado::Recordset lines = db.openRecordset(
                        QStringLiteral("SELECT lancamento_id, diario_id, reg_no, ref, subcodigo_descrit, descrit, debito, "
                                       "credito FROM vwZUR_Vazideviriv_Details WHERE lancamento_id IN (") +
                        ids.join(QStringLiteral(", ")) + QStringLiteral(") ORDER BY lancamento_id, diario_id"));
                    // The lines are sorted by lancamento_id, so each entry's lines are contiguous.
                    // linesOf stores where they start and how many there are; an entry with lines
                    // in rows 3 to 5 gets {3, 3}.
                    QHash<qlonglong, QPair<int, int>> linesOf;  // entry -> first row, row count
                    for (int row = 0; row < lines.recordCount(); ++row) {
                        lines.move(row);
                        const qlonglong id = lines.value(QStringLiteral("lancamento_id")).toLongLong();
                        auto it = linesOf.find(id);
                        if (it == linesOf.end()) linesOf.insert(id, {row, 1});
                        else ++it->second;
                    }
                    for (int i = 0; i < count; ++i, entries.moveNext()) {
                        // A blank header row separates this entry from the previous one once a
                        // numbered entry has been seen.
                        if (!lastEntry.isEmpty())
                            doc.PutRow(sm::RtfTemplate::BlankRow(headerBlock, kHeaderFields));
                        const QVariant number = entries.value(QStringLiteral("lancamento_no"));
                        if (number.isValid()) lastEntry = util::ValueText(number);
                        const QVariant date = entries.value(QStringLiteral("data"));
                        const QVariant journalName = entries.value(QStringLiteral("tipo_diario"));
                        doc.PutRow(sm::RtfTemplate::FillRow(
                            headerBlock,
                            {{QStringLiteral("<<no>>"),
                              number.isValid()
                                  ? StringRTF(QString::fromUtf8("Lançamento Nº ") + util::ValueText(number))
                                  : sm::NullCellText()},
                             {QStringLiteral("<<ldata>>"),
                              date.isValid() ? StringRTF(util::Format(date, QStringLiteral("dd-mm-yyyy")))
                                             : sm::NullCellText()},
                             {QStringLiteral("<<tipo_diario>>"),
                              journalName.isValid()
                                  ? StringRTF(QString::fromUtf8("Diário: ") + util::ValueText(journalName))
                                  : sm::NullCellText()},
                             {QStringLiteral("<<obs>>"), cell(entries, "obs")}}));

                        // An entry with no lines gets the span {0, 0}, so only its header row is
                        // written.
                        const auto span =
                            linesOf.value(entries.value(QStringLiteral("lancamento_id")).toLongLong(), {0, 0});
                        for (int row = span.first; row < span.first + span.second; ++row) {
                            lines.move(row);
                            const QVariant debit = lines.value(QStringLiteral("debito"));
                            const QVariant credit = lines.value(QStringLiteral("credito"));
                            // A debit adds to the balance and a credit takes from it. A Null
                            // amount leaves the balance unchanged.
                            if (auto m = util::Money::fromVariant(debit)) balance += *m;
                            if (auto m = util::Money::fromVariant(credit)) balance -= *m;
                            doc.PutRow(sm::RtfTemplate::FillRow(
                                lineBlock, {{QStringLiteral("<<reg_no>>"), cell(lines, "reg_no")},
                                            {QStringLiteral("<<ref>>"), cell(lines, "ref")},
                                            {QStringLiteral("<<codigo_descrit>>"), cell(lines, "subcodigo_descrit")},
                                            {QStringLiteral("<<lan_descrit>>"), cell(lines, "descrit")},
                                            {QStringLiteral("<<debito>>"), amount(debit)},
                                            {QStringLiteral("<<credito>>"), amount(credit)},
                                            {QStringLiteral("<<saldo>>"), amount(balance.toVariant())}}));
                        }
                    }
                    // The lines of each batch are closed before the next batch is read.
                    lines.close();
                }
            }
            entries.close();
        }
        // The pass is committed only after every read has succeeded. A throw skips this line, and
        // the destructor rolls the pass back.
        pass.finish();
        if (!written)
            for (const auto& f : finishing) doc.Replace(f.first, f.second);

        // The save writes outFile whether or not the rows were streamed.
        doc.Save(outFile);
        showBusy(Label10, false);
        return outFile;
    } catch (const std::exception& e) {
        // The busy label is cleared first, whatever failed.
        showBusy(Label10, false);
        // A read cut by a lost link: the document, written whole or through its own
        // temporary file, was not made, and the earlier one stays as it was.
        if (!sm::TellLostRead(e, Errors(), QStringLiteral("DoReport"),
                              sm::ReadTextsOf(QString::fromUtf8("o diário"), false, QLatin1String(kTemplate),
                                              QString::fromUtf8("Diários"))))
            buildFailed(e);
        return failed;
    }
}

}  // namespace mapas
