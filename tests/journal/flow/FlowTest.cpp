// Journal entries from the main window on the demonstration database, as a user goes:
// a new entry, saved, its lines written, finalised with numbers from the demonstration
// counter, reopened, F3 to the next entry, the document-number warning, and entries opened
// from the two search lists, a posted one unlocked with the access code and given its
// serial number; and the lines of an entry written through the line editor.
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>
#include <utility>

#include "Shared_Modules/modFechos.h"
#include "main/desk/frmMainContactos.h"
#include "main/session/frmInstallDemo.h"
#include "main/session/frmLogin.h"
#include "main/session/SessionValues.h"
#include "tests/main/firstrun/FirstRunFixture.h"

namespace {
using namespace firstrun;

class JournalFlow : public FirstRunTest {
protected:
    // The entry windows on screen (the library's own, found as a user finds them).
    static QList<QWidget*> entryWindows() {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMain") && w->isVisible()) out << w;
        return out;
    }
    static QWidget* entryWindow(int lancamentoId) {
        for (QWidget* w : entryWindows())
            if (w->property("Lancamento_ID").toInt() == lancamentoId) return w;
        return nullptr;
    }
    static QWidget* listWindow(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmPesquisa") && w->isVisible() && w->windowTitle() == title) return w;
        return nullptr;
    }
    static void press(QWidget* window, const char* toolbar, const char* key) {
        auto* a = window->findChild<QObject*>(QLatin1String(toolbar))->findChild<QAction*>(QLatin1String(key));
        ASSERT_NE(a, nullptr) << key;
        a->trigger();
    }
    template <class T>
    static T* control(QWidget* window, const char* name) {
        auto* c = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void doubleClick(QWidget* w) {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static void clickLabel(QWidget* w) {
        QMouseEvent e(QEvent::MouseButtonRelease, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    static QVariant scalar(const QString& sql) {
        ado::Recordset rs = session::Session().SqlServer.openRecordset(sql);
        return rs.eof() ? QVariant() : rs.value(0);
    }
    // The demonstration database built by the wizard, sa logged in: the main window.
    // The libraries keep their login for the life of the process, as the program keeps
    // its one session, so each test needs a process of its own (ctest runs them so).
    desk::frmMainContactos* startOnTheDemonstration() {
        static bool started = false;
        if (std::exchange(started, true)) {
            ADD_FAILURE() << "a second demonstration session in one process: run one test at a time "
                             "(ctest, or --gtest_filter)";
            return nullptr;
        }
        copyDemoScripts(QStringLiteral("sqlite"));
        QFile::copy(testenv::programDir() + QStringLiteral("/Menu.db"), programFolder + QStringLiteral("/Menu.db"));
        // The class table beside the programs, naming the build's libraries: every library
        // (the search list's too) creates its objects from it.
        {
            QFile from(testenv::programDir() + QStringLiteral("/classes.txt")), to(programFolder + QStringLiteral("/classes.txt"));
            EXPECT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly));
            for (const QByteArray& line : from.readAll().split('\n')) {
                QList<QByteArray> cols = line.split('\t');
                if (cols.size() < 3) continue;
                cols[2] = QDir(testenv::programDir()).absoluteFilePath(QString::fromUtf8(cols[2])).toUtf8();
                to.write(cols.join('\t') + '\n');
            }
        }
        auto* wizard = new frmInstallDemo;
        wizard->show();
        click(wizard, "Command1");
        EXPECT_EQ(wizard->currentStep(), 4) << messages().join(QLatin1Char('\n')).toStdString();
        click(wizard, "Command2");
        session::frmLogin* login = session::frmLogin::Existing();
        if (!login) {
            ADD_FAILURE() << "no login window";
            return nullptr;
        }
        login->FXServidor->setCurrentIndex(login->FXServidor->count() - 1);
        login->Text1->setText(QStringLiteral("sa"));
        login->Text2->setText(QStringLiteral("kolp"));
        login->Command9_Click();
        desk::frmMainContactos* main = desk::MainWindow();
        EXPECT_TRUE(main && main->isVisible());
        ui::script::clear();
        return main;
    }
    // The line editor on screen (the last shown when several are).
    static QWidget* lineEditor() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* found = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMainDetails") && w->isVisible()) found = w;
        return found;
    }
    // The window made the active one, as the window system does for the window just shown.
    // A command of the main window brings the window it opened to the front when its timer
    // ticks; that is waited for first, or it would take the activation back from `w`.
    static bool activate(QWidget* w) {
        if (!QTest::qWaitFor([] { return session::Session().WindowToActivate.isEmpty(); })) return false;
        w->activateWindow();
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    }
    // Typed into the field that has the focus, then Enter.
    static void typeAndEnter(const char* text) {
        QWidget* field = QApplication::focusWidget();
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, QString::fromUtf8(text));
        QTest::keyClick(field, Qt::Key_Return);
    }
    static QStringList boxes() {
        QStringList out;
        for (const ui::Shown& s : ui::script::shown()) out << s.title + QLatin1Char('|') + s.text;
        ui::script::clear();
        return out;
    }
};

TEST_F(JournalFlow, FromTheMainWindowOnTheDemonstrationData) {
    desk::frmMainContactos* main = startOnTheDemonstration();
    ASSERT_NE(main, nullptr);

    // "Novo Lançamento (F1)": a new header row, made by sa.
    const int counter = scalar("SELECT contador FROM tbZUR_Contadores WHERE nome = 'reg_no'").toInt();
    main->Run(0);
    ASSERT_EQ(entryWindows().size(), 1);
    QWidget* w = entryWindows().first();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Lançamento no Diário"));
    const int id = w->property("Lancamento_ID").toInt();
    ASSERT_NE(id, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT created_by FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toString(), "sa");
    EXPECT_EQ(control<QLineEdit>(w, "FXCreated_By")->text(), "sa");

    // The user picks the journal, types the document number and remarks, and saves.
    auto* journal = control<QComboBox>(w, "FXTipo_Diario_ID");
    journal->setCurrentIndex(journal->findText(QStringLiteral("Operações Diversas")));
    control<QLineEdit>(w, "FXLancamento_No")->setText(QStringLiteral("DI-900"));
    control<QLineEdit>(w, "FXObs")->setText(QStringLiteral("Acerto de caixa"));
    press(w, "Toolbar1", "gravar");
    EXPECT_EQ(scalar(QStringLiteral("SELECT obs FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toString(),
              "Acerto de caixa");
    EXPECT_EQ(scalar(QStringLiteral("SELECT tipo_diario_id FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toInt(), 2);

    // Two lines, as the line editor writes them, then the window's refill.
    ado::Recordset subs = session::Session().SqlServer.openRecordset(
        "SELECT sub_conta_id, conta_id FROM tbZUR_VuvUdedez ORDER BY sub_conta_id LIMIT 2");
    for (int side = 0; side < 2; ++side, subs.moveNext())
        session::Session().SqlServer.execute(
            QStringLiteral("INSERT INTO tbZUR_Vazideviriv_Details (lancamento_id, conta_id, sub_conta_id, descrit, debito, "
                           "credito) VALUES (%1, %2, %3, 'Acerto', %4, %5)")
                .arg(id)
                .arg(subs.value(1).toInt())
                .arg(subs.value(0).toInt())
                .arg(side ? 0 : 25.5)
                .arg(side ? 25.5 : 0));
    com::call(w, "DoFillVazideviriv", {0});
    auto* list = control<QTreeWidget>(w, "ListView1");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(com::getProperty(com::getProperty(w, "FXTotal_Debitos").value<QObject*>(), "Text").toString(),
              QStringLiteral("€ 25,50"));

    // Finalising numbers the lines from the demonstration counter.
    press(w, "Toolbar1", "finalizar");
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(list->topLevelItem(0)->text(0), QString::number(counter));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QString::number(counter + 1));
    EXPECT_EQ(list->property("BackColor").toLongLong(), 0x8000000F);
    auto* finalizar = w->findChild<QObject*>("Toolbar1")->findChild<QAction*>("finalizar");
    EXPECT_EQ(finalizar->text(), QStringLiteral("&Reabrir               "));
    EXPECT_EQ(scalar("SELECT contador FROM tbZUR_Contadores WHERE nome = 'reg_no'").toInt(), counter + 2);

    // Reopened, then F3: finalised again (the numbers stay) and on to the next entry.
    ui::script::answer(ui::Yes);
    press(w, "Toolbar1", "finalizar");
    EXPECT_EQ(scalar(QStringLiteral("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toInt(), 0);
    EXPECT_EQ(finalizar->text(), QStringLiteral("&Finalizar              "));
    boxes();
    QKeyEvent f3(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(control<QLineEdit>(w, "FXObs"), &f3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT finalizado FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(id)).toInt(), 1);
    EXPECT_EQ(scalar("SELECT contador FROM tbZUR_Contadores WHERE nome = 'reg_no'").toInt(), counter + 2);
    ASSERT_EQ(entryWindows().size(), 1);
    QWidget* next = entryWindows().first();
    EXPECT_NE(next->property("Lancamento_ID").toInt(), id);
    EXPECT_EQ(control<QComboBox>(next, "FXTipo_Diario_ID")->currentText(), QStringLiteral("Operações Diversas"));

    // The same internal document number in the same year only warns.
    control<QLineEdit>(next, "FXLancamento_No")->setText(QStringLiteral("di-900"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(control<QLineEdit>(next, "FXLancamento_No"), &out);
    EXPECT_EQ(boxes(), QStringList{"Lançamento no Diário|O número de documento interno que introduziu já existe na base "
                                   "de dados."});

    // "Pesquisar Documentos": a posted entry after the closing in force opens locked; the
    // access code unlocks it and its serial number is asked for through the label.
    const int posted = scalar("SELECT min(lancamento_id) FROM tbZUR_Vazideviriv WHERE sistema = 1 AND finalizado = 1 "
                              "AND data > (SELECT max(data) FROM tbFechos WHERE anulado = 0 OR anulado IS NULL)")
                           .toInt();
    ASSERT_NE(posted, 0);
    ASSERT_FALSE(sm::IsClosedDate(
        scalar(QStringLiteral("SELECT data FROM tbZUR_Vazideviriv WHERE lancamento_id = %1").arg(posted)),
        session::Session().SqlServer));
    session::Session().SqlServer.execute(
        QStringLiteral("UPDATE tbZUR_Vazideviriv_Details SET related_id = null WHERE lancamento_id = %1").arg(posted));
    main->Run(13);
    QWidget* documents = listWindow(QStringLiteral("Pesquisa de Documentos"));
    ASSERT_NE(documents, nullptr);
    auto* found = control<QTreeWidget>(documents, "ListView1");
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < found->topLevelItemCount() && !row; ++i)
        if (found->topLevelItem(i)->data(0, Qt::UserRole).toString() == QStringLiteral("#%1").arg(posted))
            row = found->topLevelItem(i);
    ASSERT_NE(row, nullptr);
    emit found->itemDoubleClicked(row, 0);
    QWidget* p = entryWindow(posted);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(control<QComboBox>(p, "FXTipo_Diario_ID")->isEnabled());
    ui::script::answer(QStringLiteral("mirtolavequinor"));
    doubleClick(control<QLabel>(p, "Image1"));
    EXPECT_TRUE(control<QComboBox>(p, "FXTipo_Diario_ID")->isEnabled());
    boxes();
    ui::script::answer(ui::Yes);
    ui::script::answer(QStringLiteral("4107105"));
    clickLabel(control<QLabel>(p, "FXRelated_ID_Label"));
    EXPECT_EQ(boxes(), (QStringList{"ZUR - Revuzavovev|Deseja introduzir um Nº Serie para este registo?",
                                    "ID de Registo|introduza o nº de sério relacionado:"}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT min(related_id) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1")
                         .arg(posted))
                  .toInt(),
              4107105);
    EXPECT_EQ(control<QLineEdit>(p, "FXRelated_ID")->text(), "4107105");

    // "Pesquisar Revuzavovev": a line opens its entry with the line selected.
    main->Run(9);
    QWidget* lines = listWindow(QStringLiteral("Pesquisa de Revuzavovev"));
    ASSERT_NE(lines, nullptr);
    auto* lineList = control<QTreeWidget>(lines, "ListView1");
    ASSERT_GT(lineList->topLevelItemCount(), 0);
    QTreeWidgetItem* line = lineList->topLevelItem(0);
    const int diario = line->data(0, Qt::UserRole).toString().mid(1).toInt();
    const int entry = scalar(QStringLiteral("SELECT lancamento_id FROM tbZUR_Vazideviriv_Details WHERE diario_id = %1")
                                 .arg(diario))
                          .toInt();
    emit lineList->itemDoubleClicked(line, 0);
    QWidget* byLine = entryWindow(entry);
    ASSERT_NE(byLine, nullptr);
    auto* shown = control<QTreeWidget>(byLine, "ListView1");
    ASSERT_EQ(shown->selectedItems().size(), 1);
    EXPECT_EQ(shown->selectedItems()[0]->data(0, Qt::UserRole).toString(), QStringLiteral("#%1").arg(diario));
}

// The lines of a new entry written through the line editor, as a user goes: F2, the
// account and the sub-account by their codes, a description code, the debit with Enter;
// the next line offered with the balance, its account from the picker and its
// sub-account from the search list restricted to that account, VAT at the normal rate;
// OK balances the entry, "Finalizar" numbers both lines, and a line of the finalised
// entry opens read-only.
TEST_F(JournalFlow, LinesThroughTheLineEditor) {
    desk::frmMainContactos* main = startOnTheDemonstration();
    ASSERT_NE(main, nullptr);
    main->Run(0);
    ASSERT_EQ(entryWindows().size(), 1);
    QWidget* w = entryWindows().first();
    const int id = w->property("Lancamento_ID").toInt();
    auto* journal = control<QComboBox>(w, "FXTipo_Diario_ID");
    journal->setCurrentIndex(journal->findText(QStringLiteral("Bancos")));
    auto* list = control<QTreeWidget>(w, "ListView1");
    ASSERT_TRUE(activate(w));
    QTest::keyClick(list, Qt::Key_F2);

    QWidget* e = lineEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Lançamento do Diário"));
    EXPECT_EQ(control<QLineEdit>(e, "FXDebito")->text(), QStringLiteral("€ 0,00"));
    EXPECT_EQ(control<QLineEdit>(e, "FXCredito")->text(), QStringLiteral("€ 0,00"));
    ASSERT_TRUE(activate(e));
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>(e, "FXConta_Codigo"));
    typeAndEnter("12");
    EXPECT_EQ(control<QLineEdit>(e, "FXConta")->text(), QStringLiteral("Depósitos à ordem"));
    auto* sub = control<QLineEdit>(e, "FXSubconta_codigo");
    EXPECT_EQ(QApplication::focusWidget(), sub);
    EXPECT_EQ(sub->text(), "12");
    EXPECT_EQ(sub->cursorPosition(), 2);
    typeAndEnter("0001");
    EXPECT_EQ(control<QLineEdit>(e, "FXSubconta")->text(), QStringLiteral("Banco Comercial - c/ 0045 1234 5678"));
    typeAndEnter("DEP");
    EXPECT_EQ(control<QLineEdit>(e, "FXDescrit")->text(), QStringLiteral("Depósito bancário"));
    typeAndEnter("");  // on to the reference
    typeAndEnter("");  // on to the debit
    EXPECT_EQ(QApplication::focusWidget(), control<QLineEdit>(e, "FXDebito"));
    typeAndEnter("250");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(com::getProperty(com::getProperty(w, "FXTotal_Debitos").value<QObject*>(), "Text").toString(),
              QStringLiteral("€ 250,00"));

    // The next line offers the balance as credit; keypad plus opens the account picker.
    QWidget* next = lineEditor();
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next, e);
    EXPECT_EQ(control<QLineEdit>(next, "FXCredito")->text(), QStringLiteral("€ 250,00"));
    ASSERT_TRUE(activate(next));
    QTest::keyClick(control<QLineEdit>(next, "FXConta_Codigo"), Qt::Key_Plus, Qt::KeypadModifier);
    QWidget* picker = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == QLatin1String("frmFindConta") && t->isVisible()) picker = t;
    ASSERT_NE(picker, nullptr);
    auto* tree = control<QTreeWidget>(picker, "TreeView1");
    const auto found = tree->findItems(QStringLiteral("13 - "), Qt::MatchStartsWith | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0]->text(0).endsWith(QStringLiteral(" (1 SUBCONTA)"))) << found[0]->text(0).toStdString();
    QMetaObject::invokeMethod(tree, "NodeClick", Q_ARG(QTreeWidgetItem*, found[0]));
    control<QPushButton>(picker, "Command2")->click();
    EXPECT_EQ(control<QLineEdit>(next, "FXConta_Codigo")->text(), "13");

    // The search list offers that account's sub-accounts only; Enter takes the one shown.
    int offered = -1;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        auto* rows = d->findChild<QTreeWidget*>();
        ASSERT_NE(rows, nullptr);
        offered = rows->topLevelItemCount();
        QTest::keyClick(rows, Qt::Key_Return);
    });
    QTest::keyClick(control<QLineEdit>(next, "FXSubconta_codigo"), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(control<QLineEdit>(next, "FXSubconta_codigo")->text(), "130001");

    // VAT at the normal rate; OK balances the entry, so no further line is offered.
    control<QCheckBox>(next, "FXIVA")->click();
    auto* rate = control<QComboBox>(next, "FXIVA_Tx_ID");
    EXPECT_TRUE(rate->isEnabled());
    rate->setCurrentIndex(rate->findText(QStringLiteral("Taxa normal (23%)")));
    control<QPushButton>(next, "Command1")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(lineEditor(), nullptr);
    EXPECT_TRUE(boxes().isEmpty());
    ASSERT_EQ(list->topLevelItemCount(), 2);
    int vatColumn = -1;
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->headerItem()->text(c) == QStringLiteral("IVA Tx")) vatColumn = c;
    ASSERT_NE(vatColumn, -1);
    EXPECT_EQ(list->topLevelItem(1)->text(vatColumn), QStringLiteral("23,00 %"));
    EXPECT_EQ(com::getProperty(com::getProperty(w, "FXTotal_Creditos").value<QObject*>(), "Text").toString(),
              QStringLiteral("€ 250,00"));

    // "Finalizar" numbers both lines; a line of the finalised entry opens read-only.
    press(w, "Toolbar1", "finalizar");
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM tbZUR_Vazideviriv_Details WHERE lancamento_id = %1 AND "
                                    "reg_no IS NOT NULL")
                         .arg(id))
                  .toInt(),
              2);
    list->setCurrentItem(list->topLevelItem(0));
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    QWidget* shown = lineEditor();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(control<QPushButton>(shown, "Command1")->isHidden());
    EXPECT_EQ(control<QPushButton>(shown, "Command2")->text(), QStringLiteral("&Fechar"));
    EXPECT_EQ(control<QLineEdit>(shown, "FXSubconta_codigo")->text(), "120001");
    control<QPushButton>(shown, "Command2")->click();
}

// Entry windows closed with "Fechar Janela" (a new one, and one opened from a search
// list), then the program closed with "Sim": no window is left loaded, so the program ends and a later start is no second instance.
TEST_F(JournalFlow, ClosingTheProgramAfterAnEntryLeavesNoWindowLoaded) {
    desk::frmMainContactos* main = startOnTheDemonstration();
    ASSERT_NE(main, nullptr);
    main->Run(0);
    ASSERT_EQ(entryWindows().size(), 1);
    ui::script::answer(ui::Yes);  // leave the entry without finalising
    press(entryWindows().first(), "Toolbar1", "fechar");
    EXPECT_TRUE(entryWindows().isEmpty());
    // The same for an entry opened from "Pesquisar Documentos", the list closed after it.
    main->Run(13);
    QWidget* documents = listWindow(QStringLiteral("Pesquisa de Documentos"));
    ASSERT_NE(documents, nullptr);
    auto* found = control<QTreeWidget>(documents, "ListView1");
    ASSERT_GT(found->topLevelItemCount(), 0);
    emit found->itemDoubleClicked(found->topLevelItem(0), 0);
    ASSERT_EQ(entryWindows().size(), 1);
    ui::script::answer(ui::Yes);
    press(entryWindows().first(), "Toolbar1", "fechar");
    EXPECT_TRUE(entryWindows().isEmpty());
    documents->close();
    ui::script::answer(ui::Yes);  // "Deseja mesmo fechar a aplicação?"
    main->close();
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList loaded;
    for (QWidget* w : session::LoadedWindows()) loaded << w->objectName() + QLatin1Char(':') + w->windowTitle();
    EXPECT_TRUE(loaded.isEmpty()) << loaded.join(QStringLiteral(", ")).toStdString();
    // The program ended itself, and no other process.
    EXPECT_EQ(selfEnded, 1);
    EXPECT_TRUE(processes.ended.isEmpty());
}

}  // namespace
