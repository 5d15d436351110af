#pragma once

#include "currency.h"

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
};

struct TaskNode {
    QString name;
    bool pounds = false;  // stored LC 51; anything else, Null included, is kilograms
    std::optional<float> avgWgt;
    std::optional<float> maxWgt;
    std::optional<Currency> frequency;
};

// Job nodes are keyed by the job's ID: a job saved twice is stored twice
// under one title, and a title key would refuse the second node.
QString JobNodeKey(int32_t id);
// "title    CLI =  2.35    Analysis Date 12/1/2000"
QString JobNodeText(const JobNode& job);
// "name  Avg. Weight = 20 Lb.  Maximum Wgt. = 30 Lb.   Frequency = 2 Lifts per minute"
QString TaskNodeText(const TaskNode& task);
