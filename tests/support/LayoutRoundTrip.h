#pragma once
// The check every resizable window passes: shrunk to its least size and grown back, each
// of its controls is where and as large as it was, and nothing was reported.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>
#include <QWidget>

#include "platform/ui/Twips.h"
#include "tests/Shared_Modules/data/ReportLog.h"

namespace testenv {

inline void expectLayoutRoundTrip(QWidget* window) {
    window->show();
    QCoreApplication::processEvents();
    reportlog::clear();
    QMap<QWidget*, QRect> before;
    // The window's own controls (Qt's inner parts of a list or a text box lay themselves out).
    for (QWidget* w : window->findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            before.insert(w, ui::TwipsGeometry(w));
    const QSize size = ui::TwipsSize(window);

    ui::SetTwipsSize(window, QSize(1500, 750));
    QCoreApplication::processEvents();
    ui::SetTwipsSize(window, size);
    QCoreApplication::processEvents();

    ASSERT_EQ(ui::TwipsSize(window), size);
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(ui::TwipsGeometry(it.key()), it.value())
            << window->objectName().toStdString() << "." << it.key()->objectName().toStdString();
    EXPECT_TRUE(reportlog::reports().isEmpty()) << reportlog::reports().join("\n").toStdString();
}

}  // namespace testenv
