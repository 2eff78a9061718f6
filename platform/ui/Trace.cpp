/*
 * Appends a tab-separated trace line to the file named by CONTAB_UI_TRACE for each top-level
 * window shown and each box event. One event filter on the application sees both. It takes Show
 * events of parentless windows. It also takes changes of kBoxEventProperty, which the box service
 * sets on the application as a map describing the event.
 */
#include "platform/ui/Trace.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include "platform/ui/Boxes.h"

namespace ui {
namespace {

// A negative time means the box never showed and gives an empty string.
QString shownFor(const QVariant& ms) {
    const qint64 n = ms.toLongLong();
    return n < 0 ? QString() : QString::number(n) + QStringLiteral(" ms");
}

class Tracer : public QObject {
public:
    Tracer(QString file, QObject* parent) : QObject(parent), file_(std::move(file)) {}

    void write(const QStringList& fields) {
        QStringList clean;
        // Carriage returns are removed and line feeds are written as \n, so each event stays on
        // one line.
        for (QString f : fields) clean.append(f.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
        // The file is opened in append mode and closed for every line, so earlier runs' lines
        // remain and each line is in the file once written. If the file does not open, the line is
        // lost without notice.
        QFile out(file_);
        if (out.open(QIODevice::WriteOnly | QIODevice::Append))
            out.write(clean.join(QLatin1Char('\t')).toUtf8() + '\n');
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && !w->parentWidget())
                write({QStringLiteral("window"), w->objectName(), w->windowTitle()});
        } else if (e->type() == QEvent::DynamicPropertyChange && watched == qApp &&
                   static_cast<QDynamicPropertyChangeEvent*>(e)->propertyName() == kBoxEventProperty) {
            // The map is read back from the property as it stands when the change arrives.
            box(qApp->property(kBoxEventProperty).toMap());
        }
        return false;
    }

private:
    // The box service tells on the application object what its boxes did.
    void box(const QVariantMap& m) {
        const QString event = m.value(QStringLiteral("event")).toString();
        const QString title = m.value(QStringLiteral("title")).toString();
        const QString text = m.value(QStringLiteral("text")).toString();
        if (event == QLatin1String("shown")) {
            write({QStringLiteral("box shown"), title, text});
        } else if (event == QLatin1String("dropped")) {
            // An empty time here means the key came before the box showed.
            const QString when = shownFor(m.value(QStringLiteral("ms")));
            write({QStringLiteral("key dropped"), title, m.value(QStringLiteral("key")).toString(),
                   when.isEmpty() ? QStringLiteral("before it showed") : when});
        } else if (event == QLatin1String("answered")) {
            QStringList fields{QStringLiteral("box"), title, text, m.value(QStringLiteral("answer")).toString(),
                               m.value(QStringLiteral("how")).toString()};
            const QString when = shownFor(m.value(QStringLiteral("ms")));
            // The time is added only for a box that was on the screen.
            if (!when.isEmpty()) fields.append(when);
            write(fields);
        }
    }

    QString file_;
};

}  // namespace

QObject* InstallTrace(bool announce) {
    const QString file = qEnvironmentVariable("CONTAB_UI_TRACE");
    // Without the variable, or without an application, nothing is installed.
    if (file.isEmpty() || !qApp) return nullptr;
    auto* t = new Tracer(file, qApp);
    // A filter on the application object sees every object's events, including property changes on
    // qApp itself.
    qApp->installEventFilter(t);
    if (announce) t->write({QStringLiteral("start"), QString::number(QCoreApplication::applicationPid())});
    return t;
}

}  // namespace ui
