#pragma once

#include "job_guide.h"
#include "redesign_guide.h"
#include "risk_band.h"

#include <QFrame>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// "What to change": beside the worksheet, the risk bands of the task just
// calculated with their guidance, and its redesign guide, one line per
// factor: the value now, the value that on its own brings the task's
// indices to 1.0 or below, and the indices it gives. A line's sentence is
// its tooltip and is shown in full under the list for the current line;
// "Enter this value" (or a double click) hands a line to the window, which
// puts its value into the entry row.
//
// Where no single change is enough, the two changes together that are
// (the combination of the task's guide) follow the list, with "Enter both
// values".
//
// With no task in the results row it shows the job guide instead, when the
// job has tasks: which task to change first, each task's share of the CLI,
// its best change, the CLI with it and the CLI without the task. "Calculate
// Job" brings the job guide forward too; while there are both, a button in
// the title row turns from one to the other.
//
// It shows what it is given and nothing else: the window fills it at
// "Calculate Task" and clears it with the results, so it never shows a task
// that is no longer the one in the results row; it gives it the job guide
// whenever the job's tasks change.
class RiskGuidePane : public QFrame {
    Q_OBJECT
public:
    enum Column { ColFactor, ColNow, ColTo, ColSTLI, ColFILI, Columns };
    // The job guide's columns; each task's best change is the line under it.
    enum JobGuideColumn { ColJobTask, ColJobShare, ColJobCli, ColJobCliWithout, JobGuideColumns };

    explicit RiskGuidePane(QWidget* parent = nullptr);

    // The guide for the task in the results row, with the bands of its
    // STLI and FILI.
    void showGuide(const RedesignGuide& guide, RiskBand stliBand, RiskBand filiBand);
    // No task guide: the job guide, or, for a job without tasks, a line on
    // how to get a guide.
    void clearGuide();
    // The guide of the job's tasks; nullopt for a job without tasks or one
    // whose CLI cannot be calculated. Shown whenever no task guide is.
    void setJobGuide(std::optional<JobGuide> guide);
    const std::optional<JobGuide>& jobGuide() const { return m_jobGuide; }
    // Whether the pane shows the job guide now.
    bool showsJobGuide() const;
    // Shows the job guide, if there is one, also while a task guide is
    // there (the button in the title row turns back to it).
    void showJobGuideNow();
    bool hasGuide() const { return m_guide.has_value(); }
    const std::optional<RedesignGuide>& guide() const { return m_guide; }

    // The line of the list's current row, if any.
    const GuideLine* currentLine() const;
    // Makes line `row` (GuideFactor order) the current one.
    void setCurrentLine(int row);

    QToolButton* cmdFold = nullptr;
    QToolButton* cmdSwitchGuide = nullptr;
    QLabel* lblSTLIBand = nullptr;
    QLabel* lblFILIBand = nullptr;
    QLabel* lblTableNote = nullptr;
    QTreeWidget* lstGuide = nullptr;
    QLabel* lblSentence = nullptr;
    QPushButton* cmdUseValue = nullptr;
    QLabel* lblCombined = nullptr;
    QPushButton* cmdUseCombined = nullptr;
    QLabel* lblJobGuideSummary = nullptr;
    QTreeWidget* lstJobGuide = nullptr;
    QLabel* lblJobGuideSentence = nullptr;
    QLabel* lblJobGuideTableNote = nullptr;

signals:
    // "Enter this value" on a line whose value is enough on its own.
    void useValue(const GuideLine& line);
    // "Enter both values" of the two changes together.
    void useChanges(const std::vector<GuideChange>& changes);
    void foldRequested();

private:
    void showCurrent();
    void useCurrent();
    QWidget* buildJobGuidePage();
    void showJobGuidePage();
    void showCurrentJobEntry();
    // The title row's button follows the page shown.
    void updateSwitch();
    static void showBand(QLabel* label, const QString& what, RiskBand band);
    void keepRoomFor(QLabel* label, int lines) const;

    QStackedWidget* m_pages = nullptr;
    QLabel* m_empty = nullptr;
    std::optional<RedesignGuide> m_guide;
    std::optional<JobGuide> m_jobGuide;
    QWidget* m_jobPage = nullptr;
};
