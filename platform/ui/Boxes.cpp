#include "platform/ui/Boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <optional>

#include "platform/ui/WindowPlacement.h"

namespace ui {

namespace {

const char* const kAnswers = "_ui_boxAnswers";
const char* const kShown = "_ui_boxShown";
const char* const kAnswer = "_ui_answer";
const char* const kOnScreen = "_ui_boxOnScreenMs";
const char* const kScriptedPress = "_ui_scriptedPress";

QString& appTitle() {
    static QString title;
    return title;
}

// Process-wide lists on the application object (a static list when there is none).
QHash<QByteArray, QVariantList>& fallback() {
    static QHash<QByteArray, QVariantList> lists;
    return lists;
}

QVariantList list(const char* name) {
    if (auto* app = QCoreApplication::instance()) return app->property(name).toList();
    return fallback().value(name);
}

void setList(const char* name, const QVariantList& l) {
    if (auto* app = QCoreApplication::instance()) app->setProperty(name, l);
    else fallback()[name] = l;
}

// A box is answered by a user only on a real display.
bool interactive() {
    const QString p = QGuiApplication::platformName();
    return p != QLatin1String("offscreen") && p != QLatin1String("minimal");
}

std::optional<QVariant> takeScripted() {
    QVariantList answers = list(kAnswers);
    if (answers.isEmpty()) return std::nullopt;
    QVariant a = answers.takeFirst();
    setList(kAnswers, answers);
    return a;
}

void record(const QString& kind, const QString& text, const QString& title, int buttons,
            const QVariant& answer) {
    QVariantList shown = list(kShown);
    shown.append(QVariantMap{{QStringLiteral("kind"), kind},
                             {QStringLiteral("text"), text},
                             {QStringLiteral("title"), title},
                             {QStringLiteral("buttons"), buttons},
                             {QStringLiteral("answer"), answer}});
    setList(kShown, shown);
}

QString titleOr(const QString& title) { return title.isEmpty() ? ApplicationTitle() : title; }

QVector<int> buttonsOf(int buttons) {
    switch (buttons & 0xF) {
    case OKCancel: return {OK, Cancel};
    case AbortRetryIgnore: return {Abort, Retry, Ignore};
    case YesNoCancel: return {Yes, No, Cancel};
    case YesNo: return {Yes, No};
    case RetryCancel: return {Retry, Cancel};
    default: return {OK};
    }
}

int defaultAnswer(int buttons) {
    const QVector<int> b = buttonsOf(buttons);
    const int index = (buttons >> 8) & 0xF;
    return b.value(index < b.size() ? index : 0);
}

QString caption(int answer) {
    switch (answer) {
    case OK: return QStringLiteral("OK");
    case Cancel: return QStringLiteral("Cancelar");
    case Abort: return QStringLiteral("Abortar");
    case Retry: return QStringLiteral("Repetir");
    case Ignore: return QStringLiteral("Ignorar");
    case Yes: return QStringLiteral("Sim");
    default: return QStringLiteral("Não");
    }
}

QMessageBox::Icon iconOf(int buttons) {
    switch (buttons & 0xF0) {
    case Critical: return QMessageBox::Critical;
    case Question: return QMessageBox::Question;
    case Exclamation: return QMessageBox::Warning;
    case Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// Milliseconds after which a scripted answer is given to a box shown on the screen; 0
// while scripted boxes are not shown.
int onScreenMs() {
    auto* app = QCoreApplication::instance();
    return app ? app->property(kOnScreen).toInt() : 0;
}

// A box that waits for an answer stays on the screen: minimised (a window manager may
// offer it whatever the box asks for), it comes back at once, with its owner.
class StaysUp : public QObject {
public:
    StaysUp(QWidget* box, QWidget* owner) : QObject(box), owner_(owner) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::WindowStateChange) return false;
        auto* box = static_cast<QWidget*>(watched);
        if (!box->isMinimized()) return false;
        QTimer::singleShot(0, box, [box, owner = owner_] {
            if (owner && owner->isMinimized()) owner->showNormal();
            box->showNormal();
            box->raise();
            box->activateWindow();
        });
        return false;
    }

private:
    QPointer<QWidget> owner_;
};

// A box is a dialog with a title and a close button, without minimise and maximise: a
// modal box minimised would hide itself and the program would look dead. It stands over
// the window the user works in (its owner) without being that window's child: the owner
// may go away while the box waits (a notice that closes itself), and the box, and the
// answer read from it, do not go with it.
void makeBox(QWidget* box, bool resizable, bool onTop = false) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (!resizable) flags |= Qt::MSWindowsFixedSizeDialogHint;
    if (onTop) flags |= Qt::WindowStaysOnTopHint;
    box->setWindowFlags(flags);
    QWidget* owner = QApplication::activeWindow();
    if (owner == box) owner = nullptr;
    new StaysUp(box, owner);
    if (!owner || !owner->windowHandle()) return;
    (void)box->winId();
    if (QWindow* w = box->windowHandle()) w->setTransientParent(owner->windowHandle());
}

// Tells the UI trace (kBoxEventProperty); the sequence number makes each event a change.
void tell(QVariantMap event) {
    auto* app = QCoreApplication::instance();
    if (!app) return;
    event.insert(QStringLiteral("seq"), app->property(kBoxEventProperty).toMap().value(QStringLiteral("seq")).toLongLong() + 1);
    app->setProperty(kBoxEventProperty, event);
}

void tellAnswered(const QString& title, const QString& text, const QString& answer, const QString& how,
                  qint64 shownMs = -1) {
    tell({{QStringLiteral("event"), QStringLiteral("answered")},
          {QStringLiteral("title"), title},
          {QStringLiteral("text"), text},
          {QStringLiteral("answer"), answer},
          {QStringLiteral("how"), how},
          {QStringLiteral("ms"), shownMs}});
}

// The text a box asks about: a message box's message, an input box's prompt, the folder a
// file dialog opens in.
QString textOf(const QDialog& box) {
    if (auto* m = qobject_cast<const QMessageBox*>(&box)) return m->text();
    if (auto* i = qobject_cast<const QInputDialog*>(&box)) return i->labelText();
    if (auto* f = qobject_cast<const QFileDialog*>(&box)) return f->directory().absolutePath();
    return QString();
}

QString keyName(const QKeyEvent* k) {
    if (k->key() == 0 || k->key() == Qt::Key_unknown) return k->text();
    return QKeySequence(k->keyCombination()).toString(QKeySequence::PortableText);
}

// Keys that answer a box: Return and Enter (its default button), Escape (its Cancel), and
// Space while a button has the focus. A button's shortcut answers too; it comes as a
// shortcut event, judged apart.
bool answers(const QKeyEvent* k, const QWidget* focus) {
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Space:
    case Qt::Key_Select:
        return qobject_cast<const QAbstractButton*>(focus) != nullptr;
    default:
        return false;
    }
}

// An input box whose text is masked asks for an access code: which keys reached it, and
// when, would tell the code's length and its corrections.
bool masked(const QDialog& box) {
    auto* input = qobject_cast<const QInputDialog*>(&box);
    return input && input->textEchoMode() != QLineEdit::Normal;
}

// Watches one box while it waits: drops the keys typed before it was on the screen and the
// keys that would answer it before it has been there kSettleMs, and notes the input that
// answered it. A key from the window system reaches the box's window once, and then the
// widgets inside it: it is judged at the window. A masked box tells the trace none of its
// keys, and only a key that answers it is its how.
class Watch : public QObject {
public:
    explicit Watch(QDialog& box) : box_(&box), masked_(masked(box)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Watch() override { QCoreApplication::instance()->removeEventFilter(this); }

    QString how() const { return how_; }
    qint64 shownMs() const { return shown_.isValid() ? shown_.elapsed() : -1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!box_) return false;
        const QEvent::Type type = event->type();
        if (watched->isWindowType()) {
            if (watched != box_->windowHandle() || (type != QEvent::KeyPress && type != QEvent::KeyRelease))
                return false;
            return dropped(static_cast<QKeyEvent*>(event));
        }
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->window() != box_) return false;
        switch (type) {
        case QEvent::Paint:
            // On the screen: painted into its window once the window system shows it. A
            // paint of a box not yet shown (a widget drawn into a picture) is not that.
            if (!shown_.isValid() && box_->isVisible() && box_->windowHandle() && box_->windowHandle()->isExposed()) {
                shown_.start();
                tell({{QStringLiteral("event"), QStringLiteral("shown")},
                      {QStringLiteral("title"), box_->windowTitle()},
                      {QStringLiteral("text"), textOf(*box_)}});
            }
            return false;
        case QEvent::Shortcut: {
            const QKeySequence keys = static_cast<QShortcutEvent*>(event)->key();
            return !settled() || (!keys.isEmpty() && held_.contains(keys[0].key()));
        }
        case QEvent::MouseButtonRelease:
            how_ = QStringLiteral("click");
            return false;
        case QEvent::Close:
            if (event->spontaneous()) how_ = QStringLiteral("closed");
            return false;
        default:
            return false;
        }
    }

private:
    bool settled() const { return shown_.isValid() && shown_.elapsed() >= kSettleMs; }

    // A key that edits the text field that has the focus (a letter, a digit, Space,
    // Backspace, the arrows, Tab to the next control) rather than answer the box: taken as
    // soon as the box is on the screen. Every other key waits until it has settled.
    bool typed(const QKeyEvent* k) const {
        const QWidget* focus = box_->focusWidget();
        return qobject_cast<const QLineEdit*>(focus) && !answers(k, focus);
    }

    // The key as the trace and Reply::how name it. A key that types a character is written
    // "*", in every box: it may be a letter of an access code, typed into its masked field or
    // typed ahead into whatever box came up instead.
    QString label(const QKeyEvent* k) const {
        const QString text = k->text();
        const bool character = !text.isEmpty() && text.at(0).isPrint();
        return character && !answers(k, box_->focusWidget()) ? QStringLiteral("*") : keyName(k);
    }

    bool dropped(const QKeyEvent* k) {
        const int key = k->key();
        if (k->type() == QEvent::KeyRelease) {
            if (k->isAutoRepeat()) return !pressed_.contains(key);
            held_.remove(key);
            return !pressed_.remove(key);
        }
        if (held_.contains(key) || (k->isAutoRepeat() && !pressed_.contains(key))) return true;
        const bool text = typed(k);
        if (text ? !shown_.isValid() : !settled()) {
            held_.insert(key);
            if (!masked_)
                tell({{QStringLiteral("event"), QStringLiteral("dropped")},
                      {QStringLiteral("title"), box_->windowTitle()},
                      {QStringLiteral("key"), label(k)},
                      {QStringLiteral("ms"), shownMs()}});
            return true;
        }
        pressed_.insert(key);
        if (!text && (!masked_ || answers(k, box_->focusWidget()))) how_ = QStringLiteral("key ") + label(k);
        return false;
    }

    QPointer<QDialog> box_;
    const bool masked_;
    QElapsedTimer shown_;  // since its first paint on the screen
    QSet<int> pressed_;    // pressed once it was taken, not yet released
    QSet<int> held_;       // pressed before, dropped until released
    QString how_;
};

// The button of a shown box that gives `answer` is pressed, as a user would: a message
// box's button for that ui::Answer; an input box's OK with that text, its Cancel for an
// invalid QVariant.
void pressLater(QDialog* box, const QVariant& answer) {
    QTimer::singleShot(onScreenMs(), box, [box, answer] {
        box->setProperty(kScriptedPress, true);
        if (auto* m = qobject_cast<QMessageBox*>(box)) {
            for (QAbstractButton* b : m->buttons())
                if (b->property(kAnswer).toInt() == answer.toInt()) return b->click();
        }
        if (auto* input = qobject_cast<QInputDialog*>(box); input && answer.isValid()) {
            input->setTextValue(answer.toString());
            return input->accept();
        }
        box->reject();
    });
}

struct Answered {
    int answer;
    Reply reply;
};

Answered showMessage(const QString& text, int buttons, const QString& title, std::optional<int> scripted = {}) {
    const std::unique_ptr<QMessageBox> box = NewMessageBox(text, buttons, title);
    if (scripted) pressLater(box.get(), *scripted);
    const Reply reply = WaitForAnswer(*box);
    const QVariant answer = box->clickedButton() ? box->clickedButton()->property(kAnswer) : QVariant();
    if (answer.isValid()) return {answer.toInt(), reply};
    const QVector<int> answers = buttonsOf(buttons);
    return {answers.contains(Cancel) ? int(Cancel) : answers.back(), reply};
}

struct InputAnswer {
    bool accepted;
    QString text;  // empty unless accepted
    Reply reply;
};

// An input box shown on the screen until it is answered: by the user, or with `scripted`
// (valid: its OK with that text; invalid: its Cancel) when given.
InputAnswer showInput(const QString& prompt, const QString& title, const QString& defaultText, bool masked,
                      std::optional<QVariant> scripted = {}) {
    const std::unique_ptr<QInputDialog> dialog = NewInputBox(prompt, title, defaultText, masked);
    if (scripted) pressLater(dialog.get(), *scripted);
    const Reply reply = WaitForAnswer(*dialog);
    const bool accepted = reply.result == QDialog::Accepted;
    return {accepted, accepted ? dialog->textValue() : QString(), reply};
}

QString fileDialog(bool save, const FileRequest& r) {
    const QString kind = save ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile");
    const QString title = titleOr(r.title);
    const QString accept = save ? QStringLiteral("Guardar") : QStringLiteral("Abrir");
    if (auto a = takeScripted()) {
        const QString path = a->isValid() ? a->toString() : QString();
        record(kind, r.folder, title, 0, path);
        tellAnswered(title, r.folder, path.isEmpty() ? caption(Cancel) : accept, QStringLiteral("scripted"));
        return path;
    }
    if (!interactive()) {
        record(kind, r.folder, title, 0, QString());
        tellAnswered(title, r.folder, caption(Cancel), QStringLiteral("unattended"));
        return QString();
    }
    QFileDialog dialog(nullptr, title, r.folder, r.filter);
    makeBox(&dialog, true);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!r.fileName.isEmpty()) dialog.selectFile(r.fileName);
    if (!r.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(r.defaultSuffix);
    dialog.setLabelText(QFileDialog::Accept, accept);
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    // Qt's own dialog, whose captions can all be given in Portuguese.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Procurar em:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Nome do ficheiro:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Ficheiros do tipo:"));
    const Reply reply = WaitForAnswer(dialog);
    const bool chosen = reply.result == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    tellAnswered(title, r.folder, chosen ? accept : caption(Cancel), reply.how, reply.shownMs);
    return chosen ? dialog.selectedFiles().first() : QString();
}

// A box sizes itself to its layout when it is shown: a row as wide as its title, across
// the whole layout, makes it wide enough for the title to show whole.
void widenToTitle(QWidget* box) {
    auto* row = new QSpacerItem(TitleWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(row, grid->rowCount(), 0, 1, grid->columnCount());
    else if (box->layout())
        box->layout()->addItem(row);
    else
        delete row;
}

}  // namespace

std::unique_ptr<QMessageBox> NewMessageBox(const QString& text, int buttons, const QString& title) {
    auto box = std::make_unique<QMessageBox>(iconOf(buttons), titleOr(title), text, QMessageBox::NoButton);
    makeBox(box.get(), false, buttons & SystemModal);
    const QVector<int> answers = buttonsOf(buttons);
    QVector<QPushButton*> pushes;
    for (int a : answers) {
        const auto role = (a == Cancel) ? QMessageBox::RejectRole
                          : (a == No) ? QMessageBox::NoRole
                          : (a == Yes) ? QMessageBox::YesRole
                                       : QMessageBox::AcceptRole;
        QPushButton* push = box->addButton(caption(a), role);
        push->setProperty(kAnswer, a);
        pushes.append(push);
    }
    const int def = answers.indexOf(defaultAnswer(buttons));
    box->setDefaultButton(pushes.value(def));
    if (answers.contains(Cancel)) box->setEscapeButton(pushes[answers.indexOf(Cancel)]);
    else if (answers.size() == 1) box->setEscapeButton(pushes[0]);
    widenToTitle(box.get());
    return box;
}

std::unique_ptr<QInputDialog> NewInputBox(const QString& prompt, const QString& title, const QString& defaultText,
                                          bool masked) {
    auto dialog = std::make_unique<QInputDialog>();
    makeBox(dialog.get(), false);
    dialog->setWindowTitle(titleOr(title));
    dialog->setLabelText(prompt);
    dialog->setTextValue(defaultText);
    dialog->setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Cancelar"));
    widenToTitle(dialog.get());
    return dialog;
}

void SetApplicationTitle(const QString& title) { appTitle() = title; }

QString ApplicationTitle() {
    if (!appTitle().isEmpty()) return appTitle();
    return QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
}

Reply WaitForAnswer(QDialog& box) {
    Watch watch(box);
    Reply reply;
    reply.result = box.exec();
    reply.how = box.property(kScriptedPress).toBool() ? QStringLiteral("scripted") : watch.how();
    if (reply.how.isEmpty()) reply.how = QStringLiteral("closed");
    reply.shownMs = watch.shownMs();
    return reply;
}

int MessageBox(const QString& text, int buttons, const QString& title) {
    const QString shownTitle = titleOr(title);
    Answered a{0, {}};
    if (auto scripted = takeScripted()) {
        if (onScreenMs() > 0) {
            a = showMessage(text, buttons, shownTitle, scripted->toInt());
        } else {
            a.answer = scripted->toInt();
            a.reply.how = QStringLiteral("scripted");
        }
        record(QStringLiteral("MessageBox"), text, shownTitle, buttons, a.answer);
    } else if (!interactive()) {
        a.answer = defaultAnswer(buttons);
        a.reply.how = QStringLiteral("unattended");
        record(QStringLiteral("MessageBox"), text, shownTitle, buttons, a.answer);
    } else {
        a = showMessage(text, buttons, shownTitle);
    }
    tellAnswered(shownTitle, text, caption(a.answer), a.reply.how, a.reply.shownMs);
    return a.answer;
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                 bool masked) {
    const QString shownTitle = titleOr(title);
    // The trace names the button, never the text typed (an access code).
    if (auto a = takeScripted()) {
        InputAnswer r{a->isValid(), a->isValid() ? a->toString() : QString(), {0, QStringLiteral("scripted")}};
        if (onScreenMs() > 0) r = showInput(prompt, shownTitle, defaultText, masked, *a);
        record(QStringLiteral("InputBox"), prompt, shownTitle, 0, r.text);
        tellAnswered(shownTitle, prompt, caption(r.accepted ? OK : Cancel), r.reply.how, r.reply.shownMs);
        return r.text;
    }
    if (!interactive()) {
        // The default button is OK, which answers the proposed text.
        record(QStringLiteral("InputBox"), prompt, shownTitle, 0, defaultText);
        tellAnswered(shownTitle, prompt, caption(OK), QStringLiteral("unattended"));
        return defaultText;
    }
    const InputAnswer r = showInput(prompt, shownTitle, defaultText, masked);
    tellAnswered(shownTitle, prompt, caption(r.accepted ? OK : Cancel), r.reply.how, r.reply.shownMs);
    return r.text;
}

QString OpenFileName(const FileRequest& request) { return fileDialog(false, request); }
QString SaveFileName(const FileRequest& request) { return fileDialog(true, request); }

namespace script {

void answer(const QVariant& a) {
    QVariantList answers = list(kAnswers);
    answers.append(a);
    setList(kAnswers, answers);
}

QVector<Shown> shown() {
    QVector<Shown> out;
    for (const QVariant& v : list(kShown)) {
        const QVariantMap m = v.toMap();
        out.append(Shown{m.value(QStringLiteral("kind")).toString(),
                         m.value(QStringLiteral("text")).toString(),
                         m.value(QStringLiteral("title")).toString(),
                         m.value(QStringLiteral("buttons")).toInt(),
                         m.value(QStringLiteral("answer"))});
    }
    return out;
}

int pending() { return list(kAnswers).size(); }

void showOnScreen(int answerAfterMs) {
    if (auto* app = QCoreApplication::instance()) app->setProperty(kOnScreen, qMax(0, answerAfterMs));
}

void clear() {
    setList(kAnswers, {});
    setList(kShown, {});
}

}  // namespace script

}  // namespace ui
