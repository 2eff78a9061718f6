// Text fields keep no control characters: the rule on its own, then on the fields as the
// program has them (the test program installs the rule as the program does).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include "platform/ui/TextFields.h"

namespace {

QString c0(const char* latin, std::initializer_list<char16_t> extra = {}) {
    QString s = QString::fromLatin1(latin);
    for (char16_t c : extra) s += QChar(c);
    return s;
}

TEST(TextFields, WhatAFieldKeeps) {
    struct Case {
        QString text;
        QString oneLine;
        QString severalLines;
    } cases[] = {
        {"Renda de março", "Renda de março", "Renda de março"},
        {QString("Renda") + QChar(0) + "Março", "RendaMarço", "RendaMarço"},
        {"a\tb", "a b", "a b"},
        {"linha 1\r\nlinha 2\n", "linha 1linha 2", "linha 1\r\nlinha 2\n"},
        {c0("x", {0x01, 0x07, 0x08, 0x0B, 0x0C, 0x1B, 0x1F}) + "y", "xy", "xy"},
        // Not C0: kept.
        {QString("DEL") + QChar(0x7F) + QChar(0x85) + QChar(0x2028) + "é€", QString("DEL") + QChar(0x7F) + QChar(0x85) + QChar(0x2028) + "é€",
         QString("DEL") + QChar(0x7F) + QChar(0x85) + QChar(0x2028) + "é€"},
        {"", "", ""},
        {QString(QChar(0)), "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::FieldText(c.text, false), c.oneLine) << c.text.toStdString();
        EXPECT_EQ(ui::FieldText(c.text, true), c.severalLines) << c.text.toStdString();
    }
}

struct Window {
    QWidget w;
    QLineEdit* line = new QLineEdit(&w);
    QComboBox* combo = new QComboBox(&w);
    QPlainTextEdit* lines = new QPlainTextEdit(&w);
    QLineEdit* masked = new QLineEdit(&w);
    QSpinBox* spin = new QSpinBox(&w);
    Window() {
        combo->setEditable(true);
        masked->setInputMask(QStringLiteral("99:99;_"));
        auto* l = new QVBoxLayout(&w);
        for (QWidget* c : std::initializer_list<QWidget*>{line, combo, lines, masked, spin}) l->addWidget(c);
    }
};

// A value put by the program before the window shows, then values set, typed and pasted.
TEST(TextFields, OneLineFieldsDropControlsAsTheirValueIsSet) {
    Window win;
    // A change handler the window connects as it builds the field hears the value kept last.
    QSignalSpy changed(win.line, &QLineEdit::textChanged);
    win.line->setText(QString("antes") + QChar(0) + "\tdepois");
    win.w.show();
    EXPECT_EQ(win.line->text(), "antes depois");

    win.line->setText(QString("Descrição") + QChar(0));
    EXPECT_EQ(win.line->text(), "Descrição");
    EXPECT_EQ(changed.last().value(0).toString(), "Descrição");

    // Pasted in the middle: the caret stays after what was pasted.
    win.line->setText("ab");
    win.line->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QString("X") + QChar(0) + "\nY");
    win.line->paste();
    EXPECT_EQ(win.line->text(), "aXYb");
    EXPECT_EQ(win.line->cursorPosition(), 3);
    // Typed: a control character is never typed in; a printable one is.
    win.line->setFocus();
    QTest::keyClick(win.line, Qt::Key_Z);
    EXPECT_EQ(win.line->text(), "aXYzb");

    win.combo->setEditText(QString("Com") + QChar(0x1B) + "bo");
    EXPECT_EQ(win.combo->currentText(), "Combo");

    // Fields with a mask or inside a spin box take only what they allow: left alone.
    win.masked->setText("12:30");
    EXPECT_EQ(win.masked->text(), "12:30");
    win.spin->setValue(7);
    EXPECT_EQ(win.spin->value(), 7);
}

TEST(TextFields, FieldsOfSeveralLinesKeepTheirLineBreaks) {
    Window win;
    win.w.show();
    win.lines->setPlainText(QString("linha 1\nlinha") + QChar(0) + "\t2");
    EXPECT_EQ(win.lines->toPlainText(), "linha 1\nlinha 2");
    win.lines->moveCursor(QTextCursor::End);
    win.lines->insertPlainText(QString("\n3") + QChar(0x07));
    EXPECT_EQ(win.lines->toPlainText(), "linha 1\nlinha 2\n3");
    // One step undoes what was typed, the dropped characters with it.
    win.lines->undo();
    EXPECT_EQ(win.lines->toPlainText(), "linha 1\nlinha 2");
}

}  // namespace
