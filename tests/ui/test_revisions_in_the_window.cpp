// Revisions in the window: a job opened whole and saved again is its newest
// revision, All Jobs lists it once with its History, an earlier revision
// opens read-only, and two windows on one job database never save over each
// other without asking.

#include "program_fixture.h"

#include "compare_commands.h"
#include "compare_pane.h"
#include "job_revisions.h"
#include "mmain.h"
#include "layout_steps.h"
#include "notes_pane.h"
#include "report_commands.h"
#include "test_photos.h"
#include "unsaved_work.h"

#include <QDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

// Answers each save request with the path set beforehand. It never cancels a save, so the answer
// has to be set before an export; a request to open a file is always cancelled.
class SaveDialog : public DatabaseFileDialog {
public:
    QString answer;
    QString ShowOpen(const QString&, const QStringList&, const QString&) override { throw CancelSelectedError(); }
    QString ShowSave(const QString&, const QStringList&, const QString&) override { return answer; }
};

class RevisionsInTheWindow : public Program {
protected:
    QString status() { return w().statusBar()->currentMessage(); }

    // A job of two tasks saved afresh; gives its ID.
    int32_t saveNewJob(const QString& title = QStringLiteral("Palletiser"))
    {
        // Discard is ready in case New asks about unsaved work left by an earlier step, so a test
        // can call this in the middle of its run.
        messages.answers = {MsgAnswer::Discard};
        cmd->job->mnuFileNewCreate_Click();
        addTask(A);
        addTask(B);
        fillHeader("12/15/2026");
        // Set after fillHeader, so this title stands whatever the helper put in the box.
        header().setTxtInfo(JobHeaderPane::JobTitle, title);
        EXPECT_TRUE(cmd->job->mnuFileSave_Click());
        return w().job().JobID();
    }

    // Opens a stored job whole in a window, as a double click in All Jobs.
    static void openWhole(frmMain& window, int32_t id)
    {
        // ASSERT_TRUE leaves only this helper, which therefore has to return void; the calling
        // test goes on after a failure.
        window.commands()->job->mnuViewJobs_Click();
        ASSERT_TRUE(window.commands()->job->OpenJobWhole(id));
    }

    // The second window gets a session of its own on the same file, so it learns of the first
    // window's saves only through the database.
    std::unique_ptr<frmMain> secondWindow() { return std::make_unique<frmMain>(OpenSession(path)); }

    // Gives the IDs of the earlier revisions, newest first and without the job asked for: for the
    // third of three saves, the second and then the first.
    std::vector<int32_t> historyOf(int32_t id)
    {
        std::vector<int32_t> ids;
        for (const HistoryEntry& e : JobHistory(store().connection(), id))
            ids.push_back(e.revision.jobId);
        return ids;
    }

    // Opens All Jobs and reads the tag of each node under the root. The tag is used unchecked, so
    // every node there has to be a job.
    QStringList listedJobs()
    {
        cmd->job->mnuViewJobs_Click();
        QStringList ids;
        for (int i = 0; i < childCount(root()); ++i)
            ids << QString::number(*AllJobsPane::nodeTag(child(root(), i)));
        return ids;
    }
};

TEST_F(RevisionsInTheWindow, AJobOpenedWholeAndSavedIsItsNewestRevisionListedOnceWithItsHistory)
{
    const int32_t first = saveNewJob();
    EXPECT_EQ(status(), QStringLiteral("The job was saved as job number %1.").arg(first));
    openWhole(w(), first);
    // Changes one box, so the second save differs from the first; the third save below is made
    // without any change.
    header().setTxtInfo(JobHeaderPane::JobDescription, QStringLiteral("With the lift table"));
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    const int32_t second = w().job().JobID();
    // The message names the new number and also the job it continues, unlike the message after a
    // first save.
    EXPECT_EQ(status(), QStringLiteral("The job was saved as job number %1, the newest revision of job %2.")
                            .arg(second)
                            .arg(first));
    // Saved again as it stands, the next is the newest in turn.
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    const int32_t third = w().job().JobID();
    EXPECT_EQ(historyOf(third), (std::vector<int32_t>{second, first}));
    // View > Compare with nothing compared yet: the job in the worksheet
    // beside its previous revision.
    cmd->compare->UpdateCompareItem();
    // The item's state is brought up to date by the call above, as it would otherwise depend on
    // events this test does not wait for.
    ASSERT_TRUE(cmd->compare->mnuViewCompare->isEnabled());
    cmd->compare->mnuViewCompare->trigger();
    EXPECT_EQ(view(), frmMain::CompareView);
    EXPECT_TRUE(cmd->comparePane->lblCompareJobs->text().startsWith(QStringLiteral("Before: job %1").arg(second)));
    EXPECT_EQ(RevisionOf(store().connection(), third)->savedBy, SystemUserName());

    // Three saves are stored, yet the list shows one job, under the number of its newest revision.
    EXPECT_EQ(listedJobs(), QStringList{QString::number(third)});
    tree().setCurrentIndex(child(root(), 0));
    AllJobsPane& allJobs = *cmd->allJobs;
    // isHidden asks whether the box itself was hidden, so the check holds even when the window is
    // not on the screen.
    ASSERT_FALSE(allJobs.historyBox->isHidden());
    EXPECT_TRUE(allJobs.lblJobHistory->text().startsWith(
        QStringLiteral("History of job %1 \"Palletiser\", saved ").arg(third)));
    EXPECT_TRUE(allJobs.lblJobHistory->text().endsWith(QStringLiteral("2 earlier revisions")));
    ASSERT_EQ(allJobs.lstJobHistory->topLevelItemCount(), 2);
    // Newest first: row 0 is the revision just before the listed one, and row 1 is the first save.
    EXPECT_EQ(allJobs.lstJobHistory->topLevelItem(0)->text(AllJobsPane::ColRevisionID), QString::number(second));
    EXPECT_EQ(allJobs.lstJobHistory->topLevelItem(1)->text(AllJobsPane::ColRevisionID), QString::number(first));
    EXPECT_EQ(allJobs.lstJobHistory->topLevelItem(1)->text(AllJobsPane::ColSavedBy), SystemUserName());

    // A job of one save has no History.
    const int32_t other = saveNewJob(QStringLiteral("Another"));
    cmd->job->mnuViewJobs_Click();
    allJobs.showJob(other);
    EXPECT_TRUE(allJobs.historyBox->isHidden());

    // Every stored task to build a job from: those of the latest revisions,
    // not again those an earlier revision keeps.
    messages.answers = {MsgAnswer::Discard};
    cmd->job->mnuFileNewConstruct_Click();
    // Three saves of two tasks and the other job's two make 8 stored rows. The list offers two
    // from the newest revision and two from the other job, so 4.
    EXPECT_EQ(list().count(), 4);
    EXPECT_EQ(CountRows(path, "Tasks"), 8);

    // The Compare view's own pair: a job and its previous revision.
    cmd->job->mnuViewJobs_Click();
    // The other job was saved last, so the pair compared here has to come from the job chosen in
    // All Jobs, not from the worksheet.
    allJobs.showJob(third);
    ASSERT_TRUE(allJobs.mnuJobComparePrevious->isEnabled());
    allJobs.mnuJobComparePrevious->trigger();
    EXPECT_EQ(view(), frmMain::CompareView);
    EXPECT_EQ(cmd->comparePane->lblCompareJobs->text(),
              QStringLiteral("Before: job %1 \"Palletiser\"\nAfter: job %2 \"Palletiser\"").arg(second).arg(third));
}

TEST_F(RevisionsInTheWindow, DeletingAJobAsksNamingTheEarlierRevisionsThatGoWithIt)
{
    const int32_t first = saveNewJob();
    openWhole(w(), first);
    // Two saves without a change still make two revisions, so the job has three in all.
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    const int32_t third = w().job().JobID();
    cmd->job->mnuViewJobs_Click();
    // Earlier steps may have left messages, so the new question is counted from here.
    const size_t before = messages.messages.size();

    // No: nothing goes, and the question said what would have.
    messages.answers = {MsgAnswer::No};
    EXPECT_FALSE(cmd->job->DeleteJob(third));
    ASSERT_EQ(messages.messages.size(), before + 1);
    // The 2 tasks are those of the job as listed, not the 6 stored by its three revisions.
    EXPECT_EQ(messages.messages.back().prompt,
              QStringLiteral("Delete the job \"Palletiser\" (job %1) with its 2 tasks from the job database?\n\n"
                             "Its 2 earlier revisions, its whole History, are deleted with it.\n\n"
                             "This cannot be undone.")
                  .arg(third));
    // Each revision is a row of Jobs, so three rows stand for this one job.
    EXPECT_EQ(CountRows(path, "Jobs"), 3);

    // Yes: the job and its History, in one step.
    messages.answers = {MsgAnswer::Yes};
    EXPECT_TRUE(cmd->job->DeleteJob(third));
    EXPECT_EQ(CountRows(path, "Jobs"), 0);
    // The records that link the revisions go as well, so no history is left pointing to deleted
    // jobs.
    EXPECT_EQ(CountRows(path, "JobRevisions"), 0);
}

TEST_F(RevisionsInTheWindow, AnEarlierRevisionOpensReadOnly)
{
    const int32_t first = saveNewJob();
    openWhole(w(), first);
    // The newest revision gets another department, so the box will tell which of the two was
    // opened.
    header().setTxtInfo(JobHeaderPane::Department, QStringLiteral("Dispatch"));
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    const int32_t latest = w().job().JobID();
    const int64_t jobs = CountRows(path, "Jobs");

    cmd->job->mnuViewJobs_Click();
    cmd->allJobs->showJob(latest);
    // The only earlier revision is already chosen when the job is shown, so the button can be
    // clicked without picking a row.
    ASSERT_EQ(cmd->allJobs->chosenRevision(), first);
    cmd->allJobs->cmdOpenRevision->click();
    EXPECT_EQ(view(), frmMain::WorksheetView);
    EXPECT_TRUE(w().jobReadOnly());
    // "Shipping" belongs to the first save; the latest revision would show "Dispatch".
    EXPECT_EQ(header().txtInfo(JobHeaderPane::Department), QStringLiteral("Shipping"));
    EXPECT_TRUE(status().contains(QStringLiteral("is an earlier revision of job %1, shown to be read").arg(latest)))
        << status().toStdString();
    EXPECT_EQ(w().job().TaskCount(), 2);

    // Nothing of it changes: the header, the notes, the tasks.
    EXPECT_TRUE(qobject_cast<QLineEdit*>(header().txtInfoBox(JobHeaderPane::Department))->isReadOnly());
    EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(header().txtInfoBox(JobHeaderPane::JobDescription))->isReadOnly());
    EXPECT_TRUE(w().notesPane()->txtFindings->isReadOnly());
    EXPECT_FALSE(w().notesPane()->cmdAddPhoto->isEnabled());
    // A click on the job grid must not take a task out of the job, so both tasks are still there.
    w().grdJob_Click(1);
    EXPECT_EQ(w().job().TaskCount(), 2);
    enter(C);
    // A task can still be entered and calculated while the job is read-only; only adding it to the
    // job is barred.
    w().cmdTasks_Click(frmMain::CalculateTask);
    EXPECT_FALSE(w().button(frmMain::AddTaskToJob)->isEnabled());
    // Calls the handler directly, past the disabled button, so the handler has to refuse by itself
    // as well.
    w().cmdTasks_Click(frmMain::AddTaskToJob);
    EXPECT_EQ(w().job().TaskCount(), 2);

    // Save says why not, and stores nothing.
    messages.messages.clear();
    EXPECT_FALSE(cmd->job->mnuFileSave_Click());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.endsWith(
        QStringLiteral("It is not saved. To change the job, open its latest revision from All Jobs; File \u203a "
                       "Save as New Job saves this one as a job of its own.")));
    EXPECT_EQ(CountRows(path, "Jobs"), jobs);

    // Saved as a new job it is a job of its own, and no longer read-only.
    ASSERT_TRUE(cmd->job->mnuFileSaveAsNew_Click());
    EXPECT_EQ(CountRows(path, "Jobs"), jobs + 1);
    EXPECT_FALSE(w().jobReadOnly());
    // Without a previous revision the copy starts a history of its own and is not tied to the job
    // it came from.
    EXPECT_FALSE(RevisionOf(store().connection(), w().job().JobID())->previous.has_value());

    // Leaving it asks nothing; the next job can be changed again.
    ASSERT_TRUE(cmd->job->OpenRevisionReadOnly(first));
    ASSERT_TRUE(w().jobReadOnly());
    // Gives the worksheet an entry of its own, so New has something it could ask about; with a
    // read-only job it must not.
    enter(C);
    w().cmdTasks_Click(frmMain::CalculateTask);
    messages.messages.clear();
    cmd->job->mnuFileNewCreate_Click();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_FALSE(w().jobReadOnly());
    // The boxes were locked for the revision, so New has to unlock them again, or the next job
    // could not be filled in.
    EXPECT_FALSE(qobject_cast<QLineEdit*>(header().txtInfoBox(JobHeaderPane::Department))->isReadOnly());
    EXPECT_FALSE(w().notesPane()->txtFindings->isReadOnly());
}

// Two windows on one file, as two analysts: the second to save is asked,
// with who saved meanwhile and when, and each answer does what it says.
TEST_F(RevisionsInTheWindow, ASaveAfterSomeoneElsesRevisionAsksWhatToDo)
{
    const struct {
        const char* what;
        MsgAnswer answer;
    } cases[] = {
        {"mine as the newest", MsgAnswer::SaveAsNewest},
        {"theirs opened", MsgAnswer::OpenTheirs},
        {"mine as a new job", MsgAnswer::SaveAsNewJob},
        {"cancelled", MsgAnswer::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass makes a job of its own, so the revisions stored for one answer cannot affect
        // the next.
        const int32_t base = saveNewJob(QStringLiteral("Shared"));
        openWhole(w(), base);
        std::unique_ptr<frmMain> theirs = secondWindow();
        openWhole(*theirs, base);
        theirs->commands()->header->setTxtInfo(JobHeaderPane::JobTitle, QStringLiteral("Shared, theirs"));
        // Their save meets no newer revision, so it goes through without a question.
        ASSERT_TRUE(theirs->commands()->job->mnuFileSave_Click());
        const int32_t theirRevision = theirs->job().JobID();

        header().setTxtInfo(JobHeaderPane::JobTitle, QStringLiteral("Shared, mine"));
        // Counted after their save, so any further row comes from the save in this window.
        const int64_t jobs = CountRows(path, "Jobs");
        messages.messages.clear();
        messages.answers = {c.answer};
        const bool saved = cmd->job->mnuFileSave_Click();
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].buttons, MsgButtons::NewestTheirsNewCancel);
        // Both windows run under the same user, so the name in the question is the current one
        // even though the save was made in the other window.
        EXPECT_TRUE(messages.messages[0].prompt.startsWith(
            QStringLiteral("Since you opened this job, %1 on ").arg(SystemUserName())))
            << messages.messages[0].prompt.toStdString();
        EXPECT_TRUE(messages.messages[0].prompt.contains(QStringLiteral("saved a newer revision of it (job %1).")
                                                             .arg(theirRevision)));
        switch (c.answer) {
        case MsgAnswer::SaveAsNewest:
            ASSERT_TRUE(saved);
            // My save goes on top of theirs and not beside it: the history is their revision and
            // then the common base.
            EXPECT_EQ(historyOf(w().job().JobID()), (std::vector<int32_t>{theirRevision, base}));
            EXPECT_FALSE(cmd->unsaved->HasChanges());
            break;
        case MsgAnswer::OpenTheirs:
            // Opening theirs counts as not saved, although the worksheet has no unsaved work
            // afterwards: my title was given up for theirs.
            EXPECT_FALSE(saved);
            EXPECT_EQ(CountRows(path, "Jobs"), jobs);
            EXPECT_EQ(header().txtInfo(JobHeaderPane::JobTitle), QStringLiteral("Shared, theirs"));
            EXPECT_FALSE(cmd->unsaved->HasChanges());
            break;
        case MsgAnswer::SaveAsNewJob:
            ASSERT_TRUE(saved);
            EXPECT_FALSE(RevisionOf(store().connection(), w().job().JobID())->previous.has_value());
            // The shared job is left as they saved it; my version went to a job of its own.
            EXPECT_EQ(LatestRevision(store().connection(), base).jobId, theirRevision);
            break;
        default:
            EXPECT_FALSE(saved);
            EXPECT_EQ(CountRows(path, "Jobs"), jobs);
            // Cancel keeps my changes in the worksheet, still marked as unsaved.
            EXPECT_TRUE(cmd->unsaved->HasChanges());
            // Asked again on the next try: nothing was forgotten.
            messages.messages.clear();
            messages.answers = {MsgAnswer::Cancel};
            EXPECT_FALSE(cmd->job->mnuFileSave_Click());
            EXPECT_EQ(messages.messages.size(), 1u);
            break;
        }
        // After Cancel the worksheet still has unsaved work, so New would ask; Discard lets the
        // next pass start with an empty job.
        messages.answers = {MsgAnswer::Discard};
        cmd->job->mnuFileNewCreate_Click();
    }
}

TEST_F(RevisionsInTheWindow, AJobDeletedWhileOpenIsSavedAsANewJobOnlyWhenAsked)
{
    const int32_t base = saveNewJob(QStringLiteral("Gone"));
    openWhole(w(), base);
    std::unique_ptr<frmMain> theirs = secondWindow();
    theirs->commands()->job->mnuViewJobs_Click();
    // The question comes from the other window, yet the answer is given in the same place as for
    // the first one.
    messages.answers = {MsgAnswer::Yes};
    ASSERT_TRUE(theirs->commands()->job->DeleteJob(base));
    EXPECT_EQ(CountRows(path, "Jobs"), 0);

    // Cancel is tried first because it stores nothing and leaves the job in the same position, so
    // the second pass meets the same question. The number of stored jobs is 0 after the first pass
    // and 1 after the second.
    for (const MsgAnswer answer : {MsgAnswer::Cancel, MsgAnswer::SaveAsNewJob}) {
        messages.messages.clear();
        messages.answers = {answer};
        const bool saved = cmd->job->mnuFileSave_Click();
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].buttons, MsgButtons::NewJobCancel);
        EXPECT_EQ(messages.messages[0].prompt,
                  QStringLiteral("The job %1 was deleted from the job database after you opened it.\n\nSave yours "
                                 "as a new job?")
                      .arg(base));
        EXPECT_EQ(saved, answer == MsgAnswer::SaveAsNewJob);
        EXPECT_EQ(CountRows(path, "Jobs"), answer == MsgAnswer::SaveAsNewJob ? 1 : 0);
    }
    EXPECT_EQ(listedJobs(), QStringList{QString::number(w().job().JobID())});
}

// A file of an earlier layout: Save works as it always has, and says what
// brings revisions; a job with notes asks to upgrade it first.
TEST_F(RevisionsInTheWindow, AnOlderFileSavesAsTodayAndSaysWhatBringsRevisions)
{
    // The fixture's database is closed before its file is removed, and the file made in its place
    // has layout 2, which keeps no revisions.
    close();
    QFile::remove(path);
    CreateJobDatabase(path, nullptr, 2);
    open();
    const int32_t first = saveNewJob();
    openWhole(w(), first);
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    EXPECT_TRUE(status().contains(QStringLiteral("a new job: this job database keeps no revisions of a job. The "
                                                 "command brennock-cli db upgrade")))
        << status().toStdString();
    // The same two saves that would make one listed job with a history give two separate jobs
    // here.
    EXPECT_EQ(listedJobs().size(), 2);

    // Findings are what turns the next save into a question, as the save before it, without notes,
    // went through.
    w().notesPane()->txtFindings->setPlainText(QStringLiteral("Raise the pallet."));
    messages.messages.clear();
    messages.answers = {MsgAnswer::No};
    EXPECT_FALSE(cmd->job->mnuFileSave_Click());
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].prompt.startsWith(QStringLiteral(
        "This job has findings, a task's note or photos, and the job database")))
        << messages.messages[0].prompt.toStdString();
    // Answering No stores nothing, not even the job without its findings.
    EXPECT_EQ(CountRows(path, "Jobs"), 2);

    messages.answers = {MsgAnswer::Yes};
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    // Yes does both in one command: the file is upgraded to the newest layout, and then the job is
    // stored with its findings.
    EXPECT_EQ(w().database()->db()->layout(), NewestLayout);
    EXPECT_EQ(store().ReadJob(w().job().JobID(), JobParts::Texts).findings, QStringLiteral("Raise the pallet."));
}

// A job's findings, notes and photos through Save, a revision and the report
// of the job opened again: every photo in the PDF.
TEST_F(RevisionsInTheWindow, NotesAndPhotosGoThroughSaveARevisionAndTheReport)
{
    messages.answers = {MsgAnswer::Discard};
    cmd->job->mnuFileNewCreate_Click();
    addTask(A);
    addTask(B);
    fillHeader("12/15/2026");
    NotesPane& notes = *w().notesPane();
    notes.txtFindings->setPlainText(QStringLiteral("Lower the shelf."));
    // The list counts from 0 and the job's tasks from 1, so index 1 is the task read below as
    // item(2). The note and the photos both go to the task chosen here.
    notes.cboNotesTask->setCurrentIndex(1);
    notes.txtTaskNote->setPlainText(QStringLiteral("Twists to the left"));
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        files << dir.filePath(QStringLiteral("photo%1.png").arg(i));
        // The file object ends with each pass, which closes the file and writes it out before the
        // photos are added.
        QFile f(files.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(TestPhoto(1200 + 100 * i, 900, "png", i, i == 0).bytes);
    }
    ASSERT_EQ(notes.addPhotoFiles(files), 3);
    const QList<TaskPhoto> photos = w().job().Tasks().item(2)->photos();
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    const int32_t first = w().job().JobID();

    openWhole(w(), first);
    EXPECT_EQ(notes.txtFindings->toPlainText(), QStringLiteral("Lower the shelf."));
    EXPECT_EQ(w().job().Tasks().item(2)->note(), QStringLiteral("Twists to the left"));
    // The job was read back from the database, so equal photos mean that Save and Open changed
    // none of them.
    EXPECT_EQ(w().job().Tasks().item(2)->photos(), photos);
    // Only the findings change, so the photos of the second revision have to be carried over from
    // the job as opened.
    notes.txtFindings->setPlainText(QStringLiteral("Lower the shelf to 30 in."));
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    const int32_t second = w().job().JobID();
    // This list counts from 0, so at(1) is the same second task.
    EXPECT_EQ(store().ReadJob(second, JobParts::Everything).tasks.at(1).photos(), photos);
    // The first revision keeps its own findings; the second save must not write over them.
    EXPECT_EQ(store().ReadJob(first, JobParts::Texts).findings, QStringLiteral("Lower the shelf."));

    // Opened again so that the report is made from what was stored and not from what was typed.
    openWhole(w(), second);
    SaveDialog dialog;
    dialog.answer = dir.filePath(QStringLiteral("noted.pdf"));
    cmd->report->setFileDialog(&dialog);
    messages.messages.clear();
    cmd->report->mnuFileExportPdf->trigger();
    ASSERT_TRUE(messages.messages.empty()) << messages.messages.front().prompt.toStdString();
    QProcess images;
    images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), dialog.answer});
    ASSERT_TRUE(images.waitForFinished(60000));
    const QStringList lines =
        QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // pdfimages prints two heading lines and then one line for each image, so three photos give
    // five lines. A photo left out of the report, or one drawn twice, changes the count.
    EXPECT_EQ(lines.size(), 2 + 3) << lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
