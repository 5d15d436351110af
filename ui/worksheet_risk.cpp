// Risk at a glance on the worksheet: the bands of the results and of the
// CLI, the limiting factors and the redesign guide, shown and cleared with
// the figures they belong to.

#include "main_window.h"

#include "band_look.h"
#include "banded_grid_model.h"
#include "error.h"
#include "job_grid_pane.h"
#include "job_risk.h"
#include "limiting_factor.h"
#include "message_sink.h"
#include "number_text.h"
#include "redesign_guide.h"
#include "relayout.h"
#include "task_checks.h"
#include "risk_guide_pane.h"
#include "whole_text.h"
#include "worksheet_pane.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// The entry box of each factor of the guide, in GuideFactor order; -1 for
// the coupling, which is a list.
constexpr int GuideBoxes[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, -1};

}  // namespace

void frmMain::ConnectRiskViews()
{
    m_jobGridPane->bandedGrid->setBandFor(
        [this](int row, int col) { return GridCellBand(m_work.grid(), m_work.job(), row, col); });
    // A job whose tasks differ in their units names each task's in the grid.
    m_jobGridPane->bandedGrid->setUnitFor([this](int row) -> QString {
        return UnitsBesideTaskName(m_work.job().Tasks(),
                                   m_work.grid().text(row, JobGrid::ColName));
    });
    connect(this, &frmMain::jobTasksChanged, m_jobGridPane->bandedGrid, &BandedGridModel::refresh);
    connect(m_worksheetPane->guidePane, &RiskGuidePane::useValue, this, &frmMain::UseGuideValue);
    connect(m_worksheetPane->guidePane, &RiskGuidePane::useChanges, this, &frmMain::UseGuideChanges);
    connect(this, &frmMain::jobTasksChanged, this, &frmMain::ShowJobGuide);
}

void frmMain::ShowJobGuide()
{
    const std::vector<CTask> tasks = TasksOf(m_work.job());
    std::optional<JobGuide> guide;
    if (!tasks.empty()) {
        // The table's failure is told by the guide's own note, not again
        // in a message box.
        RecordingMessageSink quiet;
        ScopedMessageSink scope(&quiet);
        guide = JobGuideFor(tasks);
    }
    m_worksheetPane->guidePane->setJobGuide(std::move(guide));
}

void frmMain::ShowTaskRisk(RiskBand filiBand, RiskBand stliBand)
{
    m_worksheetPane->clearResultMarks();
    const QString fili = lblTask[WorksheetPane::FILIResult]->text();
    const QString stli = lblTask[WorksheetPane::STLIResult]->text();
    m_worksheetPane->showResultBand(WorksheetPane::FILIResult, filiBand,
                                  BandSentence(QStringLiteral("FILI"), fili, filiBand));
    m_worksheetPane->showResultBand(WorksheetPane::STLIResult, stliBand,
                                  BandSentence(QStringLiteral("STLI"), stli, stliBand));
    const CTask& task = m_work.job().Task();
    try {
        const std::vector<MultiplierNote> notes = LimitingFactors(task);
        for (size_t i = 0; i < notes.size() && i < 9; ++i) {
            const int index = static_cast<int>(i);
            m_worksheetPane->markLimiting(index, notes[i].limiting, notes[i].text);
            if (auto* label = dynamic_cast<WholeTextLabel*>(lblTask[index]))
                label->setNote(label->text(), notes[i].text);
        }
    } catch (const BrennockError&) {
        // The results row itself was computed; only the marks are left out.
    }
    try {
        m_worksheetPane->guidePane->showGuide(GuideFor(task), stliBand, filiBand);
    } catch (const BrennockError&) {
        m_worksheetPane->guidePane->clearGuide();
    }
    RelayoutUpToWindow(m_worksheetPane->resultNote(WorksheetPane::STLIResult));
}

void frmMain::ClearTaskRisk()
{
    m_worksheetPane->clearResultMarks();
    for (int index = 0; index < 9; ++index) {
        if (auto* label = dynamic_cast<WholeTextLabel*>(lblTask[index]))
            label->setNote(QString(), QString());
    }
    m_worksheetPane->guidePane->clearGuide();
}

QString frmMain::ShowCLIRisk()
{
    const CLIRisk risk = m_work.cliRisk();
    const QString said = CLISentence(lblCLI->text(), risk);
    // The tooltip keeps the reason on a line of its own.
    const QString tip = CLISentence(lblCLI->text(), risk, true);
    m_jobGridPane->showCLIBand(risk.band, tip);
    RelayoutUpToWindow(m_jobGridPane->lblCLIBand);
    if (auto* cli = dynamic_cast<WholeTextLabel*>(lblCLI))
        cli->setNote(lblCLI->text(), tip);
    return said;
}

void frmMain::ClearCLIRisk()
{
    m_jobGridPane->showCLIBand(std::nullopt);
}

void frmMain::UseGuideValue(const GuideLine& line)
{
    if (line.status != GuideStatus::Reached || line.needed.isEmpty())
        return;
    const int box = GuideBoxes[static_cast<int>(line.factor)];
    if (box < 0) {
        const int index = cboTask->findText(line.needed, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            cboTask->setCurrentIndex(index);
        cboTask->setFocus();
        return;
    }
    // As typed over the whole box, so that Undo brings the old value back.
    const auto type = [this](int index, const QString& value) {
        QLineEdit* edit = txtTask[index];
        edit->setFocus();
        edit->selectAll();
        edit->insert(value);
    };
    // A lower maximum that needs a lower average brings both.
    if (!line.neededAverage.isEmpty())
        type(GuideBoxes[static_cast<int>(GuideFactor::AvgWgt)], line.neededAverage);
    type(box, line.needed);
}

void frmMain::UseGuideChanges(const std::vector<GuideChange>& changes)
{
    for (const GuideChange& change : changes) {
        GuideLine line;
        line.factor = change.factor;
        line.status = GuideStatus::Reached;
        line.key = change.key;
        line.unit = change.unit;
        line.now = change.now;
        line.needed = change.needed;
        UseGuideValue(line);
    }
}
