#pragma once
// Stand-in for the suite's progress display "ProgressBar.General": Iniciar shows a small
// window above all others with a title, a message and a bar from 0 to the maximum;
// setvalor(n) moves the bar n steps on, never past its maximum; terminar closes it. The
// window goes with the object.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace suite {

class ProgressBarWindow : public QWidget {
    Q_OBJECT
public:
    ProgressBarWindow(const QString& title, const QString& message, int maximum);
    QProgressBar* bar() const { return bar_; }

private:
    QProgressBar* bar_;
};

class ProgressBarGeneral : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ProgressBarGeneral() override;

    // The maximum is passed by reference, as callers hand it over; it is not changed.
    Q_INVOKABLE void Iniciar(int& Maximo, const QString& Mensagem, const QString& Titulo);
    Q_INVOKABLE void setvalor(int Valor);
    Q_INVOKABLE void terminar();

    // The window while it is shown (for tests); null before Iniciar and after terminar.
    ProgressBarWindow* window() const { return window_; }

private:
    QPointer<ProgressBarWindow> window_;
};

}  // namespace suite
