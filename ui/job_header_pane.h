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
class TaskList : public QListWidget, public TaskListTarget {
    Q_OBJECT
public:
    explicit TaskList(QWidget* parent = nullptr);

    void clearItems() override;
    void addItem(const QString& text, int32_t itemData) override;

    int32_t itemData(int row) const;

    // What a click on the current entry does: taskClicked with its item data.
    void lstTasks_Click();

signals:
    void taskClicked(int32_t lTaskID);

protected:
    void keyPressEvent(QKeyEvent* event) override;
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

    // Blanks the five boxes in index order.
    void ClearJobInfo();
    // The job's header into the boxes; the date in the locale's short form
    // with a four-digit year.
    void ShowJobInfo(const CJob& job);
    // The boxes into the job's header. The date is read first: when the Date
    // box does not hold a date, throws BrennockError (TypeMismatch) with a
    // description for the user and changes nothing.
    void ReadJobInfo(CJob& job) const;

private:
    std::array<QLineEdit*, 4> m_lines{};
    QPlainTextEdit* m_description = nullptr;
    std::array<QLabel*, FieldCount> m_labels{};
};
