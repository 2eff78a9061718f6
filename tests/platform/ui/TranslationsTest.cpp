#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include "platform/ui/Translations.h"

namespace {

TEST(QtTranslations, QtsOwnTextsArePortugueseTheEuropeanOnesWinningAndOursStayAsTheyAre) {
    const auto tr = [](const char* context, const char* text) { return QCoreApplication::translate(context, text); };
    const QStringList installed = ui::InstallQtTranslations();
    ASSERT_EQ(installed, (QStringList{"qtbase_pt_BR", "qt_pt_PT"}));
    // Where both translate, the European text wins.
    EXPECT_EQ(tr("QFileDialog", "File &name:"), "&Nome do Ficheiro:");
    EXPECT_EQ(tr("QFileSystemModel", "Date Modified"), "Data de Modificação");
    EXPECT_EQ(tr("QLineEdit", "&Copy"), "&Copiar");
    // Where only the Brazilian one does, it is there.
    EXPECT_EQ(tr("QFileDialog", "&Choose"), "Es&colher");
    // The file dialog's type column, which neither file translates.
    EXPECT_EQ(tr("QAbstractFileIconProvider", "Folder"), "Pasta");
    EXPECT_EQ(tr("QAbstractFileIconProvider", "Drive"), "Unidade");
    // Texts that are no Qt text pass unchanged.
    EXPECT_EQ(tr("frmMainContactos", "Gestão de Assuntos Pendentes"), "Gestão de Assuntos Pendentes");

    // Files that are not there: nothing installed, nothing fails.
    EXPECT_TRUE(ui::InstallQtTranslations(QStringLiteral("/nonexistent")).isEmpty());
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>())
        QCoreApplication::removeTranslator(t);
}

}  // namespace
