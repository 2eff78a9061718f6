// The entry window itself: its five locking states, keys, context menu and toolbars,
// the list of lines and its totals, the layout, the access code, the document-number
// warning, the related serial number, and closing with its questions and call-back.
#include <QCalendarWidget>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>

#include "Shared_Modules/modLayout.h"
#include "platform/ui/Twips.h"
#include "tests/journal/entries/EntriesFixture.h"
#include "tests/support/LayoutRoundTrip.h"
#include "tests/support/ShownWhole.h"

namespace entries {
namespace {

using WindowTest = EntriesTest;

QString settingsKey() { return sm::SettingsKey(sm::Module().RegistryServer); }

// The state of the controls DoPaint sets, as one text.
QString paintOf(journal::frmMain* w) {
    const auto on = [](bool b) { return b ? '1' : '0'; };
    const auto colour = [](QWidget* c) { return c->property("BackColor").toLongLong() == journal::WindowColour ? 'W' : 'B'; };
    QString s;
    s += colour(w->ListView1);
    s += QLatin1Char(' ');
    for (const char* k : {"novo", "abrir", "remover", "importar", "predefinidos"}) s += on(w->Toolbar2Button(k)->isEnabled());
    s += QLatin1Char(' ');
    s += colour(w->FXTotal_Debitos);
    s += colour(w->FXTotal_Creditos);
    s += QLatin1Char(' ');
    s += w->Toolbar1Button("finalizar")->text().trimmed();
    s += QLatin1Char(' ');
    s += on(w->Toolbar1Button("finalizar")->isEnabled());
    s += on(w->Toolbar1Button("apagar")->isEnabled());
    s += QLatin1Char(' ');
    s += on(w->FXData->isEnabled());
    s += on(w->FXObs->isEnabled());
    s += on(w->FXObs->isReadOnly());
    s += on(w->FXTipo_Diario_ID->isEnabled());
    s += QLatin1Char(' ');
    for (QWidget* c : std::initializer_list<QWidget*>{w->FXTipo, w->FXRelated_ID, w->FXReferencia, w->FXLancamento_No}) {
        s += on(c->isEnabled());
        s += colour(c);
    }
    return s;
}

TEST_P(WindowTest, FiveLockingStates) {
    struct Case {
        const char* name;
        int sistema;
        int finalizado;
        bool unlock;
        const char* paint;
    };
    // list, Toolbar2, totals, finalizar caption, finalizar+apagar, FXData FXObs(enabled,
    // read-only) journal, then each of FXTipo FXRelated_ID FXReferencia FXLancamento_No.
    const Case cases[] = {
        {"open", 0, 0, false, "W 11100 WW &Finalizar 11 1101 1W1W1W1W"},
        {"finalised", 0, 1, false, "B 00000 BB &Reabrir 11 0101 1W1W1W1W"},
        {"system, locked", 1, 1, false, "B 00000 BB &Reabrir 00 0110 0B0B0B0B"},
        {"system unlocked, open", 1, 0, true, "W 11100 WW &Finalizar 11 1101 1W1W1W1W"},
        {"system unlocked, finalised", 1, 1, true, "B 00000 BB &Reabrir 11 0101 1W1W1W1W"},
    };
    // One window goes through every state, so a state never keeps what the one before left.
    auto* w = new journal::frmMain;
    windows << w;
    w->Load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int id = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, c.finalizado, c.sistema);
        int none = 0;
        w->DoOpen(id, none);
        if (c.unlock) {
            ui::script::answer("mirtolavequinor");
            w->Image1_DblClick();
            EXPECT_EQ(boxes(), QStringList{"Alteração de Documento de Sistema|Digite a password:"});
        }
        EXPECT_EQ(paintOf(w), QString::fromUtf8(c.paint));
    }
    // A system entry that is not yet finalised is locked too.
    int id = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 0, 1);
    int none = 0;
    w->DoOpen(id, none);
    EXPECT_EQ(paintOf(w), QStringLiteral("B 00000 BB &Reabrir 00 0110 0B0B0B0B"));
}

TEST_P(WindowTest, AccessCode) {
    const int id = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 1, 1);
    journal::frmMain* w = open(id);
    const QString wrong = QStringLiteral("ZUR - Revuzavovev|A password está errada.");
    for (const QVariant& answer : {QVariant("MIRTOLAVEQUINOR"), QVariant(), QVariant("outra")}) {
        ui::script::answer(answer);
        w->Image1_DblClick();
        EXPECT_EQ(boxes(), (QStringList{"Alteração de Documento de Sistema|Digite a password:", wrong}));
        EXPECT_FALSE(w->Unlocked());
    }
    ui::script::answer("mirtolavequinor");
    w->Image1_DblClick();
    EXPECT_TRUE(w->Unlocked());
    w->Image1_DblClick();
    EXPECT_EQ(boxes().value(1), "ZUR - Revuzavovev|O registo já está desbloqueado.");

    // The code is a setting kept scrambled; the built-in one no longer opens then.
    ASSERT_TRUE(sm::DefinirValorString(settingsKey(), "CodigoDesbloqueio", sm::EncriptSerial("novo-código")));
    journal::frmMain* other = open(id);
    ui::script::answer("mirtolavequinor");
    other->Image1_DblClick();
    EXPECT_FALSE(other->Unlocked());
    ui::script::answer("novo-código");
    other->Image1_DblClick();
    EXPECT_TRUE(other->Unlocked());
    // Typed unseen, and never written to the error log.
    EXPECT_TRUE(reportlog::reports().isEmpty());
}

TEST_P(WindowTest, KeysOfTheFieldsAndTheList) {
    const int openId = balancedEntry(1);
    journal::frmMain* w = open(openId);
    EXPECT_EQ(w->FXData->calendarWidget()->locale().monthName(7), QStringLiteral("julho"));  // Portuguese calendar
    const int F2 = 113, F3 = 114, Delete = 46;
    for (QWidget* c : std::initializer_list<QWidget*>{w->FXCreated_By, w->FXData, w->FXObs, w->FXReferencia, w->FXTipo_ID,
                                                      w->FXTotal_Debitos, w->FXTotal_Creditos, w->ListView1,
                                                      w->FXTipo_Diario_ID, w->FXLancamento_No}) {
        SCOPED_TRACE(c->objectName().toStdString());
        editorCalls().clear();
        w->KeyDown(c, F2);
        EXPECT_EQ(editorCalls(), QStringList{QStringLiteral("DoInsert %1").arg(openId)});
        w->KeyDown(c, Delete);  // only the journal list takes it
        EXPECT_EQ(w->FXTipo_Diario_ID->currentIndex() == -1, c == w->FXTipo_Diario_ID);
        w->FXTipo_Diario_ID->setCurrentIndex(0);
    }
    // Real key presses reach the same handler; F2 twice opens two editors.
    editorCalls().clear();
    QTest::keyClick(w->FXObs, Qt::Key_F2);
    QTest::keyClick(w->ListView1, Qt::Key_F2);
    EXPECT_EQ(editorCalls().size(), 2);

    // A finalised entry takes no new line; F3 there asks to reopen.
    journal::frmMain* done = open(insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 1));
    editorCalls().clear();
    done->KeyDown(done->FXObs, F2);
    EXPECT_TRUE(editorCalls().isEmpty());
    boxes();
    ui::script::answer(ui::Yes);
    done->KeyDown(done->ListView1, F3);
    EXPECT_EQ(boxes(), QStringList{"Lançamento no Diário|Deseja reabrir este lançamento?"});
    EXPECT_FALSE(done->Finalizado());
    EXPECT_TRUE(done->IsLoaded());  // the reopened entry stays in its window
    EXPECT_EQ(done->NextForm(), nullptr);

    // F2 in the document number checks it first.
    cn().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET lancamento_no = 'FT 1' WHERE lancamento_id <> %1").arg(openId));
    w->FXLancamento_No->setText(QStringLiteral("ft 1"));
    editorCalls().clear();
    w->KeyDown(w->FXLancamento_No, F2);
    EXPECT_EQ(boxes(), QStringList{"Lançamento no Diário|O número de documento interno que introduziu já existe na base "
                                   "de dados."});
    EXPECT_EQ(editorCalls().size(), 1);
}

// F3 saves, finalises and goes on in a new window with a new entry carrying the date and
// journal just used; the caller hears of the finalised entry.
TEST_P(WindowTest, RestartKey) {
    const int id = balancedEntry(1);
    journal::frmMain* w = open(id);
    RecordingCaller caller;
    w->CallbackClass = &caller;
    QObject mainClass;
    w->MainClass = &mainClass;
    w->FXTipo_Diario_ID->setCurrentIndex(w->FXTipo_Diario_ID->findText("Bancos"));
    w->KeyDown(w->FXObs, 114);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toInt(), 1);
    EXPECT_FALSE(w->IsLoaded());
    EXPECT_EQ(caller.calls, QStringList{QStringLiteral("RemoteKey(%1,9011)").arg(id)});
    auto* next = qobject_cast<journal::frmMain*>(w->NextForm());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->isVisible());
    EXPECT_NE(next->Lancamento_ID, id);
    EXPECT_EQ(next->MainClass.data(), &mainClass);
    EXPECT_EQ(next->CallbackClass.data(), &caller);
    EXPECT_EQ(next->FXTipo_Diario_ID->currentText(), "Bancos");
    EXPECT_EQ(next->FXData->date(), QDate(2024, 3, 15));

    // An unbalanced entry is saved, refused, and stays.
    const int unbalanced = insertEntry();
    insertLine(unbalanced, "1", "0");
    journal::frmMain* u = open(unbalanced);
    u->FXObs->setText("gravado");
    u->KeyDown(u->FXObs, 114);
    EXPECT_EQ(boxes().size(), 1);
    EXPECT_TRUE(u->IsLoaded());
    EXPECT_EQ(u->NextForm(), nullptr);
    EXPECT_EQ(scalar(QStringLiteral("SELECT obs FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(unbalanced)).toString(),
              "gravado");

    // The window nobody holds frees itself when it closes.
    QPointer<QWidget> held = next;
    ui::script::answer(ui::No);   // not saved
    ui::script::answer(ui::Yes);  // leaves it unfinalised
    next->Toolbar1_ButtonClick("fechar");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(held.isNull());
}

TEST_P(WindowTest, ContextMenu) {
    struct Case {
        const char* name;
        int finalizado;
        bool onItem;
        const char* enabled;  // Abrir, Novo, Remover, Importar, Predefinidos
    };
    const Case cases[] = {
        {"open entry, empty space", 0, false, "01000"},
        {"open entry, on an item", 0, true, "11100"},
        {"finalised entry, on an item", 1, true, "10000"},
        {"finalised entry, empty space", 1, false, "10000"},  // Abrir as the last menu left it
    };
    journal::frmMain* w = open(balancedEntry(1));
    journal::frmMain* f = open(insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 1));
    insertLine(f->Lancamento_ID, "1", "0", 1, 1);
    int all = 0;
    f->DoFillVazideviriv(all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal::frmMain* x = c.finalizado ? f : w;
        x->show();
        QWidget* vp = x->ListView1->viewport();
        const QPoint at = c.onItem ? x->ListView1->visualItemRect(x->ListView1->topLevelItem(0)).center()
                                   : QPoint(vp->width() / 2, vp->height() - 3);
        QTest::mousePress(vp, Qt::RightButton, {}, at);
        EXPECT_EQ(x->ItemClicked(), c.onItem);
        QTest::mouseRelease(vp, Qt::RightButton, {}, at);
        EXPECT_FALSE(x->ItemClicked());
        EXPECT_TRUE(x->mnFicheiro->isVisible());
        QString enabled;
        for (QAction* a : {x->mnAbrir, x->mnNovo, x->mnRemover, x->mnImportar, x->mnPredefinidos})
            enabled += a->isEnabled() ? '1' : '0';
        EXPECT_EQ(enabled, QString::fromLatin1(c.enabled));
        x->mnFicheiro->hide();
    }
    // A left button shows no menu.
    w->ListView1_MouseUp(Qt::LeftButton);
    EXPECT_FALSE(w->mnFicheiro->isVisible());
}

TEST_P(WindowTest, LineActionsOfTheMenuAndToolbars) {
    const int id = balancedEntry(1);
    journal::frmMain* w = open(id);
    const QList<Line> ls = lines(id);
    w->ListView1->setCurrentItem(w->ListView1->topLevelItem(1));
    struct Case {
        const char* name;
        std::function<void()> act;
        QString call;
    };
    const Case cases[] = {
        {"novo", [&] { w->Toolbar2_ButtonClick("novo"); }, QStringLiteral("DoInsert %1").arg(id)},
        {"abrir", [&] { w->Toolbar2_ButtonClick("abrir"); }, QStringLiteral("DoOpen %1").arg(ls[1].diario_id)},
        {"&Abrir", [&] { w->mnAbrir->trigger(); }, QStringLiteral("DoOpen %1").arg(ls[1].diario_id)},
        {"double click",
         [&] {
             emit w->ListView1->itemDoubleClicked(w->ListView1->topLevelItem(1), 0);
         },
         QStringLiteral("DoOpen %1").arg(ls[1].diario_id)},
        {"&Novo (F2)", [&] { w->mnNovo->trigger(); }, QStringLiteral("DoInsert %1").arg(id)},
        {"DoInsertLancamento", [&] { com::call(w, "DoInsertLancamento"); }, QStringLiteral("DoInsert %1").arg(id)},
        {"importar", [&] { w->Toolbar2_ButtonClick("importar"); }, QString()},
        {"predefinidos", [&] { w->Toolbar2_ButtonClick("predefinidos"); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editorCalls().clear();
        c.act();
        EXPECT_EQ(editorCalls(), c.call.isNull() ? QStringList() : QStringList{c.call});
        EXPECT_FALSE(ui::IsBusy());
        if (!c.call.isNull()) {
            ASSERT_NE(w->DetailsForm(), nullptr);
            EXPECT_EQ(w->DetailsForm()->MainClass.data(), w);
        }
    }

    // Removal: No keeps the line; Yes removes its item, and the totals follow.
    RecordingEditor::removeAnswer() = false;
    w->Toolbar2_ButtonClick("remover");
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 2);
    RecordingEditor::removeAnswer() = true;
    w->mnRemover->trigger();
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 1);
    EXPECT_EQ(w->FXTotal_Creditos->text(), QStringLiteral("€ 0,00"));
    EXPECT_EQ(w->FXTotal_Debitos->text(), QStringLiteral("€ 10,00"));

    // Nothing selected: opening stops there, reported; an empty list does nothing.
    w->ListView1->clearSelection();
    editorCalls().clear();
    w->Toolbar2_ButtonClick("abrir");
    EXPECT_TRUE(editorCalls().isEmpty());
    EXPECT_EQ(reportlog::reports().value(0).section('|', 0, 3), "Brevo Software|Vazideviriv|frmMain|Toolbar2_ButtonClick");
    w->ListView1->clear();
    reportlog::clear();
    w->Toolbar2_ButtonClick("remover");
    w->mnAbrir->trigger();
    EXPECT_TRUE(editorCalls().isEmpty());
    EXPECT_TRUE(reportlog::reports().isEmpty());
    EXPECT_FALSE(ui::IsBusy());

    // Without an editor installed the failure is reported, nothing else.
    journal::InstallLineEditorFactory({});
    w->DoInsertLancamento();
    EXPECT_EQ(reportlog::reports().value(0).section('|', 0, 3), "Brevo Software|Vazideviriv|frmMain|DoInsertLancamento");
}

TEST_P(WindowTest, ListOfLinesAndTotals) {
    cn().execute(QStringLiteral("INSERT INTO tbTaxas_Iva (iva_id, tx) VALUES (9, 0.23)"));
    const int id = insertEntry();
    const int first = insertLine(id, "1234.5", "0", 1, 31);
    cn().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET ref = 'R1', iva_tx_id = 9, iva_base_tributavel = "
                                "1000 WHERE diario_id = %1").arg(first));
    const int second = insertLine(id, "0", "1234.5", 2);
    journal::frmMain* w = open(id, second);
    ASSERT_EQ(w->ListView1->topLevelItemCount(), 2);
    QTreeWidgetItem* a = w->ListView1->topLevelItem(0);
    QStringList texts;
    for (int c = 0; c < 10; ++c) texts << a->text(c);
    EXPECT_EQ(texts, (QStringList{"31", "110001", "Caixa da sede", "Caixa", "Linha", "R1", "23,00 %", "€ 1.000,00",
                                  "€ 1.234,50", " "}));
    QTreeWidgetItem* b = w->ListView1->topLevelItem(1);
    EXPECT_EQ(b->text(0), " ");  // not yet numbered
    EXPECT_EQ(b->text(8), " ");
    EXPECT_EQ(b->text(9), QStringLiteral("€ 1.234,50"));
    EXPECT_EQ(b->data(0, Qt::UserRole).toString(), QStringLiteral("#%1").arg(second));
    EXPECT_TRUE(b->isSelected());  // the line the window was opened through
    EXPECT_EQ(w->FXTotal_Debitos->text(), QStringLiteral("€ 1.234,50"));
    EXPECT_EQ(sm::Tag(w->FXTotal_Creditos), QStringLiteral("1234,5"));

    // A saved line is refreshed in place; a line the list lacks rebuilds it.
    cn().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET descrit = 'Mudada' WHERE diario_id = %1").arg(first));
    int line = first;
    w->DoFillVazideviriv(line);
    EXPECT_EQ(w->ListView1->topLevelItem(0), a);
    EXPECT_EQ(a->text(4), "Mudada");
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    const int third = insertLine(id, "5", "0", 1);
    const int elsewhere = insertLine(id, "0", "5", 2);  // added by another workstation
    line = first;
    w->DoFillVazideviriv(line);  // refreshing meets a line the list lacks
    EXPECT_EQ(w->ListView1->topLevelItemCount(), 4);
    EXPECT_EQ(w->FXTotal_Debitos->text(), QStringLiteral("€ 1.239,50"));
    line = third;
    w->DoFillVazideviriv(line);
    EXPECT_TRUE(w->ListView1->topLevelItem(2)->isSelected());
    EXPECT_EQ(w->ListView1->topLevelItem(3)->data(0, Qt::UserRole).toString(), QStringLiteral("#%1").arg(elsewhere));

    // The members the line editor calls, by name as well.
    QVariantList args{third};
    com::call(w, "DoFillVazideviriv", args);
    QObject* box = com::getProperty(w, "FXTotal_Creditos").value<QObject*>();
    EXPECT_EQ(com::getProperty(box, "Text").toString(), QStringLiteral("€ 1.239,50"));

    // No entry: an empty list and two zero totals.
    journal::frmMain* none = open(0);
    EXPECT_EQ(none->ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(none->FXTotal_Debitos->text(), QStringLiteral("€ 0,00"));
    EXPECT_EQ(none->FXTotal_Creditos->text(), QStringLiteral("€ 0,00"));
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join('\n').toStdString();
}

// The totals show whole the largest total an entry can hold, at the window's given size,
// each beside its caption, and the row keeps its order: counter, debits, credits.
TEST_P(WindowTest, TheTotalsShowTheLargestTotalWhole) {
    journal::frmMain* w = open(balancedEntry(1));
    w->show();
    ui::SetTwipsSize(w, QSize(12960, 9510));
    QCoreApplication::processEvents();
    for (QLineEdit* total : {w->FXTotal_Debitos, w->FXTotal_Creditos}) {
        SCOPED_TRACE(total->objectName().toStdString());
        for (const char* largest : {"€ -999.999.999.999.999,99", "€ 1.000.000.000.128,00"})
            EXPECT_TRUE(testsupport::ShownWhole(total, QString::fromUtf8(largest))) << largest;
    }
    const QList<QWidget*> row{w->FXContador_label, w->FXContador, w->FXTotal_Creditos_Label, w->FXTotal_Debitos,
                              w->FXTotal_Debitos_Label, w->FXTotal_Creditos};
    for (int i = 1; i < row.size(); ++i)
        EXPECT_LT(row[i - 1]->geometry().right(), row[i]->geometry().left()) << row[i]->objectName().toStdString();
    EXPECT_LE(w->FXTotal_Creditos->mapTo(w, QPoint(w->FXTotal_Creditos->width(), 0)).x(), w->width());
}

TEST_P(WindowTest, DocumentNumberWarning) {
    cn().execute(QStringLiteral("INSERT INTO tbZUR_Vazideviriv (data, lancamento_no, created_by, valor, finalizado) VALUES "
                                "('2024-06-01 00:00:00', 'FT 9', 'x', 0, 0), ('2023-06-01 00:00:00', 'FT 8', 'x', 0, 0)"));
    const int id = insertEntry();
    cn().execute(QStringLiteral("UPDATE tbZUR_Vazideviriv SET lancamento_no = 'FT 7' WHERE lancamento_id = %1").arg(id));
    journal::frmMain* w = open(id);
    const QString warning =
        QStringLiteral("Lançamento no Diário|O número de documento interno que introduziu já existe na base de dados.");
    struct Case {
        const char* typed;
        bool warns;
    };
    for (const Case& c : {Case{"ft 9", true}, Case{"FT 8", false}, Case{"FT 7", false}, Case{"", false}}) {
        SCOPED_TRACE(c.typed);
        w->FXLancamento_No->setText(QString::fromUtf8(c.typed));
        w->FXLancamento_No_LostFocus();
        EXPECT_EQ(boxes(), c.warns ? QStringList{warning} : QStringList());
        EXPECT_EQ(w->FXLancamento_No->text(), QString::fromUtf8(c.typed));
    }
}

TEST_P(WindowTest, RelatedSerialNumber) {
    const QString title = QStringLiteral("ZUR - Revuzavovev|");
    journal::frmMain* plain = open(balancedEntry(1));
    plain->FXRelated_ID_DblClick();
    EXPECT_EQ(boxes(), QStringList{title + "Este registo não pode ser alterado, o lançamento não é de sistema."});
    journal::frmMain* systemOpen = open(insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 0, 1));
    systemOpen->FXRelated_ID_DblClick();
    EXPECT_EQ(boxes(), QStringList{title + "Este registo não pode ser alterado, o lançamento não está bloqueado."});

    const int id = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, 1, 1);
    insertLine(id, "10", "0", 1, 1);
    insertLine(id, "0", "10", 2, 2);
    journal::frmMain* w = open(id);
    ASSERT_FALSE(w->FXRelated_ID->isEnabled());
    const QString ask = QStringLiteral("ZUR - Revuzavovev|Deseja introduzir um Nº Serie para este registo?");
    const QString prompt = QStringLiteral("ID de Registo|introduza o nº de sério relacionado:");
    ui::script::answer(ui::No);
    w->FXRelated_ID_DblClick();
    EXPECT_EQ(boxes(), QStringList{ask});
    ui::script::answer(ui::Yes);
    ui::script::answer(QVariant());
    w->FXRelated_ID_DblClick();
    EXPECT_EQ(boxes(), (QStringList{ask, prompt}));
    ui::script::answer(ui::Yes);
    ui::script::answer("12a");
    w->FXRelated_ID_DblClick();
    EXPECT_EQ(boxes(), (QStringList{ask, prompt, title + "O valor introduzido não é valido"}));

    // Through the label, since the field is disabled: every line takes it, and it shows.
    ui::script::answer(ui::Yes);
    ui::script::answer("15");
    QTest::mouseClick(w->FXRelated_ID_Label, Qt::LeftButton);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE related_id = 15")).toInt(), 2);
    EXPECT_EQ(w->FXRelated_ID->text(), "15");
    EXPECT_FALSE(w->Toolbar1Button("gravar")->isEnabled());
    boxes();
    w->FXRelated_ID_DblClick();
    EXPECT_EQ(boxes(), QStringList{title + "Este registo não pode ser alterado, o lançamento já tem um Nº de Série relacionado."});
    // A later save keeps it.
    EXPECT_TRUE(w->DoGravar());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE related_id = 15")).toInt(), 2);
}

TEST_P(WindowTest, ClosingAsksAndCallsBack) {
    struct Case {
        const char* name;
        bool edited;
        int finalizado;
        QList<int> answers;
        QStringList boxes;
        bool closes;
    };
    const QString save = QStringLiteral("Sair|Pretende gravar as alterações e sair?");
    const QString leave = QStringLiteral("Lançamento no Diário|Tem a certeza que pretende sair do lançamento sem finalizar?");
    const Case cases[] = {
        {"no changes, open entry, yes", false, 0, {ui::Yes}, {leave}, true},
        {"no changes, open entry, no", false, 0, {ui::No}, {leave}, false},
        {"changes, cancel", true, 0, {ui::Cancel}, {save}, false},
        {"changes, no, yes", true, 0, {ui::No, ui::Yes}, {save, leave}, true},
        {"changes, yes saves, yes", true, 0, {ui::Yes, ui::Yes}, {save, leave}, true},
        {"finalised entry", false, 1, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = insertEntry(QString(), QStringLiteral("2024-03-15 00:00:00"), 1, c.finalizado);
        journal::frmMain* w = open(id);
        RecordingCaller caller;
        w->CallbackClass = &caller;
        if (c.edited) w->FXObs->setText(QStringLiteral("alterado"));
        editorCalls().clear();
        w->KeyDown(w->FXObs, 113);  // an editor the close takes with it
        QPointer<journal::LineEditor> editor = w->DetailsForm();
        boxes();
        for (int a : c.answers) ui::script::answer(a);
        EXPECT_EQ(w->close(), c.closes);
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(w->IsLoaded(), !c.closes);
        EXPECT_EQ(caller.calls, c.closes ? QStringList{QStringLiteral("RemoteKey(%1,9011)").arg(id)} : QStringList());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(editor.isNull(), c.closes);
        const bool saved = QString::fromUtf8(c.name).contains("yes saves");
        EXPECT_EQ(scalar(QStringLiteral("SELECT obs FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toString(),
                  saved ? "alterado" : "");
    }
}

TEST_P(WindowTest, CallBackTable) {
    struct Case {
        int clCurrentIndex;
        int diario;
        const char* call;  // %1 the entry, %2 the line
    };
    const Case cases[] = {{0, 1, "RemoteKey(%2,9012)"},
                          {0, 0, "RemoteKey(%1,9011)"},
                          {4, 1, "RemoteActivate(%2,4,5,6)"},
                          {4, 0, "RemoteActivate(%1,4,5,6)"}};
    const int id = balancedEntry(1);
    const int line = lines(id)[1].diario_id;
    for (const Case& c : cases) {
        journal::frmMain* w = open(id, c.diario ? line : 0);
        RecordingCaller caller;
        w->CallbackClass = &caller;
        w->clCurrentIndex = c.clCurrentIndex;
        w->clCurrentObject = 5;
        w->clLast_Related_ID = 6;
        w->hide();  // nothing to ask
        EXPECT_TRUE(w->Unload());
        EXPECT_EQ(caller.calls, QStringList{QString::fromLatin1(c.call).replace("%1", QString::number(id)).replace("%2", QString::number(line))});
    }
    // A caller without the member, or gone, is passed over.
    journal::frmMain* w = open(id);
    QObject plain;
    w->CallbackClass = &plain;
    w->hide();
    EXPECT_TRUE(w->Unload());
    EXPECT_TRUE(reportlog::reports().isEmpty());
    // The window's own RemoteKey changes nothing.
    journal::frmMain* other = open(id);
    com::call(other, "RemoteKey", {1});
    EXPECT_EQ(other->Lancamento_ID, id);
}

TEST_P(WindowTest, LayoutFollowsTheWindowsSize) {
    journal::frmMain* w = open(balancedEntry(1));
    w->show();
    // Sizes in whole pixels: the platform applies a window's size in pixels.
    ui::SetTwipsSize(w, QSize(15000, 7500));
    QCoreApplication::processEvents();
    sm::FormLayout* l = w->Layout();
    const QSize base = ui::TwipsSize(w);
    ASSERT_EQ(base, QSize(15000, 7500));
    struct Watch {
        QWidget* c;
        QRect before;
    };
    QList<Watch> watch;
    for (QWidget* c : std::initializer_list<QWidget*>{w->FXData, w->FXCreated_By, w->FXTipo_Diario_ID, w->FXTipo_ID,
                                                      w->FXLancamento_No, w->FXTipo, w->Toolbar1, w->FXTotal_Debitos,
                                                      w->ListView1, w->FXContador})
        watch << Watch{c, ui::TwipsGeometry(c)};
    // At this size the description columns are wider than their headings, and nearly
    // clear of the vertical scroll bar's place: a width change is theirs to share.
    QHeaderView* header = w->ListView1->header();
    QList<int> columns;
    for (int c = 0; c < header->count(); ++c) columns << header->sectionSize(c);
    ui::SetTwipsSize(w, base + QSize(3000, 600));
    QCoreApplication::processEvents();
    EXPECT_EQ(l->SavedWidth, base.width() + 3000);
    // left, top, width, height changes of each control
    const QList<QRect> moved{{0, 0, 500, 0},   {0, 0, 500, 0},    {1000, 0, 1000, 0}, {1000, 0, 1000, 0},
                             {2000, 0, 1000, 0}, {0, 0, 2000, 0}, {3000, 0, 0, 0},    {3000, 600, 0, 0},
                             {0, 0, 3000, 600}, {0, 600, 0, 0}};
    for (int i = 0; i < watch.size(); ++i) {
        SCOPED_TRACE(watch[i].c->objectName().toStdString());
        const QRect now = ui::TwipsGeometry(watch[i].c);
        EXPECT_EQ(QRect(now.left() - watch[i].before.left(), now.top() - watch[i].before.top(),
                        now.width() - watch[i].before.width(), now.height() - watch[i].before.height()),
                  moved[i]);
    }
    // The three description columns each take a third of the change (999 twips); the
    // others keep their widths.
    for (int c = 0; c < header->count(); ++c) {
        SCOPED_TRACE(c);
        if (c >= 2 && c <= 4) EXPECT_NEAR(header->sectionSize(c) - columns[c], 999 / 15, 1);
        else EXPECT_EQ(header->sectionSize(c), columns[c]);
    }

    // Smaller than the least size: set back to it.
    ui::SetTwipsSize(w, QSize(1500, 900));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_GE(w->width() * 15, 4000 - 15);
    EXPECT_GE(w->height() * 15, 2000 - 15);
}

// Narrower, the columns' own widths would pass the vertical scroll bar's place: the
// description columns give up the difference, none below its heading, so that the last
// column ends at that place; the other columns keep their widths. Narrower still, every
// description column is down to its heading and gives up no more.
TEST_P(WindowTest, TheDescriptionColumnsGiveUpWidthBeforeTheScrollBar) {
    journal::frmMain* w = open(balancedEntry(1));
    w->show();
    QTreeWidget* list = w->ListView1;
    QHeaderView* header = list->header();
    const auto sizes = [&](int width) {
        ui::SetTwipsSize(w, QSize(width, 9000));
        QCoreApplication::processEvents();
        QList<int> out;
        for (int c = 0; c < header->count(); ++c) out << header->sectionSize(c);
        return out;
    };
    const QList<int> wide = sizes(15000);
    const QList<int> narrow = sizes(12000);  // 3000 twips less: 999 less to share
    EXPECT_EQ(header->sectionViewportPosition(9) + header->sectionSize(9),
              list->viewport()->width() - list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
    for (int c : {0, 1, 5, 6, 7, 8, 9}) EXPECT_EQ(narrow[c], wide[c]) << c;
    // "Subconta (Descrição)" is down to its heading; the other two give up more than their
    // share of the change, without reaching theirs.
    EXPECT_EQ(narrow[2], header->sectionSizeHint(2));
    for (int c : {3, 4}) {
        SCOPED_TRACE(c);
        EXPECT_LT(narrow[c], wide[c] - 999 / 15 - 1);
        EXPECT_GT(narrow[c], header->sectionSizeHint(c));
    }

    const QList<int> least = sizes(4000);
    for (int c = 2; c <= 4; ++c) EXPECT_EQ(least[c], header->sectionSizeHint(c)) << c;
}

// Every heading whole and "Crédito" inside the list, clear of the vertical scroll bar's
// place, at the design size and at the sizes the window takes as it loads on screens 1024,
// 1280 and 1920 pixels wide (the screen less 2000 twips); every caption whole too.
TEST_P(WindowTest, EveryHeadingAndCaptionShowsWholeAndTheLastColumnEndsInsideTheList) {
    journal::frmMain* w = open(balancedEntry(1));
    w->show();
    QTreeWidget* list = w->ListView1;
    QHeaderView* header = list->header();
    const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    for (int width : {12960, 1024 * 15 - 2000, 1280 * 15 - 2000, 1920 * 15 - 2000}) {
        SCOPED_TRACE(width);
        ui::SetTwipsSize(w, QSize(width, 9000));
        QCoreApplication::processEvents();
        for (int c = 0; c < header->count(); ++c)
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "heading " << c;
        EXPECT_LE(header->sectionViewportPosition(9) + header->sectionSize(9),
                  list->viewport()->width() - scrollBar + 2);
    }
    for (QLabel* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width()) << l->objectName().toStdString();
}

TEST_P(WindowTest, ShrunkToItsLeastSizeAndGrownBackEveryControlIsWhereItWas) {
    journal::frmMain* w = open(balancedEntry(1));
    w->show();
    ui::SetTwipsSize(w, QSize(12000, 7500));
    QCoreApplication::processEvents();
    testenv::expectLayoutRoundTrip(w);
}

}  // namespace
}  // namespace entries

using entries::WindowTest;
INSTANTIATE_ENGINES(WindowTest);
