#pragma once
// Stand-in for the suite's notification pop-up "BrevoNotify.General": Notificar shows a
// small frameless window with a title and a text in the screen's lower right corner; a
// click on it calls RetornoBrevoNotify(Retorno, ProcedureCode) on the call-back object
// (failures ignored) and closes it. The window goes with the object.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace suite {

class BrevoNotifyWindow : public QWidget {
    Q_OBJECT
public:
    BrevoNotifyWindow(const QString& title, const QString& text);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(class QMouseEvent* e) override;
};

class BrevoNotify : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BrevoNotify() override;

    Q_INVOKABLE void Notificar(int Retorno, const QString& Titulo, const QString& Texto,
                               QObject* Caller, const QString& ProcedureCode, bool Flag = true);

    // The window of the last notice (for tests); null once closed.
    QWidget* window() const { return window_; }

private:
    QPointer<BrevoNotifyWindow> window_;
};

}  // namespace suite
