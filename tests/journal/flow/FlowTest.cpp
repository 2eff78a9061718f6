// Journal entries from the main window on the demonstration database, as a user goes:
// a new entry, saved, its lines written (the line editor is another module's), finalised
// with numbers from the demonstration counter, reopened, F3 to the next entry, the
// document-number warning, and entries opened from the two search lists, a posted one
// unlocked with the access code and given its serial number.
#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>

#include "main/desk/frmMainContactos.h"
#include "main/session/frmInstallDemo.h"
#include "main/session/frmLogin.h"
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
    static QStringList boxes() {
        QStringList out;
        for (const ui::Shown& s : ui::script::shown()) out << s.title + QLatin1Char('|') + s.text;
        ui::script::clear();
        return out;
    }
};

TEST_F(JournalFlow, FromTheMainWindowOnTheDemonstrationData) {
    copyDemoScripts(QStringLiteral("sqlite"));
    QFile::copy(testenv::programDir() + QStringLiteral("/Menu.db"), programFolder + QStringLiteral("/Menu.db"));
    // The class table beside the programs, naming the build's libraries: every library
    // (the search list's too) creates its objects from it.
    {
        QFile from(testenv::programDir() + QStringLiteral("/classes.txt")), to(programFolder + QStringLiteral("/classes.txt"));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly));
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
    ASSERT_EQ(wizard->currentStep(), 4) << messages().join(QLatin1Char('\n')).toStdString();
    click(wizard, "Command2");
    session::frmLogin* login = session::frmLogin::Existing();
    ASSERT_NE(login, nullptr);
    login->FXServidor->setCurrentIndex(login->FXServidor->count() - 1);
    login->Text1->setText(QStringLiteral("sa"));
    login->Text2->setText(QStringLiteral("kolp"));
    login->Command9_Click();
    desk::frmMainContactos* main = desk::MainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(main->isVisible());
    ui::script::clear();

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

    // "Pesquisar Documentos": a posted entry opens locked; the access code unlocks it and
    // its serial number is asked for through the label.
    const int posted = scalar("SELECT min(lancamento_id) FROM tbZUR_Vazideviriv WHERE sistema = 1 AND finalizado = 1").toInt();
    ASSERT_NE(posted, 0);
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

}  // namespace
