#pragma once
// "Integração de Dados": the integration types that have a journal, read-only, with the
// accounts each books for its two contacts and its journal's name. Filled once, when the
// window loads.
#include <QPointer>
#include <QWidget>

class QTreeWidget;

namespace yearend {

class frmIntegracao : public QWidget {
    Q_OBJECT
public:
    explicit frmIntegracao(QWidget* owner = nullptr);

    // The proxy owner window the opener stored; the window never reads it.
    QPointer<QWidget> frmParent;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();
    void fitColumns();

    bool loaded_ = false;
    QTreeWidget* ListView1;
};

}  // namespace yearend
