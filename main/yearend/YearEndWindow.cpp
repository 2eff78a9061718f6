#include "main/yearend/YearEndWindow.h"

#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

#include "Shared_Modules/modControlFill.h"
#include "Shared_Modules/modControls.h"
#include "Shared_Modules/modData.h"
#include "Shared_Modules/modFechos.h"
#include "Shared_Modules/modLostWrites.h"
#include "main/yearend/Posting.h"
#include "main/session/SessionValues.h"
#include "main/session/modGeneral.h"
#include "platform/ado/Errors.h"
#include "platform/error/Error.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/BusyPointer.h"
#include "platform/dates/Dates.h"

namespace yearend {
namespace {

// A year the statements can hold: four digits from 1901 on (the year before the first
// is still a date).
bool wholeYear(const QString& text, int& year) {
    bool ok = false;
    const int y = text.trimmed().toInt(&ok);
    if (!ok || y < 1901 || y > 9999) return false;
    year = y;
    return true;
}

// The cause of a run that failed, as its box tells the user, where the error's number
// says it; empty otherwise.
// - A wait that ran out (DatabaseBusy: the runs' turn, the closings or the counter held by
//   another connection past the server's lock_timeout, the whole database held by another
//   program's write on the embedded engine): another workstation is running a year-end run
//   or writing, and the run goes through once it is done.
// - A statement the server stopped (StatementStopped: the statement_timeout an
//   administrator set ran out, waiting or working, or an administrator cancelled it): no
//   other workstation need be involved, and a run stopped by the time limit stops again
//   at every try. The box says so and sends the user to the administrator, whose limit it
//   is to set; the run never lifts it.
// - A closed or broken connection, or no server: the database did not answer. (A link
//   to the server lost during the run has the one box of lost writes instead.)
QString causeOf(long number) {
    if (number == err::DatabaseBusy)
        return QStringLiteral("A base de dados está ocupada: outro posto de trabalho está a fazer um encerramento "
                              "ou uma abertura, ou a gravar. Tente de novo dentro de momentos.");
    if (number == err::StatementStopped)
        return QStringLiteral("O servidor da base de dados interrompeu o trabalho: uma instrução excedeu o tempo "
                              "limite ou foi cancelada por um administrador. Fale com o administrador da base de "
                              "dados.");
    if (number == err::ConnectionClosed || number == err::ServerUnreachable)
        return QStringLiteral("A base de dados não respondeu.");
    return QString();
}

// The cause of a run whose link to the server was lost before its COMMIT left.
QString linkLostCause() { return QStringLiteral("A ligação à base de dados perdeu-se."); }

}  // namespace

YearEndWindow::YearEndWindow(const Texts& texts, QWidget* owner) : QWidget(owner, Qt::Window), texts_(texts) {
    setObjectName(QLatin1String(texts.objectName));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(texts.caption);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* band = new QLabel(texts.band, this);
    band->setObjectName(QStringLiteral("Label1"));
    QFont bold = band->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    band->setFont(bold);
    band->setAutoFillBackground(true);
    band->setBackgroundRole(QPalette::Window);
    band->setContentsMargins(12, 10, 12, 10);
    outer->addWidget(band);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(12, 8, 12, 8);
    FXAno = new QLineEdit(this);
    FXAno->setObjectName(QStringLiteral("FXAno"));
    FXAno->setMaximumWidth(90);
    FXTipo_Diario_ID = new QComboBox(this);
    FXTipo_Diario_ID->setObjectName(QStringLiteral("FXTipo_Diario_ID"));
    FXTipo_Diario_ID->setEditable(false);
    FXTipo_Diario_ID->setMinimumWidth(220);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setValue(0);
    grid->addWidget(new QLabel(texts.yearLabel, this), 0, 0);
    grid->addWidget(FXAno, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Diário a movimentar:"), this), 1, 0);
    grid->addWidget(FXTipo_Diario_ID, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Evolução:"), this), 2, 0);
    grid->addWidget(ProgressBar1, 2, 1);
    outer->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 12);
    buttons->addStretch();
    Command1 = new QPushButton(QStringLiteral("&OK"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    outer->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { close(); });
}

sm::ErrorContext YearEndWindow::errors() const {
    sm::ErrorContext ctx = session::MenuContext(objectName());
    ctx.reportBlank = true;
    ctx.reportClosedConnection = true;
    return ctx;
}

int YearEndWindow::info(const QString& message, int buttons) {
    return ui::MessageBox(message, buttons, windowTitle());
}

bool YearEndWindow::Load() {
    if (loaded_) return true;
    loaded_ = true;
    if (Form_Load()) return true;
    loaded_ = false;
    return false;
}

void YearEndWindow::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        // Shown without its year and journal read: it closes at once, the box having told why.
        if (!Load()) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        // Centred on the owner, or on the screen without one.
        adjustSize();
        const QWidget* owner = parentWidget() && parentWidget()->isVisible() ? parentWidget() : nullptr;
        const QRect area = owner ? owner->frameGeometry()
                                 : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    QWidget::showEvent(event);
}

bool YearEndWindow::Form_Load() {
    bool lost = false;
    sm::guarded(errors(), QStringLiteral("Form_Load"), [&] {
        try {
            const int year = session::GetServerDate().date().year() + texts_.yearOffset;
            sm::ControlFill(FXTipo_Diario_ID, session::Session().SqlServer,
                            QStringLiteral("SELECT * FROM tbZUR_Diario_Tipos WHERE descrit = ") +
                                sm::SqlField(texts_.journal, sm::SqlText) + QStringLiteral(" ORDER BY descrit"),
                            QStringLiteral("descrit"), QStringLiteral("tipo_diario_id"));
            FXAno->setText(QString::number(year));
        } catch (const std::exception& e) {
            lost = sm::TellLostRead(e, errors(), QStringLiteral("Form_Load"),
                                    sm::ReadTextsOf(QStringLiteral("o diário de ") + texts_.journal.toLower(), false,
                                                    QString(), windowTitle()));
            if (!lost) throw;
        }
    });
    return !lost;
}

void YearEndWindow::Command1_Click() {
    sm::guarded(errors(), QStringLiteral("Command1_Click"), [&] {
        if (FXAno->text().trimmed().isEmpty()) {
            info(texts_.noYear, ui::OKOnly | ui::Information);
            return;
        }
        int year = 0;
        if (!wholeYear(FXAno->text(), year)) {
            info(texts_.badYear, ui::OKOnly | ui::Information);
            return;
        }
        if (FXTipo_Diario_ID->currentIndex() < 0 || FXTipo_Diario_ID->currentText().isEmpty()) {
            info(texts_.noJournal, ui::OKOnly | ui::Information);
            return;
        }
        // An entry inside a closed period could never be saved, finalised or removed.
        const QDateTime day = texts_.yearOffset < 0 ? dates::At(QDate(year, 12, 31))
                                                    : dates::At(QDate(year, 1, 1));
        ado::Connection& cn = session::Session().SqlServer;
        // What the one box says of a run whose link to the server was lost.
        const auto lostTexts = [&] {
            sm::WriteTexts lost;
            lost.notWritten = texts_.notDone.arg(year) + QStringLiteral("\n\n") + linkLostCause();
            lost.written = texts_.written.arg(year);
            lost.unknown = texts_.unknownOutcome.arg(year);
            lost.title = windowTitle();
            return lost;
        };
        bool closed = false;
        try {
            closed = sm::IsClosedDate(day, cn);
        } catch (const ado::LinkLost& e) {
            // The run's first read: nothing was written.
            sm::TellLostWrite(cn, e, errors(), QStringLiteral("Command1_Click"), lostTexts());
            return;
        }
        if (closed) {
            sm::ShowLockedBox(QStringLiteral("Não é possivel realizar o comando! Este registo foi bloqueado."));
            return;
        }
        if (info(texts_.question, ui::YesNo | ui::Question) != ui::Yes) return;

        YearEndRequest request;
        request.year = year;
        request.journal = sm::ControlSql(FXTipo_Diario_ID, 0).toLongLong();
        request.user = session::Session().SessionUser;
        request.setMaximum = [this](int n) { ProgressBar1->setMaximum(n); };
        request.setValue = [this](int n) { ProgressBar1->setValue(n); };
        YearEndResult result;
        try {
            ui::BusyScope busy;
            result = run(request);
        } catch (const std::exception& e) {
            // The run was rolled back: the year is as it was, and the user, who said
            // "Sim", is told that nothing was written, and why where the error says it
            // (another workstation's run or write held the database past the wait, the
            // server stopped a statement, or the database did not answer). A run whose
            // link to the server was lost is told by the one box for lost writes: not
            // written; or, when the link went once the COMMIT had left, what the server
            // says of the run's transaction on the link opened again (the windows do not
            // look for earlier runs, so a user told "nada foi gravado" of a run that was
            // would make it twice). Either way the error goes to the log once.
            if (const auto fate = sm::TellLostWrite(cn, e, errors(), QStringLiteral("Command1_Click"), lostTexts())) {
                // Written: as after a run that ended well, its box already shown.
                if (*fate == sm::WriteFate::Written) close();
                return;
            }
            const auto [number, description] = sm::Describe(e);
            sm::ReportError(errors(), QStringLiteral("Command1_Click"), number, description);
            QString text = texts_.notDone.arg(year);
            if (const QString cause = causeOf(number); !cause.isEmpty()) text += QStringLiteral("\n\n") + cause;
            info(text, ui::OKOnly | ui::Critical);
            return;
        }
        switch (result.status) {
        case YearEndStatus::Done:
            info(texts_.success, ui::OKOnly | ui::Information);
            close();
            return;
        case YearEndStatus::HeaderLost:
            ui::MessageBox(QStringLiteral("ERRO 013: não foi possível criar um novo lancamento no ZUR.\n\r\n\r"
                                          "Informe a Quendra sobre este problema, indicado o conteúdo desta mensagem."),
                           ui::OKOnly | ui::Critical, QStringLiteral("ZUR"));
            return;
        case YearEndStatus::NoTarget:
            info(QStringLiteral("Erro enquanto procurar a conta de apuramento da subconta (") + result.code +
                     QStringLiteral(")"),
                 ui::OKOnly | ui::Critical);
            return;
        case YearEndStatus::TargetMissing:
            info(QStringLiteral("Erro a subconta de apuramento não existe (") + result.code + QStringLiteral(")"),
                 ui::OKOnly | ui::Critical);
            return;
        case YearEndStatus::ClosedPeriod:
            sm::ShowLockedBox(QStringLiteral("Não é possivel realizar o comando! Este registo foi bloqueado."));
            return;
        case YearEndStatus::Loop:
            info(QStringLiteral("Erro: as contas de apuramento formam um ciclo (") + result.code + QStringLiteral(")."),
                 ui::OKOnly | ui::Critical);
            return;
        }
    });
}

void ShowYearEndWindow(YearEndWindow* window, QWidget* owner) {
    // A window whose year and journal were not read is not shown: the box told why.
    if (!window->Load()) {
        delete window;
        return;
    }
    window->frmParent = owner;
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace yearend
