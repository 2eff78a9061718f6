#include "platform/events/Deliveries.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QVariant>

namespace events {

namespace {

constexpr char kProperty[] = "_events_numbers";

// The application's numbers, found once by this copy of the layer.
detail::Numbers* numbers() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    static QPointer<QCoreApplication> seen;
    static detail::Numbers* found = nullptr;
    if (seen != app) {
        found = static_cast<detail::Numbers*>(app->property(kProperty).value<void*>());
        seen = app;
    }
    return found;
}

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("uma exceção que não é um erro do sistema");
    }
}

// A warning of Qt's kind, where Qt's own would be (the standard error, or the message
// handler a test installs).
void warn(const QString& text) { qWarning("%s", qUtf8Printable(text)); }

// Told through the program's teller, on the application's thread; false where none
// took it.
bool throughTeller(const detail::Numbers* n, const std::exception_ptr& error, const QString& procedure) {
    if (!n || !n->teller || !detail::onApplicationThread(QCoreApplication::instance())) return false;
    try {
        n->teller(error, procedure);
        return true;
    } catch (...) {
        return false;  // the teller itself failing falls back on the warning
    }
}

}  // namespace

quint64 currentDelivery() {
    const detail::Numbers* n = numbers();
    if (!n || !detail::onApplicationThread(QCoreApplication::instance())) return 0;
    return n->current;
}

void setTeller(Teller teller) {
    if (detail::Numbers* n = numbers()) n->teller = teller;
}

void tell(const std::exception_ptr& error, const QString& procedure) {
    if (!throughTeller(numbers(), error, procedure))
        warn(QStringLiteral("Erro não tratado em %1: %2").arg(procedure, describe(error)));
}

namespace detail {

void publish(QCoreApplication* app, Numbers* numbers) {
    app->setProperty(kProperty, QVariant::fromValue<void*>(numbers));
}

bool onApplicationThread(const QCoreApplication* app) { return app && QThread::currentThread() == app->thread(); }

void escaped(const Numbers& numbers, const std::exception_ptr& error, const char* receiverClass, int eventType) {
    // Warned whatever the teller does: a handler let it out.
    warn(QStringLiteral("Uma exceção saiu do tratamento de um evento (tipo %1, para %2) para o ciclo de eventos: %3")
             .arg(eventType)
             .arg(QLatin1String(receiverClass), describe(error)));
    throughTeller(&numbers, error, QStringLiteral("notify"));
}

}  // namespace detail

}  // namespace events
