#pragma once
// Window layout on resize: controls anchored by spreading the change of the window's
// size over them, one control and one direction per call, in twips (15 a pixel).
//
// A resizable window keeps one FormLayout. At load it calls SaveSize() before it
// gives itself its starting size; its anchors function calls the Rpl_ routines in a
// fixed order. FormLayout watches the window's resize events and runs the standard
// handler: nothing while minimised; at least 4000 x 2000 twips; the anchors; the
// size saved.
//
//     layout_ = new sm::FormLayout(this, [this](sm::FormLayout& l) {
//         int order = 1, taxa = 1;
//         l.Rpl_Expand_Along(ListView1, order, taxa);
//         order = 1; taxa = 1;
//         l.Rpl_Expand_Bottom(ListView1, order, taxa);
//         order = 2; taxa = 1;
//         l.Rpl_Move_Along(cmdOK, order, taxa);
//     });
#include <QObject>
#include <QRect>
#include <functional>

#include "Shared_Modules/modErrors.h"
#include "platform/ui/Twips.h"

class QLabel;
class QWidget;

namespace sm {

// A control as a window builds it: its name (objectName) and its place in twips.
template <class W>
W* PlaceControl(W* w, const char* name, const QRect& twips) {
    w->setObjectName(QLatin1String(name));
    ui::SetTwipsGeometry(w, twips);
    return w;
}

// The screen's size in twips, which windows size themselves by at load.
QSize ScreenTwips();

// A caption shown whole in the place it is given: its font a little smaller (down to 7
// points) where the system's font is wider than the one the stored layouts were made for.
// A label that wraps its text (a note) takes more lines instead, and is left as it is.
void FitCaption(QLabel* label);

class FormLayout : public QObject {
public:
    using Anchors = std::function<void(FormLayout&)>;

    // `errors` gives the product and group of the window's reports; the object name is
    // the window's objectName.
    FormLayout(QWidget* window, Anchors anchors, ErrorContext errors = defaultContext());

    // The size at the last layout, in whole twips.
    int SavedWidth = 0;
    int SavedHeight = 0;
    void SaveSize();

    // `Order` (position among the controls that share the change, from 1) and `Taxa`
    // (parts the change is divided into) count 0 as 1 and are set back to 0 on
    // return: callers set them before every call. `W_Size`/`H_Size`, when either is not
    // 0, are the change; otherwise the change is the window's size less its saved size.
    // The share is the change divided by Taxa, rounded to whole twips, halves to even.
    void Rpl_Expand_Along(QWidget* Ctrl, int& Order, int& Taxa, int W_Size = 0, int H_Size = 0);
    void Rpl_Expand_Bottom(QWidget* Ctrl, int& Order, int& Taxa, int W_Size = 0, int H_Size = 0);
    void Rpl_Move_Along(QWidget* Ctrl, int& Order, int& Taxa, int W_Size = 0, int H_Size = 0);
    void Rpl_Move_Bottom(QWidget* Ctrl, int& Order, int& Taxa, int W_Size = 0, int H_Size = 0);

    // The standard resize handler (run on every resize event of the window).
    void Form_Resize();

    static ErrorContext defaultContext();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Edge { Along, Bottom };
    void apply(const QString& routine, QWidget* ctrl, int& order, int& taxa, int wSize,
               int hSize, Edge edge, bool expand);

    QWidget* window_;
    Anchors anchors_;
    ErrorContext errors_;
    bool resizing_ = false;
};

}  // namespace sm
