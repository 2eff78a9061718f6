#pragma once
// "Códigos de Lançamento": the modal list of the entry description codes, from which the
// line editor takes a code and its description. The window only shows the list and
// records how it was closed: "&OK", Enter in the list, a double click and the close box
// hide it (ending the modal display) with Cancelar false; "Cancelar" hides it with
// Cancelar true. The opener then reads Cancelar and the selected row (key "#" +
// descrit_id) and deletes the window.
#include <QDialog>
#include <QPointer>

class QFrame;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace journal {

class frmCodigosLancamento : public QDialog {
    Q_OBJECT
public:
    // Loads the list (Form_Load). `owner` is the window it is shown over.
    explicit frmCodigosLancamento(QWidget* owner = nullptr);

    QPointer<QWidget> MainForm;  // the opener; not used by the picker itself
    bool Cancelar = false;

    // The selected row's descrit_id (its key less "#"); empty without rows.
    QString SelectedKey() const;

    QFrame* Frame1 = nullptr;
    QFrame* Frame2 = nullptr;
    QLineEdit* Text1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QPushButton* Command2 = nullptr;  // "&OK"
    QPushButton* Command1 = nullptr;  // "Cancelar"

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Command1_Click();
    void Command2_Click();
    void ListView1_KeyDown(int keyCode);
    void ListView1_ColumnClick(int column);
};

}  // namespace journal
