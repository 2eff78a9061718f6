#include "platform/ui/Trace.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>

#include "platform/ui/Boxes.h"

namespace ui {
namespace {

class Tracer : public QObject {
public:
    Tracer(QString file, QObject* parent) : QObject(parent), file_(std::move(file)) {}

    void write(const QStringList& fields) {
        QStringList clean;
        for (QString f : fields) clean.append(f.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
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
        } else if (e->type() == QEvent::DynamicPropertyChange && watched == qApp) {
            // The box service keeps what it showed on the application object.
            const QVector<Shown> shown = script::shown();
            for (int i = written_; i < shown.size(); ++i)
                write({QStringLiteral("box"), shown[i].title, shown[i].text});
            written_ = shown.size();
        }
        return false;
    }

private:
    QString file_;
    int written_ = 0;
};

}  // namespace

void InstallTrace(bool announce) {
    const QString file = qEnvironmentVariable("CONTAB_UI_TRACE");
    if (file.isEmpty() || !qApp) return;
    auto* t = new Tracer(file, qApp);
    qApp->installEventFilter(t);
    if (announce) t->write({QStringLiteral("start"), QString::number(QCoreApplication::applicationPid())});
}

}  // namespace ui
