// The card as it is drawn, at the sizes a user gives it: the list's columns inside the
// list, a line's box, picture and bold date whole in "Data", the headings and captions
// whole, every action on its toolbar, and the date pickers' calendars in Portuguese.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QStyleOptionViewItem>
#include <QToolBar>
#include <QTreeWidget>

#include "platform/ui/Twips.h"
#include "subaccounts/frmFindConta.h"
#include "subaccounts/frmMain.h"

namespace {

using subaccounts::frmMain;

TEST(CardLayout, ColumnsAndButtonsFitAndTheCalendarsArePortuguese) {
    frmMain card;
    card.show();
    // A line of an opening entry as the extract shows it: ticked, its picture, bold.
    auto* line = new QTreeWidgetItem(card.ListView1, {"31-12-2025", "ABE/2025", "Abertura", "Ref. 1", "Abertura",
                                                      "1.234.567,89", " ", "1.234.567,89"});
    line->setCheckState(frmMain::ColData, Qt::Checked);
    QPixmap picture(16, 16);
    picture.fill(Qt::darkGreen);
    line->setIcon(frmMain::ColData, QIcon(picture));
    QFont bold = card.ListView1->font();
    bold.setBold(true);
    for (int c = frmMain::ColData; c <= frmMain::ColSaldo; ++c) line->setFont(c, bold);

    QTreeWidget* list = card.ListView1;
    QHeaderView* header = list->header();
    QStyleOptionViewItem option;
    option.initFrom(list);
    // The widths the card takes as it loads on screens 1024, 1280 and 1920 pixels wide
    // (the screen less 2000 twips); a narrower card scrolls its list sideways.
    for (int width : {13360, 17200, 26800}) {
        SCOPED_TRACE(width);
        ui::SetTwipsSize(&card, QSize(width, 8400));
        QApplication::processEvents();
        int right = 0;
        for (int c = frmMain::ColData; c <= frmMain::ColSaldo; ++c)
            right = std::max(right, header->sectionViewportPosition(c) + header->sectionSize(c));
        EXPECT_LE(right, list->viewport()->width());
        for (int c : {int(frmMain::ColData), int(frmMain::ColSaldo)}) {
            const int needed = list->itemDelegate()->sizeHint(option, list->model()->index(0, c)).width();
            EXPECT_GE(header->sectionSize(c), needed) << "column " << c;
        }
        // Every heading whole but the two columns that give up their width.
        for (int c = frmMain::ColData; c <= frmMain::ColSaldo; ++c)
            if (c != frmMain::ColDescrit && c != frmMain::ColRef)
                EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << "heading " << c;
    }

    // Every caption whole in its place (a note that wraps takes more lines instead).
    for (QLabel* l : card.findChildren<QLabel*>())
        if (!l->wordWrap())
            EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->width())
                << l->objectName().toStdString();

    for (QAction* a : card.Toolbar1->actions()) {
        if (!a->isVisible()) continue;
        QWidget* button = card.Toolbar1->widgetForAction(a);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << a->text().toStdString();
    }
    EXPECT_LT(card.Toolbar1->geometry().bottom(), card.FXData_Fim->geometry().top());

    subaccounts::frmFindConta picker;
    EXPECT_LE(QFontMetrics(picker.Label1->font()).horizontalAdvance(picker.Label1->text()), picker.Label1->width());

    for (QDateTimeEdit* picker : {card.FXData_Incio, card.FXData_Fim}) {
        const QLocale shown = picker->calendarWidget()->locale();
        EXPECT_EQ(shown.dayName(1, QLocale::ShortFormat).toStdString(), "segunda") << picker->objectName().toStdString();
        EXPECT_EQ(shown.monthName(7).toStdString(), "julho");
    }
}

}  // namespace
