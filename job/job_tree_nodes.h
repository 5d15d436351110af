#pragma once

#include "currency.h"
#include "risk_band.h"

#include <QString>

#include <cstdint>
#include <optional>

// A node of the All Jobs tree before it is put into words: the stored values
// it shows. A value the database holds as Null is absent and adds nothing to
// the text. Keeping the values rather than the text lets a view with a
// hundred thousand jobs word only the rows in sight.

inline constexpr char JobTreeRootKey[] = "JOBS";
inline constexpr char JobTreeRootText[] = "JOB DATA";

struct JobNode {
    int32_t id = 0;
    QString title;
    std::optional<Currency> cli;
    std::optional<double> analysisDate;  // an OLE date
    // The earlier revision this job revises, where the job database keeps
    // revisions: the job then has a History of earlier revisions.
    std::optional<int32_t> previous;
};

class CTask;
class FrequencyMemo;

// A stored task's single-task lifting index and its band, as the task's
// stored figures give them now.
struct TaskRisk {
    Currency stli;
    RiskBand band = RiskBand::of(RiskLevel::Low);
};

// Nothing when the calculation fails on the task's figures. The frequency
// multipliers come from `memo`, so that a listing of many tasks reads each
// cell of the table once; a caller that finds memo.failed() afterwards must
// not show what it got (the multipliers were taken as 0).
std::optional<TaskRisk> TaskRiskOf(const CTask& task, FrequencyMemo& memo);

struct TaskNode {
    QString name;
    bool pounds = false;  // stored LC 51; anything else, Null included, is kilograms
    std::optional<float> avgWgt;
    std::optional<float> maxWgt;
    std::optional<Currency> frequency;
    // Shown beside the node's text where the whole task could be read.
    std::optional<TaskRisk> risk;
    // The stored task's ID, by which a view that shows its STLI may read it
    // when the node comes into sight (the tree's own queries give only the
    // figures of the node's text).
    std::optional<int32_t> id;
};

// Job nodes are keyed by the job's ID: a job saved twice is stored twice
// under one title, and a title key would refuse the second node.
QString JobNodeKey(int32_t id);
// "title    CLI =  2.35    Analysis Date 12/1/2000"
QString JobNodeText(const JobNode& job);
// "name  Avg. Weight = 20 Lb.  Maximum Wgt. = 30 Lb.   Frequency = 2 Lifts per minute"
QString TaskNodeText(const TaskNode& task);
