#pragma once

#include <QWidget>

#include <functional>

class CJob;
class QComboBox;
class QDialog;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The "Notes and Photos" tab beside the job grid: the job's "Findings and
// recommendations", and for each task of the job its note and up to six
// photos (JPEG or PNG), added from files, viewed and removed. Everything is
// plain text and images the program wrote itself (photo/task_photo.h): a
// file that is not a photo, a damaged image or a decompression bomb is
// refused with a message that says why, and nothing changes.
//
// It edits the window's job as it stands (the findings in the job, a
// task's note and photos in the task itself, so that they go where the
// task goes) and says so with `edited`; the window marks the job changed.
// A job shown read-only (an earlier revision) can be looked at, not edited.
class NotesPane : public QWidget {
    Q_OBJECT
public:
    // `job` gives the window's job at the moment of asking.
    explicit NotesPane(std::function<CJob&()> job, QWidget* parent = nullptr);

    QPlainTextEdit* txtFindings = nullptr;
    QComboBox* cboNotesTask = nullptr;
    QPlainTextEdit* txtTaskNote = nullptr;
    QListWidget* lstTaskPhotos = nullptr;
    QLabel* lblPhotoCount = nullptr;
    QPushButton* cmdAddPhoto = nullptr;
    QPushButton* cmdViewPhoto = nullptr;
    QPushButton* cmdRemovePhoto = nullptr;

    // Shows the job afresh: its findings and its tasks (the task shown
    // before stays chosen where the job still has it).
    void showJob();
    // Whether the notes may be edited (false for an earlier revision).
    void setEditable(bool editable);

    // The tab asks for no more room than the job grid beside it: the text
    // boxes scroll.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Asks for the photo files to add; by default the open-file dialog
    // (tests answer it themselves, as no test opens a modal dialog).
    std::function<QStringList()> askPhotoFiles;

    // Adds the photos of these files to the task chosen, each made ready for
    // storing; a file that is refused is named in a message with why, and
    // the others are added. Gives how many were added.
    int addPhotoFiles(const QStringList& paths);
    // Shows photo `index` of the task chosen in a window of its own.
    QDialog* viewPhoto(int index);
    // Takes photo `index` off the task chosen, after asking.
    bool removePhoto(int index);

signals:
    void edited();

private:
    // The position (from 1) of the task chosen in the job; 0 for none.
    int chosenTask() const;
    void showTask();
    void showPhotos();
    void noteEdited();
    void findingsEdited();
    void updateButtons();

    std::function<CJob&()> m_job;
    bool m_showing = false;  // the pane is writing its boxes: no edits
    bool m_editable = true;
};
