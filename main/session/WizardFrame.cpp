/*
 * Builds the fixed-size frame the first-run wizards share: a white header band with a bold
 * "Bemvindo!" title over the caller's subtitle, `steps` hidden panels stacked on the same
 * rectangle, and three buttons at the foot. The constructor ends on step 1 with only "Seguinte >"
 * enabled. Subclasses then fill each panel with addHeading, addText, addField and addStretch,
 * which append to that panel's vertical layout in call order, and move between panels with
 * showStep and setButtons. Steps count from 1; the add methods need a step between 1 and
 * stepCount.
 */
#include "main/session/WizardFrame.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/ui/Twips.h"

namespace {
// Twips, as the windows were drawn.
const QSize WindowSize(8850, 6465);
// Sizes are in twips and turned into pixels by the ui::SetTwips helpers: the header spans the full
// window width, and every step panel shares one rectangle below it.
const QRect HeaderBand(0, 0, 8850, 1095);
const QRect PanelPlace(240, 1215, 8370, 4380);
// "< Anterior" sits at left 4560 and "Seguinte >" touches it at 4560 + 1335 = 5895; "Finalizar"
// stands apart at 7275.
constexpr int ButtonTop = 5760, ButtonWidth = 1335, ButtonHeight = 375;

// Every text set through this is bold Arial; underline is asked for only by panel headings.
QFont arial(double points, bool underline) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(true);
    f.setUnderline(underline);
    return f;
}
}  // namespace

WizardFrame::WizardFrame(const QString& caption, const QString& subtitle, int steps,
                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setWindowTitle(caption);
    ui::SetTwipsSize(this, WindowSize);
    // Locks the size computed from the twips, so the dialog cannot be resized.
    setFixedSize(size());

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("Picture1"));
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    ui::SetTwipsGeometry(header, HeaderBand);
    auto* title = new QLabel(QStringLiteral("Bemvindo!"), header);
    title->setObjectName(QStringLiteral("Label1"));
    title->setFont(arial(11.25, false));
    auto* sub = new QLabel(subtitle, header);
    sub->setObjectName(QStringLiteral("Label2"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(title);
    headerLayout->addWidget(sub);

    // Each panel gets an empty, margin-free vertical layout, which panelLayout later relies on,
    // and starts hidden until showStep picks it.
    for (int i = 1; i <= steps; ++i) {
        auto* p = new QWidget(this);
        p->setObjectName(QStringLiteral("Frame%1").arg(i));
        ui::SetTwipsGeometry(p, PanelPlace);
        auto* l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        p->setVisible(false);
        panels_ << p;
    }

    auto makeButton = [this](const char* name, const QString& text, int left) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // With auto-default off, focusing a button does not make it the default, so Enter in a
        // text box presses none of them.
        b->setAutoDefault(false);
        ui::SetTwipsGeometry(b, QRect(left, ButtonTop, ButtonWidth, ButtonHeight));
        return b;
    };
    command3_ = makeButton("Command3", QStringLiteral("< Anterior"), 4560);
    command1_ = makeButton("Command1", QStringLiteral("Seguinte >"), 4560 + ButtonWidth);
    command2_ = makeButton("Command2", QStringLiteral("Finalizar"), 7275);
    // Opening state: only "Seguinte >" is enabled. With zero steps, showStep(1) does nothing and
    // currentStep stays 0.
    setButtons(false, true, false);
    showStep(1);
}

QWidget* WizardFrame::panel(int step) const {
    // Out-of-range steps give null; with three steps, panel(0) and panel(4) are both null.
    return step >= 1 && step <= panels_.size() ? panels_[step - 1] : nullptr;
}

void WizardFrame::showStep(int step) {
    if (!panel(step)) return;
    current_ = step;
    // Hides every other panel so exactly one is visible.
    for (int i = 0; i < panels_.size(); ++i) panels_[i]->setVisible(i == step - 1);
}

void WizardFrame::setButtons(bool previous, bool next, bool finish) {
    command3_->setEnabled(previous);
    command1_->setEnabled(next);
    command2_->setEnabled(finish);
}

QVBoxLayout* WizardFrame::panelLayout(int step) const {
    // The cast holds because the constructor gave every panel a QVBoxLayout; the step must exist,
    // since panel's null is not checked here.
    return static_cast<QVBoxLayout*>(panel(step)->layout());
}

QLabel* WizardFrame::addHeading(int step, const QString& text) {
    auto* l = new QLabel(text, panel(step));
    l->setFont(arial(9.75, true));
    panelLayout(step)->addWidget(l);
    return l;
}

QLabel* WizardFrame::addText(int step, const QString& text) {
    auto* l = new QLabel(text, panel(step));
    l->setWordWrap(true);
    panelLayout(step)->addWidget(l);
    return l;
}

QLineEdit* WizardFrame::addField(int step, const QString& label, const QString& name,
                                 const QString& text, bool masked, const QString& hint) {
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label, panel(step));
    // The caption is at least 1500 twips wide, so boxes on successive rows line up when the labels
    // are shorter.
    caption->setMinimumWidth(ui::ToPixels(1500));
    auto* edit = new QLineEdit(text, panel(step));
    edit->setObjectName(name);
    if (masked) edit->setEchoMode(QLineEdit::Password);
    // The buddy makes the label's mnemonic move focus to the box.
    caption->setBuddy(edit);
    row->addWidget(caption);
    row->addWidget(edit, 1);
    panelLayout(step)->addLayout(row);
    if (!hint.isEmpty()) addText(step, hint);
    return edit;
}

void WizardFrame::addStretch(int step) { panelLayout(step)->addStretch(1); }

void WizardFrame::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centres after the base show: the screen's available centre minus the dialog's own centre.
    // For a 1920x1040 area at the origin and a 600x450 dialog, (959,519) - (299,224) puts the
    // corner at (660,295).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}
