#pragma once

#include "job_comparison.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTreeWidget;

// The Compare view: two stored jobs before and after. At the top the two
// jobs by name; then the header fields that differ, each old -> new; the
// tasks matched by name, each Added, Removed, Changed (with every changed
// entry under it, old -> new) or Same, with its FILI and STLI before and
// after in their bands' colours and words; last the two CLIs with their
// bands and the difference.
//
// It shows what it is given; the commands (compare_commands.h) read the two
// jobs and answer its buttons.
class ComparePane : public QWidget {
    Q_OBJECT
public:
    enum TaskColumn { ColTask, ColStatus, ColFILIBefore, ColSTLIBefore, ColFILIAfter, ColSTLIAfter, TaskColumns };

    explicit ComparePane(QWidget* parent = nullptr);

    // `before` and `after` name the two jobs as a message does (job 3
    // "Goods in", with its revision's date where it has one).
    void showComparison(const JobComparison& comparison, const QString& before, const QString& after);
    void clear();

    QLabel* lblCompareJobs = nullptr;
    QLabel* lblCompareHeaderSame = nullptr;
    QTreeWidget* lstCompareHeader = nullptr;
    QTreeWidget* lstCompareTasks = nullptr;
    QLabel* lblCompareCliBefore = nullptr;
    QLabel* lblCompareCliAfter = nullptr;
    QLabel* lblCompareDifference = nullptr;
    QPushButton* cmdCompareSwap = nullptr;
    QPushButton* cmdCompareExport = nullptr;
    QPushButton* cmdCompareBack = nullptr;

signals:
    void swapRequested();
    void exportRequested();
    void backRequested();

private:
    void showCli(QLabel* label, const QString& when, const ComparedCli& cli);
};
