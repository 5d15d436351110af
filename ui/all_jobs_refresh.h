#pragma once

#include <QString>

#include <functional>

class AllJobsPane;
class JobTreeTarget;

// Reads the All Jobs list again for a change that nobody in this window
// asked for (a colleague's save or delete on a team database): `retrieve`
// reads it, filling the target as the listing of a job database listed
// whole does, or reading it a page at a time (JobPagesModel::reload), and
// throws when it cannot. The new list is shown only when it was read whole
// (a read that fails half-way leaves the list as it was), and the user's
// place in it is kept (AllJobsPane::place).
// Nothing asks or tells the user anything: what there is to say (the list
// could not be read, a job was left out) comes back for the status bar.
QString RefreshAllJobsQuietly(AllJobsPane& pane, const std::function<void(JobTreeTarget&)>& retrieve);
