/*
 * Builds the window for either statement from one constructor argument, which picks the caption,
 * the workbook name and the progress maximum. The load sets both periods from the server's year.
 * "&Construir" and the hidden "&Imprimir" both go through buildAndHand into DoReport, which runs
 * report inside counted. report opens the template into workbook_, writes the two period headings
 * and the figures through ExcelChange, and saves the workbook to the desktop path. ExcelChange
 * needs workbook_ open, so it only writes while report runs. A failure goes either to the
 * lost-read box or to tellFailed and then buildFailed.
 */
#include "reports/frmBalanco.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <cerrno>

#include "Shared_Modules/Formats.h"
#include "Shared_Modules/Money.h"
#include "Shared_Modules/modCode.h"
#include "Shared_Modules/modDirectorios.h"
#include "Shared_Modules/modLayout.h"
#include "Shared_Modules/modLostWrites.h"
#include "Shared_Modules/modRtfTemplate.h"
#include "platform/error/Error.h"
#include "platform/files/Modes.h"
#include "platform/files/SafeWrite.h"
#include "platform/paths/Paths.h"
#include "platform/shell/Shell.h"
#include "platform/spreadsheet/Workbook.h"
#include "platform/ui/Boxes.h"
#include "platform/ui/Twips.h"
#include "reports/modReports.h"
#include "platform/dates/Dates.h"

namespace mapas {
namespace {

// Makes the label bold in place and returns it, so that it can wrap a NewLabel call in one
// expression.
QLabel* bold(QLabel* l) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Joins two dates, each written as "dd-mm-yyyy", with " : " between them. This is the text that
// report puts into the period headings of the workbook.
QString heading(const QDate& first, const QDate& last) {
    return util::FormatDate(dates::At(first), QStringLiteral("dd-mm-yyyy")) + QStringLiteral(" : ") +
           util::FormatDate(dates::At(last), QStringLiteral("dd-mm-yyyy"));
}

}  // namespace

// The name handed to ReportWindow is "frmBalanco" for the balance sheet and "frmLumet" otherwise.
// statement_ keeps the choice for every later method.
frmBalanco::frmBalanco(Statement statement, QWidget* parent)
    : ReportWindow(statement == Statement::BalanceSheet ? QStringLiteral("frmBalanco") : QStringLiteral("frmLumet"),
                   parent),
      statement_(statement) {
    // Closing the window does not delete it, so the object outlives its close and can be shown
    // again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
    // The layout is made after buildControls, because anchors refers to controls that must already
    // exist.
    layout_ = new sm::FormLayout(this, [this](sm::FormLayout& l) { anchors(l); }, Errors());
}

frmBalanco::~frmBalanco() = default;

// One name serves twice: report opens it in the templates folder and, when no output path is
// given, writes it to the desktop.
QString frmBalanco::WorkbookName() const {
    return statement_ == Statement::BalanceSheet ? QStringLiteral("Balanco.xlsx") : QStringLiteral("Lumet.xlsx");
}

int frmBalanco::ProgressMaximum() const { return statement_ == Statement::BalanceSheet ? 155 : 70; }

void frmBalanco::buildControls() {
    const QString caption = statement_ == Statement::BalanceSheet ? QString::fromUtf8("Balanço")
                                                                  : QString::fromUtf8("Demonstração de Resultados");
    setWindowTitle(caption);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    // The window is sized in twips and then pinned to that size, along with the fixed-size window
    // flag.
    ui::SetTwipsSize(this, QSize(11265, 6780));
    setFixedSize(size());
    // Neither window has an owner: both are centred on the screen.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAutoFillBackground(true);
    QPalette white = Frame1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Frame1->setPalette(white);
    ui::SetTwipsGeometry(Frame1, QRect(0, 0, 11265, 855));
    Image1 = NewLabel(Frame1, "Image1", QString(), QRect(240, 120, 600, 600));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    Label1 = bold(NewLabel(Frame1, "Label1", caption, QRect(960, 270, 6000, 375)));

    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::StyledPanel);
    ui::SetTwipsGeometry(Frame2, QRect(0, 855, 11265, 5160));
    Label2 = bold(NewLabel(Frame2, "Label2", QString::fromUtf8("Período em Análise:"), QRect(360, 300, 3600, 285)));
    Label4 = NewLabel(Frame2, "Label4", QString::fromUtf8("Data de Início:"), QRect(600, 780, 1500, 285));
    FXData_Inicio = NewDatePicker(Frame2, "FXData_Inicio", QRect(2160, 735, 1725, 315));
    Label5 = NewLabel(Frame2, "Label5", QStringLiteral("Data Fim:"), QRect(600, 1260, 1500, 285));
    FXData_Fim = NewDatePicker(Frame2, "FXData_Fim", QRect(2160, 1215, 1725, 315));
    Label3 = bold(NewLabel(Frame2, "Label3", QString::fromUtf8("Período Anterior:"), QRect(360, 2040, 3600, 285)));
    Label6 = NewLabel(Frame2, "Label6", QString::fromUtf8("Data de Início:"), QRect(600, 2520, 1500, 285));
    FXData_Inicio_AC = NewDatePicker(Frame2, "FXData_Inicio_AC", QRect(2160, 2475, 1725, 315));
    Label7 = NewLabel(Frame2, "Label7", QStringLiteral("Data Fim:"), QRect(600, 3000, 1500, 285));
    FXData_Fim_AC = NewDatePicker(Frame2, "FXData_Fim_AC", QRect(2160, 2955, 1725, 315));

    Frame3 = new QFrame(Frame2);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setFrameShape(QFrame::Box);
    ui::SetTwipsGeometry(Frame3, QRect(5400, 300, 5400, 2000));
    Label8 = NewLabel(Frame3, "Label8", QStringLiteral("Campos a incluir no resultado:"), QRect(240, 120, 4800, 330));
    // Both boxes are made checked and disabled, so they show which columns the result holds but
    // cannot be changed.
    auto shown = [this](const char* name, const QString& text, int top) {
        auto* c = new QCheckBox(text, Frame3);
        c->setObjectName(QLatin1String(name));
        c->setChecked(true);
        c->setEnabled(false);
        ui::SetTwipsGeometry(c, QRect(600, top, 4000, 300));
        return c;
    };
    FXSaldo = shown("FXSaldo", QStringLiteral("Saldo"), 660);
    FXSaldo_AC = shown("FXSaldo_AC", QStringLiteral("Saldo Acumulado"), 1140);

    // showBusy switches this label on and off around every build in report.
    Label10 = NewBusyLabel(this, QRect(240, 6240, 6000, 285));

    auto button = [this](const char* name, const QString& text, int left) {
        return ui::Control<QPushButton>(this, name, QRect(left, 6165, 1455, 435), text);
    };
    Command3 = button("Command3", QStringLiteral("&Imprimir"), 6615);
    // "&Imprimir" is built and connected but hidden, so Command3_Click runs only when it is called
    // from code.
    Command3->hide();
    Command2 = button("Command2", QStringLiteral("&Construir"), 8145);
    Command1 = button("Command1", QStringLiteral("&Fechar"), 9675);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
}

void frmBalanco::anchors(sm::FormLayout& l) {
    // order and taxa are set again before every call, so each anchor gets the same values whatever
    // an earlier call left in them.
    int order = 1, taxa = 1;
    // Frame1 stretches across the width, and Frame2 stretches across and down. Command1 moves
    // across and down, while Command2 and Command3 only move down.
    l.Rpl_Expand_Along(Frame1, order, taxa);
    order = 1; taxa = 1;
    l.Rpl_Expand_Along(Frame2, order, taxa);
    order = 1; taxa = 1;
    l.Rpl_Expand_Bottom(Frame2, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Along(Command1, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Bottom(Command1, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Bottom(Command2, order, taxa);
    order = 2; taxa = 1;
    l.Rpl_Move_Bottom(Command3, order, taxa);
}

void frmBalanco::Form_Load() {
    sm::guarded(Errors(), QStringLiteral("Form_Load"), [&] {
        // SaveSize runs first, so the layout records the size the window was built with before any
        // date is set.
        layout_->SaveSize();
        const std::optional<int> now = ServerYear();
        if (!now) return;  // the pickers keep their dates
        // For server year Y, the period in analysis runs from 1 January to 31 December of Y-1, and
        // the previous period covers the same days of Y-2.
        const int year = *now;
        FXData_Inicio->setDate(QDate(year - 1, 1, 1));
        FXData_Fim->setDate(QDate(year - 1, 12, 31));
        FXData_Inicio_AC->setDate(QDate(year - 2, 1, 1));
        FXData_Fim_AC->setDate(QDate(year - 2, 12, 31));
    });
}

void frmBalanco::Command1_Click() {
    sm::guarded(Errors(), QStringLiteral("Command1_Click"), [&] { close(); });
}

void frmBalanco::Command2_Click() {
    // Both buttons run the same DoReport. Only the verb handed to buildAndHand differs: "open"
    // here and "print" for Command3.
    buildAndHand(QStringLiteral("open"), QStringLiteral("Command2_Click"), [this](QString& f) { return DoReport(f); });
}

void frmBalanco::Command3_Click() {
    buildAndHand(QStringLiteral("print"), QStringLiteral("Command3_Click"), [this](QString& f) { return DoReport(f); });
}

void frmBalanco::ExcelChange(const QString& Ref, const QVariant& Valor) {
    sm::guarded(Errors(), QStringLiteral("ExcelChange"), [&] {
        // ExcelChange works only while report holds an open workbook. Any other call throws inside
        // the guard.
        if (!workbook_ || !workbook_->isOpen())
            throw err::objectNotSet();
        // A value that reads as money is written as a number with '.' as its decimal mark, unless
        // it is a string. Strings stay text even when they read as amounts.
        if (const auto m = util::Money::fromVariant(Valor);
            m && Valor.typeId() != QMetaType::QString)
            workbook_->write(Ref, spreadsheet::Number{m->toString(QLatin1Char('.'))});
        else
            workbook_->write(Ref, util::ValueText(Valor));
    });
}

// The workbook goes where the user will look for it: the desktop folder is made when the
// user has none yet.
void frmBalanco::save(const QString& outFile) {
    const QString folder = QFileInfo(outFile).absolutePath();
    // The folder is made only when it is missing. errno is read right after makeFolder fails;
    // EEXIST becomes ENOTDIR because the isDir check already found no folder there.
    if (!QFileInfo(folder).isDir() && !files::makeFolder(folder)) {
        // Something that is no folder in the way reads as "exists".
        const int code = errno == EEXIST ? ENOTDIR : errno;
        throw err::accessError(QStringLiteral(" (%1: %2)").arg(folder, files::ReasonText(code)));
    }
    // Writes the workbook held in memory to outFile.
    workbook_->save(outFile);
}

// A build that failed is told to the user, whatever step failed, so that a statement
// never silently fails to appear (a file in use has its own message); then the failure
// is reported as any other. A failed save names the folder that refused the workbook.
void frmBalanco::tellFailed(const QString& outFile, const std::exception& e, bool saving) {
    // Describe yields a code and a text. The text goes at the end of the box, after the sentence
    // naming the file.
    const auto d = sm::Describe(e);
    if (d.first == sm::PermissionDenied) return;
    // Before report has settled an output path, the workbook name is used for the file name in the
    // box.
    const QFileInfo target(outFile.isEmpty() ? WorkbookName() : outFile);
    // A save failure names the file and its folder. Any other failure names only the file.
    const QString told =
        saving ? QString::fromUtf8("Não foi possível gravar o ficheiro %1 na pasta %2. ")
                     .arg(target.fileName(), QDir::toNativeSeparators(target.absolutePath()))
               : QString::fromUtf8("Não foi possível construir o ficheiro %1. ").arg(target.fileName());
    ui::MessageBox(told + d.second, ui::OKOnly | ui::Critical, QString::fromUtf8("Impressões"));
}

QString frmBalanco::DoReport(QString& OutFile) {
    return counted([&] { return report(OutFile); });
}

// The result is a text: the path written, or "False". Callers tell the cases apart by that text.
QString frmBalanco::report(QString& outFile) {
    const QString failed = QStringLiteral("False");
    // saving turns true just before save, so the catch can tell a failed write from a failed read
    // or fill.
    bool saving = false;
    try {
        showBusy(Label10, true);
        const QString templates = sm::TemplatesFolder();
        // An empty templates folder stops the build before anything opens. The busy label is
        // cleared on this path and on every other way out.
        if (templates.isEmpty()) {
            showBusy(Label10, false);
            return failed;
        }
        // With no path given, the statement goes to the desktop under WorkbookName.
        if (outFile.isEmpty()) outFile = sm::GetSpecialFolder(sm::CSIDL_DESKTOP) + QLatin1Char('/') + WorkbookName();
        // An earlier statement is replaced only when the user says so.
        if (QFileInfo::exists(outFile) &&
            ui::MessageBox(QString::fromUtf8("Já existe o ficheiro %1 no Ambiente de Trabalho. Deseja substituí-lo?")
                               .arg(QFileInfo(outFile).fileName()),
                           ui::YesNo | ui::Question, QString::fromUtf8("Impressões")) != ui::Yes) {
            showBusy(Label10, false);
            return failed;
        }

        // The template is read into memory and the statement written over the output
        // only once it is filled.
        progress_ = com::createObject(QStringLiteral("ProgressBar.General"));
        // workbook_ holds the opened template for ExcelChange to write into. It is closed and
        // reset after a successful save.
        workbook_ = std::make_unique<spreadsheet::Workbook>();
        workbook_->open(templates + QLatin1Char('/') + WorkbookName());
        // The maximum is kept in progressMaximum_ and passed to "Iniciar" with the message and the
        // window title.
        progressMaximum_ = ProgressMaximum();
        QVariantList start{progressMaximum_, QStringLiteral("Lendo os registos, aguarde alguns momentos . . ."),
                           QStringLiteral("Processamento")};
        com::call(progress_.get(), QStringLiteral("Iniciar"), start);

        // The four dates are read from the pickers when the build starts, so edits made during a
        // build do not count.
        const StatementPeriods periods{FXData_Inicio->date(), FXData_Fim->date(), FXData_Inicio_AC->date(),
                                       FXData_Fim_AC->date()};
        ExcelChange(QStringLiteral("<data_1>"), heading(periods.inicio, periods.fim));
        ExcelChange(QStringLiteral("<data_2>"), heading(periods.inicioAc, periods.fimAc));
        // WriteFigures gets two callbacks. One writes each value through ExcelChange; the other
        // advances the progress display by one with "setvalor".
        WriteFigures(
            statement_, periods, [this](const QString& ref, const QVariant& value) { ExcelChange(ref, value); },
            [this] { com::call(progress_.get(), QStringLiteral("setvalor"), {1}); });

        com::call(progress_.get(), QStringLiteral("terminar"));
        // A file the office suite holds open is in use.
        const QFileInfo target(outFile);
        if (QFileInfo::exists(target.dir().filePath(QStringLiteral(".~lock.") + target.fileName() + QLatin1Char('#'))))
            throw err::permissionDenied();
        saving = true;
        save(outFile);
        workbook_->close();
        workbook_.reset();
        showBusy(Label10, false);
        return outFile;
    } catch (const std::exception& e) {
        // The progress display is ended under its own guard, so a failure there cannot replace the
        // error being handled.
        if (progress_) sm::guarded(Errors(), QStringLiteral("DoReport"), [&] {
            com::call(progress_.get(), QStringLiteral("terminar"));
        });
        if (workbook_) workbook_->close();
        showBusy(Label10, false);
        // A read cut by a lost link: the workbook was never saved, so the one on the
        // desktop (if any) is an earlier statement, and the box says this one was not made.
        const sm::ReadTexts lost = sm::ReadTextsOf(statement_ == Statement::BalanceSheet
                                                       ? QString::fromUtf8("o balanço")
                                                       : QString::fromUtf8("a demonstração de resultados"),
                                                   statement_ != Statement::BalanceSheet, WorkbookName(),
                                                   QString::fromUtf8("Impressões"));
        // A failed save never reaches the lost-read box. Otherwise TellLostRead decides first, and
        // only an error it does not take goes to tellFailed and buildFailed.
        if (saving || !sm::TellLostRead(e, Errors(), QStringLiteral("DoReport"), lost)) {
            tellFailed(outFile, e, saving);
            buildFailed(e);
        }
        return failed;
    }
}

}  // namespace mapas
