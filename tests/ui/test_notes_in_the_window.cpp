// The Notes and Photos tab: the job's findings, a task's note and photos,
// hostile images refused from the window, and what goes where the task goes.

#include "program_fixture.h"

#include "notes_pane.h"
#include "report_commands.h"
#include "task_photo.h"
#include "test_photos.h"
#include "unsaved_work.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

// Drives the Notes and Photos tab of the whole window and checks the result in the job's own
// tasks, not only in the controls. Text set in a box goes straight into the job or into the task
// chosen in the task box, and photos come from files written to the fixture's directory. Refusals
// and questions are read from the recorded messages, which are cleared before a step whose message
// count matters.
class NotesInTheWindow : public Program {
protected:
    NotesPane& notes() { return *w().notesPane(); }

    QString photoFile(const QString& name, const QByteArray& bytes)
    {
        return WritePhotoFile(QDir(dir.path()), name, bytes);
    }

    // Positions count from 1, while the rows of cboNotesTask count from 0: row 1 of the box is
    // jobTask(2).
    const CTask& jobTask(int position) { return *w().job().Tasks().item(position); }
};

TEST_F(NotesInTheWindow, AFindingAndANoteGoIntoTheJobAndMarkItChanged)
{
    addTask(A);
    addTask(B);
    // Marked clean after the tasks are added, so that HasChanges below can only come from the
    // findings.
    cmd->unsaved->MarkClean();
    notes().txtFindings->setPlainText("Raise the pallet.\nRotate the operators.");
    EXPECT_EQ(w().job().findings(), "Raise the pallet.\nRotate the operators.");
    EXPECT_TRUE(cmd->unsaved->HasChanges());

    ASSERT_EQ(notes().cboNotesTask->count(), 2);
    notes().cboNotesTask->setCurrentIndex(1);
    notes().txtTaskNote->setPlainText("<b>Kneels</b> for the bottom layer");
    // The note is plain text: the tags are kept as typed, not read as formatting.
    EXPECT_EQ(jobTask(2).note(), "<b>Kneels</b> for the bottom layer");
    EXPECT_TRUE(jobTask(1).note().isEmpty());
    // Going to the other task and back shows that each choice loads that task's own note and does
    // not write the shown text into the other.
    notes().cboNotesTask->setCurrentIndex(0);
    EXPECT_TRUE(notes().txtTaskNote->toPlainText().isEmpty());
    notes().cboNotesTask->setCurrentIndex(1);
    EXPECT_EQ(notes().txtTaskNote->toPlainText(), "<b>Kneels</b> for the bottom layer");
}

TEST_F(NotesInTheWindow, PhotosAreAddedViewedAndRemovedAndHostileImagesAreRefused)
{
    addTask(A);
    notes().cboNotesTask->setCurrentIndex(0);
    const QString good = photoFile("sack.jpg", TestPhoto(2400, 1800, "jpeg").bytes);
    const QString drawing = photoFile("layout.png", TestPhoto(800, 600, "png").bytes);
    const QString bomb = photoFile("bomb.png", declaredPng(100000, 100000));
    const QString text = photoFile("notes.jpg", "not a photo at all");
    const QByteArray jpeg = TestPhoto(800, 600, "jpeg").bytes;
    // The first half of a real JPEG still starts like one, so it must be refused as damaged and
    // not as an unknown format.
    const QString cut = photoFile("cut.jpg", jpeg.left(jpeg.size() / 2));

    messages.messages.clear();
    // Five files, three refused: the two good ones go in, in the order given, and all the refusals
    // share one message.
    EXPECT_EQ(notes().addPhotoFiles({good, bomb, text, cut, drawing}), 2);
    ASSERT_EQ(messages.messages.size(), 1u);
    const QString said = messages.messages[0].prompt;
    EXPECT_TRUE(said.contains("The file bomb.png is 100000 × 100000 pixels")) << said.toStdString();
    EXPECT_TRUE(said.contains("The file notes.jpg is neither a JPEG nor a PNG image")) << said.toStdString();
    EXPECT_TRUE(said.contains("The file cut.jpg is damaged")) << said.toStdString();
    const QList<TaskPhoto>& photos = jobTask(1).photos();
    ASSERT_EQ(photos.size(), 2);
    EXPECT_EQ(photos[0].format, "jpeg");
    EXPECT_EQ(photos[1].format, "png");
    // 2400 × 1800 is stored reduced to 1600 × 1200, the same 4:3 shape.
    EXPECT_EQ(ReadStoredPhoto(photos[0].bytes).image.size(), QSize(1600, 1200));
    EXPECT_EQ(notes().lstTaskPhotos->count(), 2);
    EXPECT_EQ(notes().lblPhotoCount->text(), "2 of 6");

    // No more than six.
    messages.messages.clear();
    // Two photos are there already, so the first four of these six fill the task; the last two are
    // named in the message in the order given.
    EXPECT_EQ(notes().addPhotoFiles({good, good, good, good, drawing, good}), 4);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].prompt, "A task has at most 6 photos: layout.png, sack.jpg were not added.");
    EXPECT_EQ(jobTask(1).photos().size(), CTask::MaxPhotos);
    EXPECT_FALSE(notes().cmdAddPhoto->isEnabled());

    QDialog* viewer = notes().viewPhoto(1);
    ASSERT_NE(viewer, nullptr);
    EXPECT_FALSE(viewer->findChild<QLabel*>("lblPhoto")->pixmap().isNull());
    viewer->close();

    messages.answers = {MsgAnswer::No};
    EXPECT_FALSE(notes().removePhoto(0));
    EXPECT_EQ(jobTask(1).photos().size(), CTask::MaxPhotos);
    messages.answers = {MsgAnswer::Yes};
    EXPECT_TRUE(notes().removePhoto(0));
    ASSERT_EQ(jobTask(1).photos().size(), CTask::MaxPhotos - 1);
    // The order was jpeg, png, then four jpegs; a png in front shows that the first photo went and
    // the others moved up.
    EXPECT_EQ(jobTask(1).photos()[0].format, "png");
}

TEST_F(NotesInTheWindow, ANoteAndPhotosStayWithATaskTakenOutOfTheGridAndAddedBack)
{
    addTask(A);
    addTask(B);
    notes().cboNotesTask->setCurrentIndex(0);
    notes().txtTaskNote->setPlainText("From the low shelf");
    notes().addPhotoFiles({photoFile("a.jpg", TestPhoto(640, 480).bytes)});
    // Taken out to be corrected, renamed, added back.
    w().grdJob_Click(1);
    // A click on a grid row takes its task out of the job and back to the worksheet, so the count
    // falls from 2 to 1.
    ASSERT_EQ(w().job().TaskCount(), 1);
    WorksheetDriver(w()).enter({"Lift carton, corrected", A.boxes, A.coupling, std::nullopt});
    w().cmdTasks_Click(frmMain::CalculateTask);
    w().cmdTasks_Click(frmMain::AddTaskToJob);
    ASSERT_EQ(w().job().TaskCount(), 2);
    // The corrected task is added at the end: the other task is now at 1 and this one at 2.
    const CTask& corrected = jobTask(2);
    EXPECT_EQ(corrected.Name(), "Lift carton, corrected");
    EXPECT_EQ(corrected.note(), "From the low shelf");
    EXPECT_EQ(corrected.photos().size(), 1);
    // A task newly entered starts without them, also after one taken out
    // and let go with New Task.
    addTask(C);
    EXPECT_FALSE(jobTask(3).hasNotes());
    w().grdJob_Click(2);
    // Without a note on the task taken out, the check after New Task would prove nothing.
    ASSERT_TRUE(w().job().Task().hasNotes());
    w().cmdTasks_Click(frmMain::NewTask);
    addTask(MakeTask("Fresh task", "10", "12", "1"));
    EXPECT_FALSE(jobTask(w().job().TaskCount()).hasNotes());
}

}  // namespace
