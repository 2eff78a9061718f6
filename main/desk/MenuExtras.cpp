// The menu form's F1 shortcut to the documents component, the display-mode helper and
// the web reader.
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "main/desk/DisplayModes.h"
#include "main/desk/Menu.h"
#include "main/desk/OutsideComponents.h"
#include "main/session/SessionValues.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"

namespace desk {

void Menu::RunFactura() {
    sm::guarded(Errors(), QStringLiteral("RunFactura"), [&] {
        // A failed creation keeps the object of an earlier press.
        com::Object documents = com::createObject(DocumentosProgId());
        // Kept in documents_ so the component outlives this call and DocumentsObject can hand it
        // out.
        documents_ = documents;
        auto& s = session::Session();
        QVariantList login{s.SessionUser, s.SessionPassword};
        com::call(documents.get(), QStringLiteral("Login"), login);
        com::call(documents.get(), QStringLiteral("AbrirDefault"));
    });
}

void Menu::ModificarResolucao(int x, int y, int Bits) {
    sm::guarded(Errors(), QStringLiteral("ModificarResolucao"), [&] {
        DisplayLayer& display = Display();
        DisplayMode mode = display.current();
        // A Bits value outside the 16-bit signed range raises an overflow before the mode is
        // changed; for example, 65536 is reported and not applied.
        if (Bits < -32768 || Bits > 32767) throw err::overflow();
        mode.width = x;
        mode.height = y;
        mode.bits = Bits;
        // The mode is first tried for this run only; only when that succeeds is it applied again
        // and stored, and a mode that needs a restart is stored by no call here.
        const int result = display.change(mode, ChangeForRun);
        if (result == ChangeSuccessful) {
            display.change(mode, ChangeAndStore);
        } else if (result == ChangeRestart) {
            if (ui::MessageBox(QStringLiteral("Tem que reiniciar o PC"), ui::YesNo) == ui::Yes)
                display.restart();
        } else {
            ui::MessageBox(QStringLiteral("Modo gráfico não suportado"), ui::OKOnly);
        }
    });
}

QString Menu::VerHTML(QString& txtURL) {
    return sm::guarded(Errors(), QStringLiteral("VerHTML"), QString(), [&] {
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(txtURL)};
        // AlwaysNetwork skips Qt's cache, so each call reads the page afresh.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Brevo ZUR Software"));
        QNetworkReply* reply = manager.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The nested loop blocks this call but keeps handling other events, timers included, until
        // the reply ends; a reply already finished skips it.
        if (!reply->isFinished()) loop.exec();
        reply->deleteLater();
        // Code 12029 with the reply's own text goes to the error report, and guarded then returns
        // the empty text.
        if (reply->error() != QNetworkReply::NoError)
            throw err::Error(12029, reply->errorString());
        // One character per byte read, as the reader always gave it.
        return QString::fromLatin1(reply->readAll());
    });
}

}  // namespace desk
