#pragma once
// The frame both first-run wizards share: a white header band, one panel per step in
// the same place with exactly one visible, and "< Anterior", "Seguinte >" and
// "Finalizar" at the foot. A fixed dialog of 8850 by 6465 twips, centred on the screen.
#include <QDialog>
#include <QVector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class WizardFrame : public QDialog {
    Q_OBJECT
public:
    WizardFrame(const QString& caption, const QString& subtitle, int steps,
                QWidget* parent = nullptr);

    int stepCount() const { return panels_.size(); }
    // Steps count from 1.
    QWidget* panel(int step) const;
    int currentStep() const { return current_; }
    void showStep(int step);

    QPushButton* previousButton() const { return command3_; }  // Command3
    QPushButton* nextButton() const { return command1_; }      // Command1
    QPushButton* finishButton() const { return command2_; }    // Command2
    // Enables the three buttons at once (previous, next, finish).
    void setButtons(bool previous, bool next, bool finish);

protected:
    // Panel contents, top to bottom.
    QLabel* addHeading(int step, const QString& text);
    QLabel* addText(int step, const QString& text);
    // A label and its text box on one line, with an optional hint below.
    QLineEdit* addField(int step, const QString& label, const QString& name,
                        const QString& text, bool masked, const QString& hint = QString());
    QVBoxLayout* panelLayout(int step) const;
    // Pushes what follows to the foot of the panel.
    void addStretch(int step);

    void showEvent(QShowEvent* event) override;

private:
    QVector<QWidget*> panels_;
    int current_ = 0;
    QPushButton* command1_;
    QPushButton* command2_;
    QPushButton* command3_;
};
