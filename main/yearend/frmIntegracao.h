#pragma once
// "Integração de Dados": the integration types that have a journal, read-only, with the
// accounts each books for its two contacts and its journal's name. Filled once, when the
// window loads; a window whose list could not be read (its link to the database lost) is
// not shown: the box says so, never an empty list.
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

    // Runs the load once (the first show runs it by itself); false when the list was not
    // read because the link to the database was lost, which the user has been told.
    bool Load();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool Form_Load();
    void fitColumns();

    bool loaded_ = false;
    bool placed_ = false;
    QTreeWidget* ListView1;
};

}  // namespace yearend
