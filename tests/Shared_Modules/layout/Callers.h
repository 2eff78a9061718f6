#pragma once
// Caller objects as modules receive them: each answers `hwnd` its own way.
#include <QObject>
#include <QVariant>
#include <QWidget>

#include "platform/ui/WindowHandles.h"

// Answers the handle of its window as a property.
class WindowCaller : public QObject {
    Q_OBJECT
    Q_PROPERTY(qlonglong hwnd READ hwnd)
public:
    explicit WindowCaller(QWidget* window) : window_(window) {}
    qlonglong hwnd() const { return ui::handle(window_); }

private:
    QWidget* window_;
};

// Answers `hwnd` as a member call with any value.
class ValueCaller : public QObject {
    Q_OBJECT
public:
    explicit ValueCaller(QVariant value) : value_(std::move(value)) {}
    Q_INVOKABLE QVariant hwnd() const { return value_; }

private:
    QVariant value_;
};

// Has no `hwnd` at all.
class PlainCaller : public QObject {
    Q_OBJECT
};
