#pragma once
// The connection-problem dialog every deliverable carries. Nothing in the system opens
// it; whoever does creates it with `new`: closing it a second time, once hidden,
// unloads (deletes) it.
#include <QDialog>

class QPushButton;

class frmSQLServer : public QDialog {
    Q_OBJECT
public:
    explicit frmSQLServer(QWidget* parent = nullptr);

    // True once the user asked to connect again.
    bool TryAgain = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void cmdLigar_Click();
    void cmdSair_Click();

    QPushButton* cmdLigar_;
    QPushButton* cmdSair_;
};
