// The work in the window is not lost by a key pressed by habit: a task taken
// out of the grid, or calculated and never added, is asked about before Save
// or a command leaves it behind, and deleting a job is never the default.
// Texts from users, files and job databases are shown as they are written,
// never as markup.

#include "window_fixture.h"

#include "about_box.h"
#include "all_jobs_pane.h"
#include "message_box_sink.h"
#include "stored_jobs.h"
#include "user_guide.h"
#include "worksheet_pane.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <functional>

namespace {

const QString TakenOutQuestion = QStringLiteral(
    "The task \"Stack tray\" was taken out of the job to be corrected and has not been added back. "
    "Add it back to the job and save, or save the job without it?");

class WorkInTheWindow : public WindowOnDatabase {
protected:
    // A job of four tasks with its header.
    void fourTasks()
    {
        addTask(MakeTask("Lift carton", "22", "2"));
        addTask(MakeTask("Stack tray", "15.5", "4.5"));
        addTask(MakeTask("Push cart", "12", "1"));
        addTask(MakeTask("Load van", "18", "0.5"));
        fillHeader();
    }

    int rowOf(const QString& name)
    {
        for (int row = 1; row < JobGrid::Rows; ++row)
            if (w().work().grid().text(row, JobGrid::ColName) == name)
                return row;
        return -1;
    }

    // The tasks of the job stored last.
    std::vector<QString> lastStoredTasks()
    {
        std::vector<QString> names;
        const StoredJob job = store().ReadJob(int32_t(CountRows(path, "Jobs")));
        for (const CTask& t : job.tasks)
            names.push_back(t.Name());
        return names;
    }
};

}  // namespace

// Save with a task taken out of the grid asks; the default puts it back.
TEST_F(WorkInTheWindow, SaveAsksAboutATaskTakenOutOfTheGrid)
{
    const struct {
        const char* what;
        MsgAnswer answer;
        size_t storedTasks;  // 0: nothing saved
    } cases[] = {
        {"add it back and save", MsgAnswer::AddTask, 4},
        {"save without it", MsgAnswer::SaveWithout, 3},
        {"cancel", MsgAnswer::Cancel, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.answers = {MsgAnswer::Discard};
        cmd->job->mnuFileNewCreate_Click();
        messages.messages.clear();
        messages.answers.clear();
        fourTasks();
        w().grdJob_Click(rowOf("Stack tray"));
        ASSERT_EQ(w().job().TaskCount(), 3);
        const int64_t jobsBefore = CountRows(path, "Jobs");
        messages.answers = {c.answer};
        cmd->menu->mnuFileSave->trigger();
        ASSERT_EQ(prompts(), QStringList{TakenOutQuestion});
        EXPECT_EQ(messages.messages[0].buttons, MsgButtons::AddBackSaveWithoutCancel);
        if (c.storedTasks == 0) {
            EXPECT_EQ(CountRows(path, "Jobs"), jobsBefore);
            EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::NameBox)->text(), "Stack tray");
            EXPECT_EQ(w().job().TaskCount(), 3);
            EXPECT_FALSE(w().work().grid().Enabled());
        } else {
            EXPECT_EQ(CountRows(path, "Jobs"), jobsBefore + 1);
            EXPECT_EQ(lastStoredTasks().size(), c.storedTasks);
            EXPECT_FALSE(changed());
        }
    }

    // The box as the program shows it: Enter adds the task back.
    QMessageBox box;
    PrepareMessageBox(box, TakenOutQuestion, MsgButtons::AddBackSaveWithoutCancel, MsgIcon::Question,
                      "Brennock II");
    ASSERT_NE(box.defaultButton(), nullptr);
    EXPECT_EQ(box.defaultButton()->text(), "Add it back and save");
    box.show();
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(MessageBoxAnswer(box, box.result(), MsgButtons::AddBackSaveWithoutCancel), MsgAnswer::AddTask);
}

// A task calculated and never added is unsaved work: New Job, opening a job
// or a job database and Exit ask the question that is already there first,
// and Cancel leaves it where it was.
TEST_F(WorkInTheWindow, ACalculatedTaskNeverAddedIsUnsavedWork)
{
    addTask(MakeTask("Stored lift", "20", "1"));
    fillHeader("Stored");
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    const int32_t storedJob = w().job().JobID();
    const QString other = file("other.bjd");
    CreateJobDatabase(other);

    const struct {
        const char* what;
        std::function<void()> command;
    } commands[] = {
        {"File > New Job", [&] { cmd->job->mnuFileNewCreate_Click(); }},
        {"opening a stored job", [&] { cmd->job->tvwJobs_NodeClick(storedJob); }},
        {"opening another job database", [&] { cmd->database->OpenDatabase(other); }},
        {"Exit", [&] { cmd->menu->mnuFileExit->trigger(); }},
    };
    w().show();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        cmd->job->mnuFileNewCreate_Click();
        enter(MakeTask("Only typed", "25", "3"));
        w().cmdTasks_Click(frmMain::CalculateTask);
        ASSERT_TRUE(w().button(frmMain::AddTaskToJob)->isEnabled());
        ASSERT_FALSE(changed());
        messages.messages.clear();
        messages.answers = {MsgAnswer::Cancel};
        c.command();
        EXPECT_EQ(prompts(), QStringList{SaveQuestion});
        EXPECT_EQ(w().worksheetPane()->box(WorksheetPane::NameBox)->text(), "Only typed");
        EXPECT_TRUE(w().isVisible());
        EXPECT_EQ(databaseName(), path);
    }

    // Save there asks whether to add it: the default adds it, and the job is
    // saved with it before the new job starts.
    messages.messages.clear();
    messages.answers = {MsgAnswer::Save, MsgAnswer::AddTask};
    header().setTxtInfo(JobHeaderPane::Date, "12/15/2026");
    cmd->job->mnuFileNewCreate_Click();
    ASSERT_EQ(prompts().size(), 2);
    EXPECT_EQ(messages.messages[1].buttons, MsgButtons::AddSaveWithoutCancel);
    EXPECT_TRUE(prompts()[1].startsWith("The task \"Only typed\" in the task entry was calculated but never "
                                        "added to the job."));
    EXPECT_EQ(lastStoredTasks(), std::vector<QString>{"Only typed"});
    EXPECT_TRUE(w().worksheetPane()->box(WorksheetPane::NameBox)->text().isEmpty());

    // Without such a task nothing is asked.
    messages.messages.clear();
    cmd->job->mnuFileNewCreate_Click();
    EXPECT_TRUE(prompts().isEmpty());
}

// The question that deletes a job has No as its default: Enter, Return or
// Space on it deletes nothing.
TEST_F(WorkInTheWindow, DeletingAJobIsNeverTheDefault)
{
    addTask(MakeTask("Lift carton", "22", "2"));
    fillHeader("To keep");
    ASSERT_TRUE(cmd->job->mnuFileSave_Click());
    cmd->menu->mnuViewJobs->trigger();
    messages.messages.clear();
    messages.answers = {MsgAnswer::No};
    EXPECT_FALSE(cmd->job->DeleteJob(w().job().JobID()));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].buttons, MsgButtons::YesNoDefaultNo);
    EXPECT_EQ(CountRows(path, "Jobs"), 1);

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QMessageBox box;
        PrepareMessageBox(box, messages.messages[0].prompt, MsgButtons::YesNoDefaultNo, MsgIcon::Question,
                          "Brennock II");
        box.show();
        // Return and Enter go to the box, Space to the button that has the
        // focus when it opens: the default one.
        QWidget* target = key == Qt::Key_Space ? static_cast<QWidget*>(box.defaultButton()) : &box;
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, key);
        EXPECT_EQ(MessageBoxAnswer(box.result(), MsgButtons::YesNoDefaultNo), MsgAnswer::No) << key;
    }
}

// Titles, task names and file names that look like markup are shown as they
// are written, in every message that names them: a picture named in a title
// is never loaded (/dev/zero would never end), a link is no link.
TEST_F(WorkInTheWindow, MarkupInStoredTextsIsShownAsText)
{
    const QStringList hostile = {
        "<img src=/dev/zero>",
        "<b>Bold</b> title",
        "<a href=\"file:///etc/passwd\">click</a>",
        "<img src=/etc/hostname>",
    };
    const QString named = file("<i>odd<i> name.bjd");
    QFile(named).open(QIODevice::WriteOnly);
    for (const QString& title : hostile) {
        SCOPED_TRACE(title.toStdString());
        messages.answers = {MsgAnswer::Discard};
        cmd->job->mnuFileNewCreate_Click();
        messages.messages.clear();
        messages.answers.clear();
        addTask(MakeTask(title, "22", "2"));
        fillHeader(title);
        ASSERT_TRUE(cmd->job->mnuFileSave_Click());
        const int32_t saved = w().job().JobID();
        // Messages that name the job and its task.
        cmd->menu->mnuViewJobs->trigger();
        messages.answers = {MsgAnswer::No};
        cmd->job->DeleteJob(saved);
        cmd->job->mnuViewWorksheet_Click();
        addTask(MakeTask(title, "22", "2"));   // the same name twice is refused
        w().grdJob_Click(1);
        messages.answers = {MsgAnswer::Cancel, MsgAnswer::Discard};
        cmd->job->mnuFileSave_Click();
        // A file named so.
        cmd->database->OpenDatabase(named);
        ASSERT_GE(messages.messages.size(), 4u);
        int naming = 0;
        for (const auto& m : messages.messages) {
            naming += m.prompt.contains(title) || m.prompt.contains("<i>odd<i> name");
            QMessageBox box;
            PrepareMessageBox(box, m.prompt, m.buttons, m.icon, m.title);
            QElapsedTimer timer;
            timer.start();
            box.show();
            box.grab();
            auto* label = box.findChild<QLabel*>("qt_msgbox_label");
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->text(), m.prompt);
            EXPECT_LT(timer.elapsed(), 5000);
        }
        EXPECT_GE(naming, 3) << prompts().join("\n").toStdString();
    }
}

// The user guide is a file too: its HTML is text, and it reaches no file but
// its own pictures.
TEST(UserGuideText, MarkupInTheGuideIsShownAsText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("docs"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(dir.filePath("docs/own.png")));
    QFile guide(dir.filePath("README.md"));
    ASSERT_TRUE(guide.open(QIODevice::WriteOnly));
    guide.write("# Guide\n\n<b>Bold</b> and <img src=/dev/zero> stay text.\n\n"
                "![own](docs/own.png)\n\n![outside](/etc/hostname)\n\n![device](/dev/zero)\n");
    guide.close();

    QElapsedTimer timer;
    timer.start();
    UserGuideWindow window(guide.fileName());
    window.show();
    window.grab();
    EXPECT_LT(timer.elapsed(), 5000);
    QTextDocument* doc = window.browser->document();
    EXPECT_TRUE(doc->toPlainText().contains("<b>Bold</b> and <img src=/dev/zero> stay text."))
        << doc->toPlainText().toStdString();
    QStringList loaded;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            const QVariant data = doc->resource(QTextDocument::ImageResource, QUrl(name));
            const QImage image = data.typeId() == QMetaType::QByteArray ? QImage::fromData(data.toByteArray())
                                                                         : data.value<QImage>();
            if (!image.isNull())
                loaded << name;
        }
    EXPECT_EQ(loaded, QStringList{"docs/own.png"});
}
