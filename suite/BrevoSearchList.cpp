// The search component's list window for a search code, the class that opens a listed
// record and a filter.
#include <QTreeWidget>
#include <QVBoxLayout>

#include "suite/BrevoSearch.h"

namespace suite {
namespace {

QString captionOf(const QString& code) {
    if (code.compare(QLatin1String("ZUR_VUVUDEDEZ"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Pesquisa de Vuvudedez");
    if (code.compare(QLatin1String("ZUR_VAZIDEVIRIV"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Pesquisa de Documentos");
    if (code.compare(QLatin1String("ZUR_VAZIDEVIRIV_DETAILS"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Pesquisa de Revuzavovev");
    if (code.compare(QLatin1String("COM01"), Qt::CaseInsensitive) == 0) return QStringLiteral("Assuntos Pendentes");
    return QStringLiteral("Pesquisa");
}

}  // namespace

QVariant BrevoSearch::Pesquisar(const QVariant& CodigoPesquisa, const QVariant& ComClasse,
                                const QVariant& ProgIDClasse, const QVariant&, const QVariant& StrWhere,
                                const QVariant&, const QVariant&, QObject*, const QVariant&, const QVariant&,
                                const QVariant&) {
    Q_UNUSED(ComClasse);
    // One list window per search object; it lives while the object lives.
    if (!listWindow_) {
        auto* w = new QWidget();
        w->setObjectName(QStringLiteral("frmPesquisa"));
        auto* layout = new QVBoxLayout(w);
        auto* list = new QTreeWidget(w);
        list->setObjectName(QStringLiteral("ListView1"));
        list->setRootIsDecorated(false);
        list->setHeaderLabels({QStringLiteral("Descrição")});
        layout->addWidget(list);
        listWindow_ = w;
    }
    const QString code = CodigoPesquisa.toString();
    listWindow_->setWindowTitle(captionOf(code));
    listWindow_->setProperty("CodigoPesquisa", code);
    listWindow_->setProperty("ProgIDClasse", ProgIDClasse.toString());
    // The condition is the list's own business: kept with the window, never shown.
    listWindow_->setProperty("StrWhere", StrWhere);
    listWindow_->show();
    listWindow_->raise();
    return QVariant();
}

}  // namespace suite

namespace suite {

BrevoSearch::~BrevoSearch() { delete listWindow_.data(); }

}  // namespace suite
