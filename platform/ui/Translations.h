#pragma once
// Qt's own texts (file dialogs, standard context menus and buttons) in Portuguese:
// Qt's Brazilian translation first, then its European one over it, whose texts win
// where they exist ("Nome do Ficheiro"). The system's own texts are Portuguese already
// and pass through unchanged. The few texts of the file dialog's type column that Qt's
// files lack ("Folder") are given here.
#include <QString>
#include <QStringList>

namespace ui {

// Loads and installs the translations from Qt's translations folder (or `folder`);
// returns the files installed, in the order they were installed.
QStringList InstallQtTranslations(const QString& folder = QString());

}  // namespace ui
