// The main window's function list and pending-issues desk.
#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTextEdit>
#include <QTreeWidget>
#include <cmath>

#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modLostWrites.h"
#include "main/MainHooks.h"
#include "main/desk/Menu.h"
#include "main/desk/OutsideComponents.h"
#include "platform/ui/RtfText.h"
#include "main/desk/frmMainContactos.h"
#include "main/desk/modCheckPermissions.h"
#include "main/session/SessionValues.h"
#include "main/session/modGeneral.h"
#include "platform/error/Error.h"
#include "platform/ui/BusyPointer.h"
#include "platform/ado/Dialect.h"
#include "platform/ado/Errors.h"
#include "platform/dates/Dates.h"

namespace desk {
namespace {

// Three consecutive roles above Qt::UserRole, so they never overlap Qt's own display or icon data.
// List items' keys are "#" followed by the communication id, and callers strip the "#" with
// mid(1). Tree nodes' keys are compared with the category names.
constexpr int KeyRole = Qt::UserRole;       // an item's or node's key
constexpr int TagRole = Qt::UserRole + 1;   // a node's bare caption
constexpr int IconRole = Qt::UserRole + 2;  // an issue's image: 1, or 2 for state 1

// Every query in this file runs on the session's shared SqlServer connection. Nothing here opens
// or closes it.
ado::Connection& db() { return session::Session().SqlServer; }

// A null item gives an empty key, so comparing it with a remembered or wanted key simply fails.
QString keyOf(const QTreeWidgetItem* i) { return i ? i->data(0, KeyRole).toString() : QString(); }

err::Error noObject() { return err::objectNotSet(); }

// Maps a function-list index to the procedure name that Run passes to the menu's
// Procedure_Library. Indexes 1 and 11 give the same name. Index 12, 14, 15 and any index not
// listed give an empty string, which is what lets Run handle them separately.
QString procedureOf(int index) {
    switch (index) {
    case 0: return QStringLiteral("LançamentoNovo");
    case 1: return QStringLiteral("Teste");
    case 2: return QStringLiteral("Varnel");
    case 3: return QStringLiteral("Vuvudedez");
    case 4: return QStringLiteral("lumet");
    case 5: return QStringLiteral("Balanco");
    case 6: return QStringLiteral("ShowLumet");
    case 7: return QStringLiteral("ShowBalanco");
    case 8: return QStringLiteral("ShowBalancete");
    case 9: return QStringLiteral("Revuzavovev Details");
    case 10: return QStringLiteral("ShowDiario");
    case 11: return QStringLiteral("Teste");
    case 13: return QStringLiteral("Revuzavovev");
    default: return QString();
    }
}

}  // namespace

// Builds the text appended to an issue's subject in the list, chosen by the category key. Root and
// PorResolver show how many whole days the issue is late against now. Agendados shows when it is
// scheduled, as day-month-year with 24-hour time. Resolvidos shows the contact in parentheses, or
// a single space when there is none. Every other category gets nothing.
QString IssueSuffix(const QString& categoryKey, const QVariant& datahora, const QVariant& contacto,
                    const QDateTime& now) {
    if (categoryKey == QLatin1String(category::Root) || categoryKey == QLatin1String(category::PorResolver)) {
        if (!datahora.isValid() || datahora.isNull()) return QString();
        // Fractional days from the issue's date to now. An issue dated 2.6 days ago gives 2.6,
        // which rounds to 3 and yields "   (3 dias de atraso)". An issue 0.4 days old, or one
        // dated in the future, rounds below 1 and gets no suffix.
        const double days = double(dates::Of(datahora).msecsTo(dates::Fields(now))) / 86400000.0;
        const double late = std::nearbyint(days);  // halves to the even neighbour
        if (late < 1) return QString();
        // The singular wording applies only when rounding gives exactly 1. For example, 1.4 days
        // lands here.
        if (late == 1) return QStringLiteral("   (1 dia de atraso)");
        return QStringLiteral("   (") + QString::number(qlonglong(late)) + QStringLiteral(" dias de atraso)");
    }
    if (categoryKey == QLatin1String(category::Agendados))
        return QStringLiteral("   (") + dates::Of(datahora).toString(QStringLiteral("dd-MM-yyyy HH:mm")) +
               QStringLiteral(")");
    if (categoryKey == QLatin1String(category::Resolvidos)) {
        if (!contacto.isValid() || contacto.isNull()) return QStringLiteral(" ");
        return QStringLiteral("   (") + contacto.toString() + QStringLiteral(")");
    }
    return QString();
}

// Shows the busy pointer, then repaints and processes events so the window is redrawn before a
// possibly long procedure starts. Named procedures run through the menu returned by LoadMenu.
// Indexes 12, 14 and 15 go to their hooks, and any other index does nothing. The pointer is
// restored after the guarded block returns.
void frmMainContactos::Run(int Index) {
    sm::guarded(Errors(), QStringLiteral("Run"), [&] {
        ui::BusyScope busy;
        repaint();
        QCoreApplication::processEvents();
        QString procedure = procedureOf(Index);
        if (!procedure.isEmpty()) {
            Menu* menu = LoadMenu();
            menu->Procedure_Library(procedure);
        } else if (Index == 12) {
            hooks::ShowIntegracaoShared();
        } else if (Index == 14) {
            hooks::ShowEncerramento(this);
        } else if (Index == 15) {
            hooks::ShowAbertura(this);
        }
    });
    ui::RestorePointer();
}

// Opens the new-entry procedure for the F1 key. Any exception is swallowed, so pressing F1 never
// reports an error.
void frmMainContactos::RunFactura() {
    try {
        QString procedure = QStringLiteral("LançamentoNovo");
        LoadMenu()->Procedure_Library(procedure);
    } catch (...) {
    }
}

// Routes events from several child widgets. F1 in the detail fields, tree or list is consumed.
// Widgets named Item or Seta carry an Index property: hovering shows the submenu frame Sub[Index],
// and releasing runs that index. Hovering the background hides every open submenu. On the list's
// viewport, pressed_ records that a press began there, so the context menu's open entry is enabled
// only after a press over the list.
bool frmMainContactos::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    auto* w = qobject_cast<QWidget*>(watched);
    // F1 in the detail fields, the tree and the list: a new journal entry.
    if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
        (watched == FXAssunto || watched == FXContacto || watched == FXDataHora || watched == FXDescrit ||
         watched == FXEstado || watched == FXRecebidoPor || watched == TreeView1 || watched == ListView1)) {
        RunFactura();
        // Returning true consumes the key, so the focused widget does not also handle F1.
        return true;
    }
    if (w && w->property("Index").isValid() && (w->objectName() == QLatin1String("Item") ||
                                                w->objectName() == QLatin1String("Seta"))) {
        const int i = w->property("Index").toInt();
        if (type == QEvent::MouseMove || type == QEvent::Enter) {
            // Sub is indexed by the same Index property. The hidden check avoids re-showing a
            // frame that is already visible.
            if (Sub[i]->isHidden()) Sub[i]->setVisible(true);
        } else if (type == QEvent::MouseButtonRelease) {
            Run(i);
            return true;
        }
    }
    if (watched == imgFundo && (type == QEvent::MouseMove || type == QEvent::Enter)) {
        // Null entries in Sub are skipped.
        for (QFrame* s : Sub)
            if (s && s->isVisible()) s->setVisible(false);
        // Also restores the pointer if it was left busy when leaving a menu entry.
        if (ui::IsBusy()) ui::RestorePointer();
    }
    if (watched == FXFriendlyName && type == QEvent::MouseButtonDblClick) FXFriendlyName_DblClick();
    if (watched == FXSite && type == QEvent::MouseButtonRelease) FXSite_Click();
    if (watched == ListView1->viewport()) {
        if (type == QEvent::MouseButtonPress) {
            pressed_ = true;
        } else if (type == QEvent::MouseButtonDblClick) {
            // Anywhere over the list: the selected issue opens, also from its empty area.
            pressed_ = true;
            // Only the left button opens the issue. pressed_ is still set, so a following release
            // keeps the open entry available.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) ListView1_DblClick();
        } else if (type == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::RightButton) {
                mnAssuntosPendentesCriar->setVisible(true);
                mnAssuntosPendentesCriar->setEnabled(true);
                mnBarAssuntos->setVisible(true);
                // The open entry is enabled only if a press or double-click over the list came
                // before this release.
                mnAssuntosPendentesAbrir->setEnabled(pressed_);
                mnAssuntosPendentes->exec(me->globalPosition().toPoint());
            }
            // Reset after every release, so the next context menu depends on a new press.
            pressed_ = false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// While the list reloads, the heading shows the node's bare caption from TagRole, or its visible
// text when no tag is set. Fill_Pendentes reads the tree's current item rather than node, and sets
// the heading again when it ends.
void frmMainContactos::TreeView1_NodeClick(QTreeWidgetItem* node) {
    sm::guarded(Errors(), QStringLiteral("TreeView1_NodeClick"), [&] {
        if (!node) throw noObject();
        ListView1->headerItem()->setText(0, node->data(0, TagRole).toString().isEmpty() ? node->text(0)
                                                                                     : node->data(0, TagRole).toString());
        Fill_Pendentes();
    });
}

void frmMainContactos::ListView1_ItemClick(QTreeWidgetItem* item) {
    ui::RestorePointer();
    sm::guarded(Errors(), QStringLiteral("ListView1_ItemClick"), [&] {
        if (!item) throw noObject();
        bool ok = false;
        // Keys have the form "#<id>": "#42" gives 42. A key whose remainder is not a number raises
        // a type mismatch instead of showing issue 0.
        const int id = keyOf(item).mid(1).toInt(&ok);
        if (!ok) throw err::typeMismatch();
        Show_Pendente(id);
    });
}

// Shows one issue through showIssue. When TellLostRead treats the failure as a lost read, the pane
// is emptied and the not-read notice is shown. Any other exception is rethrown to the guard, which
// reports it.
void frmMainContactos::Show_Pendente(int ID) {
    ui::RestorePointer();
    bool lost = false;
    sm::guarded(Errors(), QStringLiteral("Show_Pendente"), [&] {
        try {
            showIssue(ID);
        } catch (const std::exception& e) {
            // The pane never shows one issue's fields or message beside another's subject,
            // and says why it is empty rather than stand for an issue without a message.
            lost = sm::TellLostRead(e, Errors(), QStringLiteral("Show_Pendente"),
                                    sm::ReadTextsOf(QStringLiteral("o assunto"), false, QString(), windowTitle()));
            if (!lost) throw;
        }
    });
    // The clearing runs after the guard returns, only in the lost-read case.
    if (!lost) return;
    Limpar_Pendente();
    FXDescrit_NotRead->show();
}

// Reads the header fields from the view and the message text from the table, in two separate
// queries. The not-read notice is hidden first, because a successful read replaces it. When the
// view has no row, the fields and labels keep their current values; only the message is cleared or
// refilled.
void frmMainContactos::showIssue(int ID) {
    FXDescrit_NotRead->hide();
    ado::Recordset rs = db().openRecordset(
        QStringLiteral("SELECT * FROM vwContactos_Comunicacoes WHERE comunicacao_id = ") + QString::number(ID));
    if (!rs.eof()) {
        for (QWidget* w : std::initializer_list<QWidget*>{Line3, Label_Recebido_Por, Label_Estado,
                                                          Label_Data_Aviso, Label_Icon_Contacto})
            w->setVisible(true);
        sm::ControlSet(FXAssunto, rs.value(QStringLiteral("assunto")), 0);
        sm::ControlSet(FXRecebidoPor, rs.value(QStringLiteral("recebido_por")), 0);
        sm::ControlSet(FXEstado, rs.value(QStringLiteral("estado")), 0);
        sm::ControlSet(FXDataHora, rs.value(QStringLiteral("datahora")), 0);
        sm::ControlSet(FXContacto, rs.value(QStringLiteral("contacto")), 0);
    }
    rs.close();
    rs = db().openRecordset(QStringLiteral("SELECT mensagem FROM tbContactos_Comunicacoes WHERE comunicacao_id = ") +
                            QString::number(ID));
    // No row, or a null message, both lead to an empty message box.
    const QVariant message = rs.eof() ? QVariant() : rs.value(QStringLiteral("mensagem"));
    if (!message.isValid() || message.isNull()) {
        FXDescrit->clear();
    } else {
        // Text and simple formatting only: nothing the message embeds is run or followed.
        FXDescrit->setHtml(ui::RtfToHtml(message.toString()));
    }
}

// Empties every detail field and hides the labels that showIssue makes visible, leaving the pane
// blank when no issue is selected.
void frmMainContactos::Limpar_Pendente() {
    ui::RestorePointer();
    sm::guarded(Errors(), QStringLiteral("Limpar_Pendente"), [&] {
        FXDescrit_NotRead->hide();
        for (QWidget* w : std::initializer_list<QWidget*>{FXAssunto, FXRecebidoPor, FXEstado, FXDataHora,
                                                          FXDescrit, FXContacto})
            sm::ControlSet(w, QVariant(), 0);
        FXDescrit->clear();
        for (QWidget* w : std::initializer_list<QWidget*>{Line3, Label_Recebido_Por, Label_Estado,
                                                          Label_Data_Aviso, Label_Icon_Contacto})
            w->setVisible(false);
    });
}

// Reloads the list for the tree's current category. Each query appends PermissionFilter after
// "AND". Resolvidos is limited to the 1000 newest rows, and Agendados is ordered by date. An
// unknown key raises error 35601. The previously selected issue is chosen again if it is still
// listed; otherwise the first one is. The category counts are refreshed afterwards. Failures end
// up in the catch below, which handles lost reads and all other errors.
void frmMainContactos::Fill_Pendentes() {
    try {
        ui::ShowBusy();
        ListView1_NotRead->hide();
        QString remembered;
        // The key is captured before clear() destroys the items.
        if (ListView1->topLevelItemCount() > 0 && ListView1->currentItem())
            remembered = keyOf(ListView1->currentItem());
        ListView1->clear();
        QTreeWidgetItem* selected = TreeView1->currentItem();
        if (!selected) throw noObject();
        const QString key = keyOf(selected);
        const QString filter = PermissionFilter();
        QString sql;
        // Root and PorResolver list the same rows: states up to 1 that are already due.
        if (key == QLatin1String(category::Root) || key == QLatin1String(category::PorResolver))
            sql = QStringLiteral("SELECT * FROM vwContactos_Comunicacoes WHERE estado_id <=1 AND datahora <= GETDATE() AND ") + filter;
        else if (key == QLatin1String(category::Respondidos))
            sql = QStringLiteral("SELECT * FROM vwContactos_Comunicacoes WHERE estado_id =2 AND datahora <= GETDATE() AND ") + filter;
        else if (key == QLatin1String(category::Resolvidos))
            sql = QStringLiteral("SELECT * FROM vwContactos_Comunicacoes WHERE estado_id >2 AND ") + filter +
                  QStringLiteral(" ORDER BY datahora DESC") + db().dialect().limit(1000);
        else if (key == QLatin1String(category::Agendados))
            sql = QStringLiteral("SELECT * FROM vwContactos_Comunicacoes WHERE estado_id <=1 AND datahora > GETDATE() AND ") +
                  filter + QStringLiteral(" ORDER BY datahora");
        else
            throw err::elementNotFound(35601);
        ado::Recordset rs = db().openRecordset(sql);
        const bool late = key == QLatin1String(category::Root) || key == QLatin1String(category::PorResolver);
        // Server time is fetched only for the late suffix. The other categories pass an invalid
        // time, which IssueSuffix never reads for them.
        const QDateTime now = late ? session::GetServerDate() : QDateTime();
        const QIcon pending = style()->standardIcon(QStyle::SP_MessageBoxWarning);
        const QIcon other = style()->standardIcon(QStyle::SP_FileIcon);
        QTreeWidgetItem* first = nullptr;
        for (; !rs.eof(); rs.moveNext()) {
            const QVariant contacto = rs.value(QStringLiteral("contacto"));
            auto* item = new QTreeWidgetItem(ListView1);
            item->setText(0, rs.value(QStringLiteral("assunto")).toString() +
                                 IssueSuffix(key, rs.value(QStringLiteral("datahora")), contacto, now));
            item->setData(0, KeyRole, QStringLiteral("#") + rs.value(QStringLiteral("comunicacao_id")).toString());
            // A null state would convert to 0, so the null check keeps it out of the state-1 case.
            const bool stateOne = rs.value(QStringLiteral("estado_id")).toInt() == 1 &&
                                  !rs.value(QStringLiteral("estado_id")).isNull();
            item->setData(0, IconRole, stateOne ? 2 : 1);
            item->setIcon(0, stateOne ? pending : other);
            item->setToolTip(0, contacto.isNull() || !contacto.isValid() ? QStringLiteral(" ") : contacto.toString());
            if (!first) first = item;
        }
        rs.close();
        if (first) {
            QTreeWidgetItem* chosen = first;
            // Example: issue #17 was selected before the refill. If #17 is still listed, it is
            // selected again. If it has moved to another state and is gone, the first item is
            // selected instead.
            for (int i = 0; i < ListView1->topLevelItemCount() && !remembered.isEmpty(); ++i) {
                if (keyOf(ListView1->topLevelItem(i)) == remembered) {
                    chosen = ListView1->topLevelItem(i);
                    break;
                }
            }
            ListView1->setCurrentItem(chosen);
            ListView1->scrollToItem(chosen);
            // Calls showIssue directly rather than Show_Pendente, so a failure here reaches this
            // function's own catch.
            showIssue(keyOf(chosen).mid(1).toInt());
        } else {
            Limpar_Pendente();
        }
        // A LinkLost raised while counting is rethrown by GetTotais and handled here as a lost
        // read.
        GetTotais();
        showHeading();
    } catch (const std::exception& e) {
        // A category whose read was cut by a lost link is told, never left as an empty one
        // nor under a count of issues it does not show.
        ui::RestorePointer();
        // A lost read clears the list and the counts. Any other error is reported, and the heading
        // is restored from the tree.
        if (sm::TellLostRead(e, Errors(), QStringLiteral("Fill_Pendentes"),
                             sm::ReadTextsOf(QStringLiteral("a lista de assuntos"), true, QString(), windowTitle()))) {
            showNotRead();
        } else {
            const auto d = sm::Describe(e);
            sm::ReportError(Errors(), QStringLiteral("Fill_Pendentes"), d.first, d.second);
            showHeading();
        }
    }
    ui::RestorePointer();
}

// The heading takes the node's visible caption, including its count.
void frmMainContactos::showHeading() {
    if (QTreeWidgetItem* category = TreeView1->currentItem()) ListView1->headerItem()->setText(0, category->text(0));
}

// Removes every node's count by restoring its bare tag, so no count is shown that was not read. It
// then empties the list and pane and shows the list's not-read notice.
void frmMainContactos::showNotRead() {
    ListView1->clear();
    Limpar_Pendente();
    for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
        const QString tag = (*it)->data(0, TagRole).toString();
        if (!tag.isEmpty()) (*it)->setText(0, tag);
    }
    if (QTreeWidgetItem* category = TreeView1->currentItem()) ListView1->headerItem()->setText(0, category->text(0));
    ListView1_NotRead->show();
}

// Counts three categories (Root and Resolvidos are not counted) and writes each node's caption as
// "<tag> (n)" when n is above 0, or the bare tag otherwise. Events are processed between queries.
// Errors other than LinkLost are reported under Fill_Pendentes, and counts already written stay.
void frmMainContactos::GetTotais() {
    try {
        const std::pair<const char*, QString> counts[] = {
            {category::PorResolver,
             QStringLiteral("SELECT Count(*) as no FROM vwContactos_Comunicacoes WHERE estado_id <=1 AND datahora <= GETDATE() AND ")},
            {category::Respondidos,
             QStringLiteral("SELECT Count(*) as no FROM vwContactos_Comunicacoes WHERE estado_id =2 AND datahora <= GETDATE() AND ")},
            {category::Agendados,
             QStringLiteral("SELECT COUNT(*) as no FROM vwContactos_Comunicacoes WHERE estado_id <=1 AND datahora > GETDATE() AND ")},
        };
        for (const auto& c : counts) {
            ado::Recordset rs = db().openRecordset(c.second + PermissionFilter());
            QTreeWidgetItem* n = node(QString::fromLatin1(c.first));
            if (!n) throw noObject();
            const QString tag = n->data(0, TagRole).toString();
            // An empty result counts as zero.
            const qlonglong no = rs.eof() ? 0 : rs.value(QStringLiteral("no")).toLongLong();
            n->setText(0, no > 0 ? tag + QStringLiteral(" (") + QString::number(no) + QStringLiteral(")") : tag);
            rs.close();
            QCoreApplication::processEvents();
        }
    } catch (const ado::LinkLost&) {
        // Counts that were not read are never shown as counted: the list's fill tells it.
        throw;
    } catch (const std::exception& e) {
        ui::RestorePointer();
        const auto d = sm::Describe(e);
        sm::ReportError(Errors(), QStringLiteral("Fill_Pendentes"), d.first, d.second);
    }
}

// Opens the selected issue in the communications object. It is created and logged in with the
// session's user and the password as stored (scrambled), then given the row, the id and this
// window as a call-back target. The object is kept in communications_ so it outlives this call. A
// lost read is reported with the issue's read texts.
void frmMainContactos::ListView1_DblClick() {
    if (ListView1->topLevelItemCount() == 0) return;
    ui::RestorePointer();
    sm::ErrorContext errors = Errors();
    errors.lostRead = sm::ReadTextsOf(QStringLiteral("o assunto"), false, QString(), windowTitle());
    sm::guarded(errors, QStringLiteral("ListView1_DblClick"), [&] {
        ui::ShowBusy();
        QTreeWidgetItem* item = ListView1->currentItem();
        if (!item) throw noObject();
        const QString id = keyOf(item).mid(1);
        ado::Recordset rs = db().openRecordset(
            QStringLiteral("SELECT * FROM tbContactos_Comunicacoes WHERE comunicacao_id = ") +
            sm::SqlField(id, sm::SqlNumber));
        if (!rs.eof()) {
            communications_ = com::createObject(PelvinClass());
            auto& s = session::Session();
            com::call(communications_.get(), QStringLiteral("Login"), QVariantList{s.SessionUser, s.SessionPassword});
            com::call(communications_.get(), QStringLiteral("Registo"),
                      QVariantList{RowOf(rs), id, QString(), QString(), QVariant::fromValue<QObject*>(this)});
        }
        rs.close();
    });
    ui::RestorePointer();
}

// Creates a fresh communications object and asks it for a new record, with this window as the
// call-back target. Replacing communications_ releases the object held before.
void frmMainContactos::mnAssuntosPendentesCriar_Click() {
    sm::guarded(Errors(), QStringLiteral("mnAssuntosPendentesCriar_Click"), [&] {
        communications_ = com::createObject(PelvinClass());
        com::call(communications_.get(), QStringLiteral("NovoRegisto"),
                  QVariantList{QStringLiteral("Todos os Registos"), com::missing(), 0,
                               QVariant::fromValue<QObject*>(this)});
    });
}

// Call-back from the communications object. It refills the list, which also updates the counts,
// and then selects and shows the issue whose id was passed. If that issue is not in the current
// category, the selection Fill_Pendentes made stays. Flag is ignored.
void frmMainContactos::RemoteKey(const QVariant& ID, const QVariant& Flag) {
    Q_UNUSED(Flag);
    sm::guarded(Errors(), QStringLiteral("RemoteKey"), [&] {
        // The list's heading takes the category's new count, as at load: an issue just
        // created or answered changes it.
        Fill_Pendentes();
        const QString wanted = QStringLiteral("#") + ID.toString();
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            if (keyOf(item) != wanted) continue;
            ListView1->setCurrentItem(item);
            ListView1->scrollToItem(item);
            // The pane follows the issue the call-back selects.
            Show_Pendente(wanted.mid(1).toInt());
            break;
        }
    });
}

}  // namespace desk
