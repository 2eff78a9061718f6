/*
 * A QObject whose properties and Q_INVOKABLE members exercise the object layer: conversion of
 * arguments to each parameter's type, defaults for omitted arguments, the missing marker,
 * write-back of reference parameters, object arguments and an error thrown from inside a member.
 * Caption and Size are plain stored values, and Count is read-only.
 */
#pragma once
// A class served in process, for the object-layer tests.
#include <QObject>
#include <QVariant>

#include "platform/com/Com.h"
#include "platform/error/Error.h"

class Calc : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(int Count READ Count)
public:
    QString Caption() const { return caption_; }
    void setCaption(const QString& c) { caption_ = c; }
    int Size() const { return size_; }
    void setSize(int s) { size_ = s; }
    // Has no setter, so writing Count is refused, and it always reads 7.
    int Count() const { return 7; }

    Q_INVOKABLE int Add(int a, int b) { return a + b; }
    Q_INVOKABLE qlonglong Twice(qlonglong v) { return 2 * v; }
    Q_INVOKABLE double Half(double v) { return v / 2; }
    Q_INVOKABLE bool Not(bool v) { return !v; }
    Q_INVOKABLE QString Greet(QString name = QStringLiteral("mundo"), QString mark = QStringLiteral("!")) {
        return QStringLiteral("Olá ") + name + mark;
    }
    // The default is an invalid QVariant, and com::isMissing tells the marker apart from it, so
    // the member can answer three ways: missing, null or value.
    Q_INVOKABLE QString Probe(QVariant v = QVariant()) {
        if (com::isMissing(v)) return QStringLiteral("missing");
        return v.isValid() ? QStringLiteral("value") : QStringLiteral("null");
    }
    Q_INVOKABLE QString Middle(QString a, QString b, QString c) { return a + "|" + b + "|" + c; }
    // Both parameters are non-const references, and the tests expect the caller's argument list to
    // hold the swapped values afterwards, with the number turned to text.
    Q_INVOKABLE void Swap(QString& text, QVariant& value) {
        const QString old = text;
        text = value.toString();
        value = old;
    }
    Q_INVOKABLE QString NameOf(QObject* o) { return o ? o->objectName() : QStringLiteral("nada"); }
    // Number 1234 and its text are what the tests expect to reach the caller unchanged.
    Q_INVOKABLE void Fail() { throw err::Error(1234, QStringLiteral("Falhou")); }
    Q_INVOKABLE QVariant Echo(const QVariant& v) { return v; }

private:
    QString caption_;
    int size_ = 0;
};
