/*
 * Builds the main window, places it on the screen and keeps what the rest works on: the database
 * session and m_work, which holds the job, its grid and its CLI. The worksheet controls come
 * first, then an empty job, then the menu and the commands that drive both. The panes read m_work
 * through pointers and callbacks, so a replaced job reaches them without rebuilding. Closing is
 * put to the commands, which may refuse it.
 */
#include "main_window.h"

#include "all_jobs_pane.h"
#include "compare_pane.h"
#include "job_chart_pane.h"
#include "job_grid_pane.h"
#include "job_header_pane.h"
#include "notes_pane.h"
#include "main_menu.h"
#include "report_commands.h"
#include "screen_fit.h"
#include "worksheet_buttons.h"
#include "worksheet_pane.h"
#include "worksheet_twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

frmMain::frmMain(std::unique_ptr<CDatabase> database, QWidget* parent)
    : QMainWindow(parent), m_database(std::move(database))
{
    setWindowTitle(QStringLiteral("Brennock II - - NIOSH Lifting Equation for Multitask Jobs"));
    // The order matters. Form_Load fills the coupling list that buildWindow makes, and
    // buildJobPanes needs the header area, the views and the notes pane. placeOnScreen comes last
    // because it measures the finished contents.
    buildWindow();
    Form_Load();
    buildJobPanes();

    placeOnScreen();
}

void frmMain::buildJobPanes()
{
    auto* menu = new MainMenu(menuBar());
    auto* header = new JobHeaderPane(headerArea);
    headerArea->layout()->addWidget(header);
    auto* allJobs = new AllJobsPane(views);
    // A page's index must equal its View value, so pages from 1 up are taken out before All Jobs
    // goes in at 1 and Compare at 2. buildWindow adds just page 0.
    while (views->count() > AllJobsView)
        views->removeWidget(views->widget(AllJobsView));
    views->insertWidget(AllJobsView, allJobs);
    auto* compare = new ComparePane(views);
    views->insertWidget(CompareView, compare);
    views->setCurrentIndex(WorksheetView);
    m_commands = new MainMenuCommands(*this, menu, header, allJobs, compare);
}

// Form_Unload gives true to refuse. WindowClosing therefore runs only when the window really goes,
// and before the event is accepted.
void frmMain::closeEvent(QCloseEvent* event)
{
    if (m_commands->Form_Unload()) {
        event->ignore();
    } else {
        m_commands->WindowClosing();
        event->accept();
    }
}

// The window's drawn size, but never smaller than its contents need in the
// user's font; centred on the screen it opens on.
void frmMain::placeOnScreen()
{
    // At 1440 twips to the inch, 11325 by 8310 is 755 by 554 pixels on a 96 dpi screen. expandedTo
    // then takes the larger value in each direction: a hint of 800 by 500 gives 800 by 554.
    const QSize drawn(TwipsToPixelsX(this, 11325), TwipsToPixelsY(this, 8310));
    QSize size = drawn.expandedTo(sizeHint());
    if (const QScreen* screen = this->screen()) {
        // On a small screen the window fits the screen, frame and all; the
        // worksheet scrolls.
        const QRect available = screen->availableGeometry();
        // Bounded after it was expanded, so the screen's limit wins over the size the contents ask
        // for.
        size = size.boundedTo(RoomOnScreen(*this));
        setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available));
    } else {
        resize(size);
    }
}

void frmMain::showEvent(QShowEvent* event)
{
    // Header fields and menus come after construction and may need more room
    // than the window was given then.
    if (!m_shownOnce) {
        // The check is made at the first showing only, so that hiding and showing the window again
        // keeps the size the user gave it. A restored placement is left alone even when it is
        // smaller than the hint.
        m_shownOnce = true;
        const QSize hint = sizeHint();
        if (!m_placementRestored && (width() < hint.width() || height() < hint.height()))
            placeOnScreen();
    }
    QMainWindow::showEvent(event);
}

bool frmMain::RestorePlacement(const QByteArray& geometry)
{
    // Stays false when the geometry cannot be read, so showEvent may still enlarge the window.
    m_placementRestored = restoreGeometry(geometry);
    return m_placementRestored;
}

frmMain::~frmMain()
{
    // The grid model is a member and goes before the child widgets; the view
    // and its banded model must not outlive it.
    m_jobGridPane->releaseGrid();
}

frmMain::View frmMain::currentView() const
{
    switch (views->currentIndex()) {
    case AllJobsView: return AllJobsView;
    case CompareView: return CompareView;
    // Any other index, also the -1 of an empty stack, counts as the worksheet.
    default: return WorksheetView;
    }
}

void frmMain::showView(View view)
{
    views->setCurrentIndex(view);
}

void frmMain::setDatabase(std::unique_ptr<CDatabase> database)
{
    m_database = std::move(database);
}

// Each call makes a store on the session in use at that moment; after setDatabase, ask again.
JobStore frmMain::jobStore(const QString& source) const
{
    return JobStore(m_database ? m_database->db() : nullptr, source);
}

// Replaces the job alone. The counter, buttons, grid and CLI box follow in JobReplaced.
void frmMain::setJob(std::unique_ptr<CJob> job)
{
    m_work.setJob(std::move(job));
}

void frmMain::buildWindow()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    views = new QStackedWidget(central);
    views->setObjectName(QStringLiteral("views"));
    worksheetPage = new QWidget(views);
    worksheetPage->setObjectName(QStringLiteral("worksheetPage"));
    auto* page = new QVBoxLayout(worksheetPage);
    page->setContentsMargins(12, 8, 12, 8);
    page->setSpacing(8);

    headerArea = new QWidget(worksheetPage);
    headerArea->setObjectName(QStringLiteral("headerArea"));
    auto* headerLayout = new QVBoxLayout(headerArea);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    // 2160 twips, an inch and a half, kept free for the header that buildJobPanes puts in later.
    headerArea->setMinimumHeight(TwipsToPixelsY(this, 2640 - 480));
    page->addWidget(headerArea);

    auto* rule = new QFrame(worksheetPage);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    page->addWidget(rule);

    m_jobGridPane = new JobGridPane(&m_work.grid());
    m_jobTabs = new QTabWidget;
    m_jobTabs->setObjectName(QStringLiteral("m_jobTabs"));
    m_jobTabs->setDocumentMode(true);
    m_jobTabs->addTab(m_jobGridPane, QStringLiteral("Job Grid"));
    // m_commands is still null here and is read when the chart asks for its report, so the chart
    // must not ask before buildJobPanes has run.
    m_chartPane = new JobChartPane([this] { return m_commands->report->CurrentReport(); }, &m_work.grid());
    m_jobTabs->addTab(m_chartPane, QStringLiteral("Chart"));
    // Asks for the job at each use, because setJob releases the old one and a kept reference would
    // dangle.
    m_notesPane = new NotesPane([this]() -> CJob& { return m_work.job(); });
    m_jobTabs->addTab(m_notesPane, QStringLiteral("Notes and Photos"));
    connect(this, &frmMain::jobTasksChanged, m_notesPane, &NotesPane::showJob);
    buttonsFrame = new WorksheetButtons;
    m_worksheetPane = new WorksheetPane(m_jobTabs, buttonsFrame, worksheetPage);
    page->addWidget(m_worksheetPane, 1);
    // The worksheet scrolls where the screen is too small for it, rather
    // than make the window larger than the screen.
    auto* worksheetArea = new FittingScrollArea(views);
    worksheetArea->setObjectName(QStringLiteral("worksheetArea"));
    worksheetArea->setWidget(worksheetPage);
    views->addWidget(worksheetArea);
    column->addWidget(views, 1);

    lblCounter = new QLabel(central);
    lblCounter->setObjectName(QStringLiteral("lblCounter"));
    lblCounter->setFrameShape(QFrame::Panel);
    lblCounter->setFrameShadow(QFrame::Sunken);
    lblCounter->setMargin(2);
    lblCounter->setIndent(6);
    lblCounter->setMinimumHeight(lblCounter->fontMetrics().height() + 8);
    column->addWidget(lblCounter);
    setCentralWidget(central);

    // The panes make these controls; the window keeps pointers under the same numbers. There is no
    // box 8, so txtTask[8] stays null, which is why the loop below tests each entry.
    for (const WorksheetPane::Box box : WorksheetPane::Boxes)
        txtTask[box] = m_worksheetPane->box(box);
    cboTask = m_worksheetPane->cboTask;
    chkDestControl = m_worksheetPane->chkDestControl;
    lblTask = m_worksheetPane->results();
    lblWeight = m_worksheetPane->lblWeight;
    lblCLI = m_jobGridPane->lblCLI;
    grdJobView = m_jobGridPane->grdJob;
    cmdTasks = buttonsFrame->cmdTasks;

    for (int index = 0; index < static_cast<int>(txtTask.size()); ++index) {
        if (txtTask[index])
            connect(txtTask[index], &QLineEdit::textChanged, this,
                    [this, index] { txtTask_Change(index); });
    }
    connect(cboTask, &QComboBox::currentIndexChanged, this, &frmMain::EntryEdited);
    connect(chkDestControl, &QCheckBox::stateChanged, this, &frmMain::EntryEdited);
    for (int index = 0; index < static_cast<int>(cmdTasks.size()); ++index)
        connect(cmdTasks[index], &QPushButton::clicked, this,
                [this, index] { cmdTasks_Click(index); });
    connect(m_jobGridPane, &JobGridPane::rowClicked, this, &frmMain::grdJob_Click);
    m_jobGridPane->setCellNote([this](int row, int col) { return IndexNote(row, col); });
    ConnectRiskViews();
}

void frmMain::Form_Load()
{
    m_work.setJob(std::make_unique<CJob>());
    cboTask->clear();
    // The first item is selected as the list fills, which already runs EntryEdited, at a time when
    // m_commands is still null.
    cboTask->addItems({QStringLiteral("Good"), QStringLiteral("Fair"), QStringLiteral("Poor")});
    // A list that gets its first items selects the first; the coupling starts
    // blank until the analyst picks one.
    cboTask->setCurrentIndex(-1);
    m_work.grid().InitJobGrid();
    // The constant for pounds; the weight command changes it when kilograms are chosen.
    varLC = 51;
}
