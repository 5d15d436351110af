/*
 * Shows and edits a job's findings together with the note and photos of one chosen task. The job
 * is fetched through m_job each time it is needed, and user changes are written straight into it
 * and then announced with edited(). Refreshing runs downwards: showJob fills the findings and the
 * task list, showTask the note, showPhotos the thumbnails, and updateButtons settles what can be
 * pressed. While m_showing is set, changes to the fields come from the pane itself and are not
 * taken for edits. Tasks are addressed by a position counted from 1, with 0 for no task, photos by
 * an index counted from 0.
 */
#include "notes_pane.h"

#include "job.h"
#include "message_sink.h"
#include "program_title.h"
#include "task_photo.h"

#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

constexpr int ThumbnailSide = 72;

// The buddy makes the letter after "&" in the text a shortcut to the field: Alt+R in the findings
// caption moves the focus to txtFindings.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// Fits the photo into a square of ThumbnailSide pixels and keeps its proportions: 1600 x 1200
// becomes 72 x 54. Bytes that give no image yield a null pixmap, which showPhotos has to check
// for.
QPixmap Thumbnail(const TaskPhoto& photo)
{
    const StoredPhotoImage decoded = ReadStoredPhoto(photo.bytes);
    if (decoded.image.isNull())
        return {};
    return QPixmap::fromImage(
        decoded.image.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

// The job function is already called in here, through showJob at the end, so it must be able to
// deliver a job before the pane is constructed.
NotesPane::NotesPane(std::function<CJob&()> job, QWidget* parent) : QWidget(parent), m_job(std::move(job))
{
    setObjectName(QStringLiteral("notesPane"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(8);

    auto* findings = new QVBoxLayout;
    txtFindings = new QPlainTextEdit(this);
    txtFindings->setObjectName(QStringLiteral("txtFindings"));
    txtFindings->setAccessibleName(QStringLiteral("Findings and recommendations"));
    txtFindings->setPlaceholderText(QStringLiteral("What you found, and what you recommend changing"));
    // Tab moves on to the next field instead of typing a tab character, so the pane can be walked
    // through by keyboard.
    txtFindings->setTabChangesFocus(true);
    findings->addWidget(Caption(QStringLiteral("Findings and &recommendations"), txtFindings, this));
    findings->addWidget(txtFindings, 1);
    row->addLayout(findings, 3);

    auto* task = new QVBoxLayout;
    cboNotesTask = new QComboBox(this);
    cboNotesTask->setObjectName(QStringLiteral("cboNotesTask"));
    cboNotesTask->setAccessibleName(QStringLiteral("Task whose note and photos are shown"));
    auto* taskRow = new QHBoxLayout;
    taskRow->addWidget(Caption(QStringLiteral("T&ask:"), cboNotesTask, this));
    taskRow->addWidget(cboNotesTask, 1);
    task->addLayout(taskRow);
    txtTaskNote = new QPlainTextEdit(this);
    txtTaskNote->setObjectName(QStringLiteral("txtTaskNote"));
    txtTaskNote->setAccessibleName(QStringLiteral("Note on the task"));
    txtTaskNote->setTabChangesFocus(true);
    task->addWidget(txtTaskNote, 1);
    row->addLayout(task, 3);

    auto* photos = new QVBoxLayout;
    lstTaskPhotos = new QListWidget(this);
    lstTaskPhotos->setObjectName(QStringLiteral("lstTaskPhotos"));
    lstTaskPhotos->setAccessibleName(QStringLiteral("Photos of the task"));
    lstTaskPhotos->setViewMode(QListView::IconMode);
    lstTaskPhotos->setIconSize(QSize(ThumbnailSide, ThumbnailSide));
    // Items cannot be dragged about, which keeps a row number equal to the index of its photo in
    // the task.
    lstTaskPhotos->setMovement(QListView::Static);
    lstTaskPhotos->setResizeMode(QListView::Adjust);
    lstTaskPhotos->setSelectionMode(QAbstractItemView::SingleSelection);
    // Wide enough for two thumbnails with 16 pixels extra each: 2 * (72 + 16) = 176.
    lstTaskPhotos->setMinimumWidth(2 * (ThumbnailSide + 16));
    lblPhotoCount = new QLabel(this);
    lblPhotoCount->setObjectName(QStringLiteral("lblPhotoCount"));
    auto* photoHead = new QHBoxLayout;
    photoHead->addWidget(Caption(QStringLiteral("P&hotos"), lstTaskPhotos, this));
    photoHead->addStretch(1);
    photoHead->addWidget(lblPhotoCount);
    photos->addLayout(photoHead);
    photos->addWidget(lstTaskPhotos, 1);
    auto* buttons = new QHBoxLayout;
    cmdAddPhoto = new QPushButton(QStringLiteral("Add Photo..."), this);
    cmdAddPhoto->setObjectName(QStringLiteral("cmdAddPhoto"));
    cmdAddPhoto->setToolTip(QStringLiteral("Adds JPEG or PNG photos to the task (at most %1); each is stored "
                                           "at most %2 pixels on its long side")
                                .arg(CTask::MaxPhotos)
                                .arg(MaxPhotoSide));
    cmdViewPhoto = new QPushButton(QStringLiteral("View"), this);
    cmdViewPhoto->setObjectName(QStringLiteral("cmdViewPhoto"));
    cmdRemovePhoto = new QPushButton(QStringLiteral("Remove..."), this);
    cmdRemovePhoto->setObjectName(QStringLiteral("cmdRemovePhoto"));
    for (QPushButton* b : {cmdAddPhoto, cmdViewPhoto, cmdRemovePhoto}) {
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        buttons->addWidget(b);
    }
    photos->addLayout(buttons);
    row->addLayout(photos, 3);

    // Held as a replaceable function: the Add Photo button calls whatever is stored here at the
    // time of the click. A cancelled dialog returns an empty list, which addPhotoFiles ignores.
    askPhotoFiles = [this] {
        return QFileDialog::getOpenFileNames(
            this, QStringLiteral("Add Photos - Brennock II"),
            QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
            QStringLiteral("Photos (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG);;All files (*)"));
    };

    connect(txtFindings, &QPlainTextEdit::textChanged, this, &NotesPane::findingsEdited);
    connect(txtTaskNote, &QPlainTextEdit::textChanged, this, &NotesPane::noteEdited);
    connect(cboNotesTask, &QComboBox::currentIndexChanged, this, &NotesPane::showTask);
    connect(lstTaskPhotos, &QListWidget::currentRowChanged, this, &NotesPane::updateButtons);
    connect(lstTaskPhotos, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { viewPhoto(lstTaskPhotos->row(item)); });
    connect(cmdAddPhoto, &QPushButton::clicked, this, [this] { addPhotoFiles(askPhotoFiles()); });
    connect(cmdViewPhoto, &QPushButton::clicked, this, [this] { viewPhoto(lstTaskPhotos->currentRow()); });
    connect(cmdRemovePhoto, &QPushButton::clicked, this, [this] { removePhoto(lstTaskPhotos->currentRow()); });
    showJob();
}

// Call this when the job or its list of tasks has changed. The chosen task is found again by name,
// not by position, since tasks may have moved: if B was second and the task before it is gone, B
// is still chosen, now as the first.
void NotesPane::showJob()
{
    // Clearing and refilling the combo box changes its current index, and each change would call
    // showTask on a half-filled list. The flag makes those calls return at once.
    m_showing = true;
    const CJob& job = m_job();
    // Setting the text again would put the cursor back to the start and drop the undo history, so
    // equal text is left alone.
    if (txtFindings->toPlainText() != job.findings())
        txtFindings->setPlainText(job.findings());
    const QString chosen = cboNotesTask->currentText();
    cboNotesTask->clear();
    const TaskCollection& tasks = job.Tasks();
    // The item data carries the task's position, which is one more than the combo index: the
    // second task has index 1 and data 2.
    for (int i = 1; i <= tasks.count(); ++i)
        cboNotesTask->addItem(tasks.item(i)->Name(), i);
    // The match ignores case, and of several tasks with the same name the first is taken.
    const int again = cboNotesTask->findText(chosen, Qt::MatchFixedString);
    cboNotesTask->setCurrentIndex(again >= 0 ? again : (tasks.count() > 0 ? 0 : -1));
    m_showing = false;
    // The index changes above were ignored, so the task is shown explicitly. This has to follow
    // the clearing of m_showing, or showTask would return without doing anything.
    showTask();
}

// Measured in characters and lines of the current font, so the pane grows with a larger font.
QSize NotesPane::sizeHint() const
{
    return {fontMetrics().averageCharWidth() * 80, fontMetrics().lineSpacing() * 8};
}

QSize NotesPane::minimumSizeHint() const
{
    return {fontMetrics().averageCharWidth() * 60, fontMetrics().lineSpacing() * 6};
}

// Read-only fields can still be read and copied from. m_editable is set first because
// updateButtons reads it.
void NotesPane::setEditable(bool editable)
{
    m_editable = editable;
    txtFindings->setReadOnly(!editable);
    txtTaskNote->setReadOnly(!editable);
    updateButtons();
}

// Without a current item the data is invalid and converts to 0. The range check covers a combo box
// filled before the job lost tasks: position 3 in a job of two tasks also gives 0, so callers
// never pass a bad position to item().
int NotesPane::chosenTask() const
{
    const int position = cboNotesTask->currentData().toInt();
    return position >= 1 && position <= m_job().Tasks().count() ? position : 0;
}

void NotesPane::showTask()
{
    if (m_showing)
        return;
    // Filling the note field emits textChanged; without the flag, merely choosing a task would
    // write its note back and report an edit.
    m_showing = true;
    const int position = chosenTask();
    txtTaskNote->setEnabled(position > 0);
    txtTaskNote->setPlaceholderText(position > 0 ? QStringLiteral("A note on this task")
                                                 : QStringLiteral("Add a task to the job to give it a note "
                                                                  "and photos"));
    const QString note = position > 0 ? m_job().Tasks().item(position)->note() : QString();
    if (txtTaskNote->toPlainText() != note)
        txtTaskNote->setPlainText(note);
    m_showing = false;
    showPhotos();
}

// Rebuilds the whole list, which drops the current row; a caller that wants a photo selected must
// set the row afterwards.
void NotesPane::showPhotos()
{
    lstTaskPhotos->clear();
    const int position = chosenTask();
    if (position > 0) {
        const QList<TaskPhoto>& photos = m_job().Tasks().item(position)->photos();
        for (qsizetype i = 0; i < photos.size(); ++i) {
            // A photo that cannot be decoded still gets its row, so that row and photo index
            // agree. Only the label counts from 1: index 0 is shown as "1".
            auto* item = new QListWidgetItem(lstTaskPhotos);
            const QPixmap thumbnail = Thumbnail(photos[i]);
            item->setText(QString::number(i + 1));
            if (thumbnail.isNull())
                item->setToolTip(QStringLiteral("This photo cannot be shown."));
            else
                item->setIcon(QIcon(thumbnail));
        }
        lblPhotoCount->setText(QStringLiteral("%1 of %2").arg(photos.size()).arg(CTask::MaxPhotos));
    } else {
        lblPhotoCount->clear();
    }
    updateButtons();
}

// Viewing needs only a current photo and stays possible in a read-only pane; adding and removing
// also need m_editable. Add is switched off once the task holds CTask::MaxPhotos photos.
void NotesPane::updateButtons()
{
    const int position = chosenTask();
    const qsizetype count = position > 0 ? m_job().Tasks().item(position)->photos().size() : 0;
    const bool one = lstTaskPhotos->currentRow() >= 0;
    cmdAddPhoto->setEnabled(m_editable && position > 0 && count < CTask::MaxPhotos);
    cmdViewPhoto->setEnabled(one);
    cmdRemovePhoto->setEnabled(m_editable && one);
}

void NotesPane::findingsEdited()
{
    if (m_showing || !m_editable)
        return;
    // The job is updated before the signal, so whoever handles edited() already finds the new text
    // in it.
    m_job().setFindings(txtFindings->toPlainText());
    emit edited();
}

void NotesPane::noteEdited()
{
    const int position = chosenTask();
    if (m_showing || !m_editable || position == 0)
        return;
    m_job().Tasks().item(position)->setNote(txtTaskNote->toPlainText());
    emit edited();
}

// Adds what it can and returns how many photos were added; a bad file does not stop the ones after
// it. With room for two and three good files, two are added, the third is named in the message and
// the result is 2.
int NotesPane::addPhotoFiles(const QStringList& paths)
{
    const int position = chosenTask();
    if (!m_editable || position == 0 || paths.isEmpty())
        return 0;
    CTask& task = *m_job().Tasks().item(position);
    // The photos are gathered in a copy, so the task changes once at the end, or not at all when
    // no file is accepted.
    QList<TaskPhoto> photos = task.photos();
    QStringList refused;
    QStringList over;
    for (const QString& path : paths) {
        // Checked before the file is prepared, so files beyond the limit are not even read. A
        // refused file takes up no place and leaves room for a later one.
        if (photos.size() >= CTask::MaxPhotos) {
            over << QFileInfo(path).fileName();
            continue;
        }
        const PhotoOutcome outcome = PreparePhotoFile(path);
        if (!outcome.photo) {
            refused << outcome.error;
            continue;
        }
        photos.push_back({outcome.photo->bytes, outcome.photo->format});
    }
    // Must be counted before setPhotos, after which both sizes would be the same.
    const int added = static_cast<int>(photos.size() - task.photos().size());
    if (added > 0) {
        task.setPhotos(photos);
        showPhotos();
        // Selects the last photo added. This has to come after showPhotos, which clears the list.
        lstTaskPhotos->setCurrentRow(static_cast<int>(photos.size()) - 1);
        emit edited();
    }
    // The names and the verb are filled in by one call to arg, so a file name that contains
    // something like "%3" is not itself replaced.
    if (!over.isEmpty())
        refused << QStringLiteral("A task has at most %1 photos: %2 %3 not added.")
                       .arg(CTask::MaxPhotos)
                       .arg(over.join(QStringLiteral(", ")),
                            over.size() == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    // All refusals share one box, shown after the added photos are stored and announced.
    if (!refused.isEmpty())
        MsgBox(refused.join(QStringLiteral("\n\n")), MsgButtons::OK, MsgIcon::Exclamation, ProgramTitle());
    return added;
}

// Returns without waiting for the viewer to be closed. The dialog belongs to the window and
// deletes itself on closing, so the returned pointer must not be used after that. An index out of
// range, such as the -1 of a list without a current row, gives nullptr.
QDialog* NotesPane::viewPhoto(int index)
{
    const int position = chosenTask();
    if (position == 0)
        return nullptr;
    const CTask& task = *m_job().Tasks().item(position);
    if (index < 0 || index >= task.photos().size())
        return nullptr;
    const StoredPhotoImage decoded = ReadStoredPhoto(task.photos()[index].bytes);
    if (decoded.image.isNull()) {
        MsgBox(QStringLiteral("This photo cannot be shown. ") + decoded.error, MsgButtons::OK, MsgIcon::Exclamation,
               ProgramTitle());
        return nullptr;
    }
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("photoViewer"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The task name is put in last, so that a percent sign and digit in it cannot be taken for a
    // place to fill.
    dialog->setWindowTitle(QStringLiteral("Photo %1 of %2: %3 - Brennock II")
                               .arg(index + 1)
                               .arg(task.photos().size())
                               .arg(task.Name()));
    auto* area = new QScrollArea(dialog);
    auto* picture = new QLabel(area);
    picture->setObjectName(QStringLiteral("lblPhoto"));
    picture->setAlignment(Qt::AlignCenter);
    // The photo as large as it is, or as the screen allows.
    QSize room(1024, 768);
    // At most 85 percent of the usable screen: 1920 x 1080 leaves 1632 x 918, and a photo of 3000
    // x 2000 is then shown at 1377 x 918. The size of 1024 x 768 serves only when there is no
    // screen to ask.
    if (const QScreen* screen = window() ? window()->screen() : QGuiApplication::primaryScreen())
        room = screen->availableGeometry().size() * 0.85;
    // Only ever shrinks; a photo smaller than the room keeps its own size.
    const QImage shown = decoded.image.width() > room.width() || decoded.image.height() > room.height()
                             ? decoded.image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                             : decoded.image;
    picture->setPixmap(QPixmap::fromImage(shown));
    area->setWidget(picture);
    // Lets the label fill the area, so the picture stays centred when the window is made larger.
    area->setWidgetResizable(true);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    dialog->resize(shown.size() + QSize(4, 4));
    dialog->show();
    return dialog;
}

// Returns true only when the photo was really removed; a read-only pane, a bad index or any answer
// but Yes leaves the task as it was.
bool NotesPane::removePhoto(int index)
{
    const int position = chosenTask();
    if (!m_editable || position == 0)
        return false;
    CTask& task = *m_job().Tasks().item(position);
    if (index < 0 || index >= task.photos().size())
        return false;
    MsgAnswer answer = MsgAnswer::No;
    // If asking fails with an exception, that counts as a refusal and the photo is kept.
    try {
        answer = MsgBox(QStringLiteral("Remove photo %1 from the task \"%2\"?").arg(index + 1).arg(task.Name()),
                        MsgButtons::YesNoDefaultNo, MsgIcon::Question, ProgramTitle());
    } catch (...) {
        return false;
    }
    if (answer != MsgAnswer::Yes)
        return false;
    QList<TaskPhoto> photos = task.photos();
    photos.removeAt(index);
    task.setPhotos(photos);
    // The rebuild also renumbers the rows: with photo 2 of 3 removed, the former photo 3 is
    // labelled 2.
    showPhotos();
    emit edited();
    return true;
}
