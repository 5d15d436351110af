#pragma once

#include "job_targets.h"

#include <QListWidget>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class CJob;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// lstTasks: stored tasks by name, each entry carrying its task ID as item
// data. A click on an entry (or Enter on it, or moving onto it with the
// keyboard) is passed on as taskClicked.
//
// A stored task's entry shows under its name what tells it from others of
// the same name: its weights, frequency and STLI with its band, and the job
// it comes from where the list holds tasks of many jobs (DetailRole; the
// whole of it in the entry's tooltip).
class TaskList : public QListWidget, public TaskListTarget {
    Q_OBJECT
public:
    static constexpr int DetailRole = Qt::UserRole + 1;

    explicit TaskList(QWidget* parent = nullptr);

    void clearItems() override;
    void addItem(const QString& text, int32_t itemData) override;
    void addTask(const TaskListEntry& entry) override;

    // The line under the task's name: "job 12 Packing · 22/30 lb · 2 lifts/min
    // · STLI 1.2046 Increased" (the job left out when `withJob` is false).
    static QString EntryDetail(const TaskListEntry& entry, bool withJob);
    // Whether entries name their job: a list of every stored task does, the
    // list of one job's tasks does not (its heading names the job).
    void setShowsJobs(bool shown) { m_showsJobs = shown; }

    int32_t itemData(int row) const;

    // What a click on the current entry does: taskClicked with its item data.
    void lstTasks_Click();

signals:
    void taskClicked(int32_t lTaskID);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_showsJobs = false;
};

// The job header: Department, Job Title, Analyst and Date boxes on the left,
// the multi-line Job Description in the middle and lstTasks on the right.
class JobHeaderPane : public QWidget {
    Q_OBJECT
public:
    enum Field { Department = 0, JobTitle = 1, Analyst = 2, Date = 3, JobDescription = 4 };
    static constexpr int FieldCount = 5;

    explicit JobHeaderPane(QWidget* parent = nullptr);

    // txtInfo(0..4); index 4 is the multi-line description.
    QString txtInfo(int Index) const;
    void setTxtInfo(int Index, const QString& text);
    QWidget* txtInfoBox(int Index) const;
    QLabel* lblInfo(int Index) const { return m_labels.at(Index); }

    TaskList* lstTasks = nullptr;
    // The heading over lstTasks: what the list holds.
    QLabel* lblTasks = nullptr;
    // The list's heading for what it holds now: the tasks of a job, every
    // stored task, or nothing yet.
    void ShowTasksOfJob(int32_t jobId, const QString& title);
    void ShowAllStoredTasks();
    void ShowNoTasks();

    // Blanks the five boxes in index order.
    void ClearJobInfo();
    // The boxes may be read and copied from, not edited (an earlier
    // revision shown read-only).
    void setReadOnly(bool readOnly);
    // The job's header into the boxes; the date in the locale's short form
    // with a four-digit year.
    void ShowJobInfo(const CJob& job);
    // The boxes into the job's header. The date is read first: when the Date
    // box does not hold a date, throws BrennockError (TypeMismatch) with a
    // description for the user and changes nothing.
    void ReadJobInfo(CJob& job) const;

    // Beside the Date box: the date in full as the box's text is read
    // ("16 Dec 2026"), or that it is not a date. Checked when the box is
    // left (or Return is pressed in it) and whenever the program fills the
    // box; cleared while the text is being edited.
    QLabel* lblDateRead = nullptr;
    void CheckDate();

private:
    std::array<QLineEdit*, 4> m_lines{};
    QPlainTextEdit* m_description = nullptr;
    std::array<QLabel*, FieldCount> m_labels{};
};
