#pragma once
// The main window: the function list on the left and the pending-issues desk on the
// right (category tree, issue list, detail pane of the selected issue).
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <array>
#include <functional>

#include "Shared_Modules/modErrors.h"
#include "platform/com/Com.h"

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace sm {
class FormLayout;
}

namespace desk {

class frmMainContactos : public QWidget {
    Q_OBJECT
public:
    explicit frmMainContactos(QWidget* parent = nullptr);
    ~frmMainContactos() override;

    // Load: sizes the window to the screen, dates it, shows the profile name, builds
    // the category tree and fills the list of "Assuntos por Resolver".
    void Form_Load();

    // Function list.
    Q_INVOKABLE void Run(int Index);
    Q_INVOKABLE void RunFactura();

    // Desk.
    Q_INVOKABLE void Fill_Pendentes();
    Q_INVOKABLE void GetTotais();
    Q_INVOKABLE void Show_Pendente(int ID);
    Q_INVOKABLE void Limpar_Pendente();
    Q_INVOKABLE void ListView1_DblClick();
    Q_INVOKABLE void RemoteKey(const QVariant& ID, const QVariant& Flag = QVariant());
    // The window a caller object names as its own.
    Q_PROPERTY(qlonglong hwnd READ hwnd)
    qlonglong hwnd();

    void TreeView1_NodeClick(QTreeWidgetItem* node);
    void ListView1_ItemClick(QTreeWidgetItem* item);
    void mnAssuntosPendentesCriar_Click();
    void FXFriendlyName_DblClick();
    void FXSite_Click();

    // The latest communications object (tests look at it).
    com::Object CommunicationsObject() const { return communications_; }
    static QString SiteAddress();

    static sm::ErrorContext Errors();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildFunctionList();
    void buildDesk();
    void anchors(sm::FormLayout& l);
    void fitToScreen();
    QTreeWidgetItem* node(const QString& key) const;
    // The issue's fields and message in the pane.
    void showIssue(int ID);
    // The list's heading: the category chosen, with its count once read.
    void showHeading();
    // The list and counts not read: no issue, no count, and the notice in the list's place.
    void showNotRead();

    sm::FormLayout* layout_ = nullptr;
    com::Object communications_;
    bool pressed_ = false;

public:
    // Named controls (objectName as the window's own).
    QLabel* imgTop = nullptr;
    QLabel* imgBar = nullptr;
    QLabel* imgFundo = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* FXData = nullptr;
    QLabel* FXSite = nullptr;
    QLabel* FXFriendlyName = nullptr;
    QLabel* Label9 = nullptr;
    QFrame* Line1 = nullptr;
    QLabel* Label1 = nullptr;
    QFrame* Line2 = nullptr;
    std::array<QLabel*, 16> Item{};
    std::array<QLabel*, 16> Seta{};
    std::array<QFrame*, 16> Sub{};
    QLabel* Label4 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* ListView_Back = nullptr;
    QFrame* Doc_Back = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    // Over the list, in place of the issues, when the category's list was not read.
    QLabel* ListView1_NotRead = nullptr;
    QLineEdit* FXAssunto = nullptr;
    QLineEdit* FXContacto = nullptr;
    QLineEdit* FXRecebidoPor = nullptr;
    QLineEdit* FXEstado = nullptr;
    QLineEdit* FXDataHora = nullptr;
    QTextEdit* FXDescrit = nullptr;
    // Over the issue's message, the pane's other fields empty, when the issue clicked was
    // not read.
    QLabel* FXDescrit_NotRead = nullptr;
    QLabel* Label_Recebido_Por = nullptr;
    QLabel* Label_Estado = nullptr;
    QLabel* Label_Data_Aviso = nullptr;
    QLabel* Label_Icon_Contacto = nullptr;
    QFrame* Line3 = nullptr;
    QMenu* mnAssuntosPendentes = nullptr;
    QAction* mnAssuntosPendentesAbrir = nullptr;
    QAction* mnBarAssuntos = nullptr;
    QAction* mnAssuntosPendentesCriar = nullptr;
};

// The main window of this session, or nullptr.
frmMainContactos* MainWindow();

// Keys of the desk's categories.
namespace category {
inline const char* Root = "#AssuntosPendentes";
inline const char* PorResolver = "#AssuntosPendentesPorResolver";
inline const char* Respondidos = "#AssuntosPendentesRespondidos";
inline const char* Resolvidos = "#AssuntosPendentesResolvidos";
inline const char* Agendados = "#AssuntosPendentesAgendados";
}  // namespace category

// The text added after an issue's subject in a category's list. `now` is the
// server's clock.
QString IssueSuffix(const QString& categoryKey, const QVariant& datahora, const QVariant& contacto,
                    const QDateTime& now);

}  // namespace desk
