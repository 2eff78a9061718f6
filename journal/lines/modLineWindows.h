#pragma once
// Pieces the line editor's windows share: placing a control by twips, the system colours
// of text boxes, and the windows' small pictures.
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include "platform/ui/Twips.h"

namespace journal {

// Names a new control and places it in its parent, in twips.
template <class W>
W* Place(W* w, const char* name, const QRect& twips) {
    w->setObjectName(QLatin1String(name));
    ui::SetTwipsGeometry(w, twips);
    return w;
}

// The background of a text box or list (WindowColour or ButtonFace), kept as the
// system colour's number in the "BackColor" property too.
void SetBackColor(QWidget* w, qlonglong colour);
// The title band across the top of a window, in the window-background colour.
void SetBandColour(QWidget* band);
void SetBold(QWidget* w);

// The finders' button: a magnifying glass.
QIcon FinderPicture();
// A list row's small picture: a sheet.
QIcon SmallSheetPicture();
// The title band's picture: an open ledger.
QPixmap LedgerPicture();

}  // namespace journal
