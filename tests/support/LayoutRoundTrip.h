#pragma once
// The check every resizable window passes: shrunk to its least size and grown back, each
// of its controls is where and as large as it was, each list's columns as wide as they
// were, and nothing was reported.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QList>
#include <QMap>
#include <QTreeView>
#include <QWidget>

#include "platform/ui/Twips.h"
#include "tests/Shared_Modules/data/ReportLog.h"

namespace testenv {

// The widths of a list's columns, in pixels.
inline QList<int> columnWidths(const QTreeView* list) {
    QList<int> out;
    for (int c = 0; c < list->header()->count(); ++c) out << list->header()->sectionSize(c);
    return out;
}

inline void expectLayoutRoundTrip(QWidget* window) {
    window->show();
    QCoreApplication::processEvents();
    reportlog::clear();
    QMap<QWidget*, QRect> before;
    // The window's own controls (Qt's inner parts of a list or a text box lay themselves out).
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            before.insert(w, ui::TwipsGeometry(w));
    QMap<QTreeView*, QList<int>> columns;
    for (QTreeView* list : window->findChildren<QTreeView*>())
        if (!list->objectName().isEmpty()) columns.insert(list, columnWidths(list));
    const QSize size = ui::TwipsSize(window);

    ui::SetTwipsSize(window, QSize(1500, 750));
    QCoreApplication::processEvents();
    ui::SetTwipsSize(window, size);
    QCoreApplication::processEvents();

    ASSERT_EQ(ui::TwipsSize(window), size);
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(ui::TwipsGeometry(it.key()), it.value())
            << window->objectName().toStdString() << "." << it.key()->objectName().toStdString();
    for (auto it = columns.begin(); it != columns.end(); ++it)
        EXPECT_EQ(columnWidths(it.key()), it.value())
            << window->objectName().toStdString() << "." << it.key()->objectName().toStdString() << " columns";
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

}  // namespace testenv
