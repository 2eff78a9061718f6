#pragma once
// Message boxes, input boxes and file dialogs: the one place the system asks the user
// something. Buttons are Portuguese ("Sim", "Não", "OK", "Cancelar"); buttons and
// answers keep their fixed numbers (YesNo 4, Yes 6, ...), which callers compare.
//
// Tests script them: answers queued with script::answer() are taken in order. With
// nothing queued, a box shown where no user can answer (the offscreen platform of the
// tests) takes its default button and never blocks. Every box answered so, scripted
// or by default, is recorded (script::shown()); boxes a real user answers are not. The queue and the record are kept on the application object, so one
// script serves every library loaded into the process.
//
// A box judges each key by the moment the key reaches it, against its first paint on the
// screen, not by the moment it was pressed: it drops a key that reaches it before that
// paint, and a key that answers it before it has been there for kSettleMs; the letters
// typed into its text field count from the paint (WaitForAnswer). A key pressed while the
// program was busy, just before the box appeared, can reach it after the paint: it then
// counts as typed afterwards, and a letter lands in the field. Every box tells the UI trace
// (platform/ui/Trace) that it showed, the keys it dropped, and how it was answered; never
// a character typed. A masked input box (an access code) tells no key at all, dropped or
// taken: only that it showed and how it was answered, with the key that answered it.
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class QDialog;
class QInputDialog;
class QMessageBox;

namespace ui {

// Buttons, icon and default button, added together into one style number.
enum Buttons : int {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton1 = 0,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
    SystemModal = 4096,  // kept above every other window until answered
};

enum Answer : int { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The title of boxes that give none (the application's title). Each library keeps
// its own.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// Shows a message; returns the answer (ui::Answer).
int MessageBox(const QString& text, int buttons = OKOnly, const QString& title = QString());

// Asks for a text; returns it, or the empty text when cancelled. `masked` hides what
// is typed (access codes).
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString(), bool masked = false);

// The two boxes as a user sees them (MessageBox and InputBox show these; tests look at
// them): Portuguese buttons, each button of a message box carrying its answer in the
// property "_ui_answer", and wide enough for the title to show whole in the title bar.
// Every box, file dialogs included, is a dialog with a title and a close button, without
// minimise or maximise (minimised all the same by a window manager that offers it, it
// comes back at once with its owner), kept over the active window (its owner) without
// being its child, so that an owner that goes away while the box waits takes nothing of
// the box with it.
std::unique_ptr<QMessageBox> NewMessageBox(const QString& text, int buttons, const QString& title);
std::unique_ptr<QInputDialog> NewInputBox(const QString& prompt, const QString& title,
                                          const QString& defaultText, bool masked);

// A box is on the screen from its first paint into its window once the window system
// shows it. A key that reaches it before then is dropped. Keys are judged as they reach
// the box, not as they were pressed: keys pressed while the program was busy wait in its
// queue, and those that reach the box after the paint (seen at the screen: letters
// pressed up to some 170 ms before an input box's window was mapped) are taken as typed
// afterwards, under the rules below.
//
// The keys that answer a box (Return, Enter, Escape, a button's shortcut, Space while a
// button has the focus) it takes only once it has been on the screen for this long. Such
// a key typed before (the Return of a quick typist right after the click that brought a
// question up, or one typed while the program was busy) reaches the box in the moment it
// appears, before anyone can have read it, and would answer it with its default button.
// A message box has nothing to type into, so it drops every key in that time.
//
// The keys that edit the text field that has the focus (letters, digits, Space, Backspace,
// Delete, the arrows, Home and End, Tab and Shift+Tab to the next control) the box takes
// from the moment it is on the screen: an input box that follows a question at once (a
// serial number, an access code) keeps every letter a quick typist puts into it.
//
// Keys dropped are dropped with the repeats of a key held since then and the release of a
// key pressed before; a key pressed afterwards acts as always. Clicks are taken as they
// come: a click is aimed at a button that is on the screen.
constexpr int kSettleMs = 500;

// How a box shown on the screen was answered.
struct Reply {
    int result = 0;       // QDialog::exec()'s result
    QString how;          // "key Return", "click", "closed" (its close button), "scripted";
                          // a masked input box names no key but one that answers it
    qint64 shownMs = -1;  // how long it had been on the screen when answered; -1: never painted
};
// Shows a box (NewMessageBox, NewInputBox, a file dialog) and waits for its answer, with
// the keys dropped that came before it was on the screen, or that would answer it before
// it had been there kSettleMs; MessageBox, InputBox and the file dialogs show theirs
// through it.
Reply WaitForAnswer(QDialog& box);

// What the boxes tell the UI trace: a map set on the application object (so that the
// boxes of every library reach the program's one trace) under this name, with "event"
// "shown" (title, text), "dropped" (title, key: its name, or "*" for a key that types a
// character, which may be a letter of an access code; ms: since it showed, -1 before;
// never for a masked input box, whose keys would tell an access code's length) or
// "answered" (title, text, answer: the button's caption, how: as Reply::how, or "scripted"
// and "unattended" for boxes never shown, ms as Reply::shownMs).
inline constexpr char kBoxEventProperty[] = "_ui_boxEvent";

struct FileRequest {
    QString title;
    QString folder;         // where the dialog opens
    QString fileName;       // name proposed
    QString filter;         // Qt filter text: "Bases de dados (*.mdf);;Todos (*.*)"
    QString defaultSuffix;  // added to a name typed without one
};
// The chosen full path, or the empty text when cancelled.
QString OpenFileName(const FileRequest& request);
QString SaveFileName(const FileRequest& request);

// What a box showed and how it was answered.
struct Shown {
    QString kind;    // "MessageBox", "InputBox", "OpenFile", "SaveFile"
    QString text;    // message or prompt (the folder for file dialogs)
    QString title;   // as shown (the application title when none was given)
    int buttons = 0; // MessageBox only
    QVariant answer; // int for MessageBox, text for the others
};

namespace script {
// Queues an answer: a ui::Answer for a message box, a text for an input box or a file
// dialog (an invalid QVariant cancels).
void answer(const QVariant& a);
// Every box shown since the last clear(), in order.
QVector<Shown> shown();
// Answers still queued.
int pending();
// Message boxes and input boxes answered from the queue are shown on the screen as a user
// sees them and wait, in their own loop, until their button for the queued answer is
// pressed `answerAfterMs` later (an input box's OK with the queued text): for tests of what
// goes on around a waiting box, and of the keys a box takes. 0 stops it.
void showOnScreen(int answerAfterMs);
// Forgets the queue and the record.
void clear();
}  // namespace script

}  // namespace ui
