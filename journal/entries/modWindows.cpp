/*
 * Gives controls colours from the application palette, keyed by the system-colour numbers held in
 * their "BackColor" property, and paints the windows' small pictures; SetBackColor and
 * SetBandColour resolve colours through SystemColour.
 */
#include "journal/entries/modWindows.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace journal {

QColor SystemColour(qlonglong colour) {
    const QPalette p = QApplication::palette();
    // Only ButtonFace picks the button colour; WindowColour and any other number give the base
    // colour.
    return colour == ButtonFace ? p.color(QPalette::Button) : p.color(QPalette::Base);
}

void SetBackColor(QWidget* w, qlonglong colour) {
    const QVariant now = w->property("BackColor");
    // A control already holding this number keeps its palette untouched.
    if (now.isValid() && now.toLongLong() == colour) return;
    w->setProperty("BackColor", colour);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, SystemColour(colour));
    w->setPalette(p);
    // A list draws its rows on its viewport, which keeps a palette of its own.
    if (auto* list = qobject_cast<QAbstractScrollArea*>(w)) list->viewport()->setPalette(p);
}

void SetBandColour(QWidget* band) {
    // Without auto-fill a plain frame does not paint its Window colour.
    band->setAutoFillBackground(true);
    QPalette p = band->palette();
    p.setColor(QPalette::Window, SystemColour(WindowColour));
    band->setPalette(p);
    band->setProperty("BackColor", WindowColour);
}

void SetTitleColour(QWidget* title) {
    SetBold(title);
    QPalette p = title->palette();
    // Read from the application palette, so a palette set on the title's parent does not change
    // it.
    p.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::Dark));
    title->setPalette(p);
}

void SetBold(QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

QPixmap LedgerPicture() {
    QPixmap pm(34, 38);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 60, 110), 1.5));
    p.setBrush(QColor(245, 245, 235));
    p.drawRect(QRectF(3, 4, 28, 30));
    p.setBrush(QColor(70, 100, 160));
    // The spine, drawn after the page, covers the page's left 6 pixels.
    p.drawRect(QRectF(3, 4, 6, 30));
    p.setPen(QPen(QColor(120, 120, 120), 1));
    // y takes 11, 16, 21 and 26: four rules, as 31 passes 29.
    for (int y = 11; y <= 29; y += 5) p.drawLine(QPointF(12, y), QPointF(28, y));
    return pm;
}

QIcon SheetPicture() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 10, 13);
    p.setPen(QColor(60, 90, 150));
    // Three lines, at y 4, 7 and 10.
    for (int y = 4; y <= 11; y += 3) p.drawLine(5, y, 11, y);
    return QIcon(pm);
}

QIcon FinderPicture() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    // The handle is drawn first, so the filled lens hides its inner end.
    p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    p.setPen(QPen(QColor(40, 70, 130), 1.5));
    p.setBrush(QColor(215, 230, 250));
    p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return QIcon(pm);
}

}  // namespace journal
