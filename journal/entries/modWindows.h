#pragma once
// Pieces the library's windows share: the system colours of bands, titles and text
// boxes, and the small pictures the windows draw.
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace journal {

// System colours as the controls' "BackColor" property holds them.
constexpr qlonglong WindowColour = 0x80000005;
constexpr qlonglong ButtonFace = 0x8000000F;

QColor SystemColour(qlonglong colour);
// The background of a text box or list, kept as the system colour's number too (an
// unchanged colour repaints nothing).
void SetBackColor(QWidget* w, qlonglong colour);
// A title band across the top of a window, in the window-background colour.
void SetBandColour(QWidget* band);
// A window's title in the band, bold in the application-workspace colour.
void SetTitleColour(QWidget* title);
void SetBold(QWidget* w);

// The title band's picture: an open ledger.
QPixmap LedgerPicture();
// A list row's small picture: a sheet.
QIcon SheetPicture();
// The finders' button: a magnifying glass.
QIcon FinderPicture();

}  // namespace journal
