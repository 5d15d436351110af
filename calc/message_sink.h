#pragma once

#include <QString>

#include <deque>
#include <vector>

// Core code never opens a window: where it must tell the user something it
// goes through the current message sink. The window installs one that shows
// real message boxes, tests install a recorder, and without either the
// messages go to standard error (the command-line tools rely on that).

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
// YesNo has Yes as its default answer, YesNoDefaultNo No: a question whose Yes
// destroys something never takes Yes from a key pressed by habit.
// AddBackSaveWithoutCancel ("Add it back and save", "Save without it",
// "Cancel") and AddSaveWithoutCancel ("Add it and save", ...) ask about a
// task of the entry row that is not in the job being saved; the first
// answer is the default. NewestTheirsNewCancel ("Save Mine as the Newest",
// "Open Theirs", "Save Mine as a New Job", "Cancel") and NewJobCancel ("Save
// as a New Job", "Cancel") answer a save that finds the job changed by
// someone else since it was opened; Cancel is their default, as neither
// question has an answer that is right by habit.
enum class MsgButtons {
    OK,
    YesNo,
    SaveDiscardCancel,
    YesNoDefaultNo,
    AddBackSaveWithoutCancel,
    AddSaveWithoutCancel,
    NewestTheirsNewCancel,
    NewJobCancel,
};
enum class MsgAnswer { OK, Yes, No, Save, Discard, Cancel, AddTask, SaveWithout, SaveAsNewest, OpenTheirs, SaveAsNewJob };

// The answer that changes nothing: No, Cancel, or OK for a message.
MsgAnswer ChangesNothing(MsgButtons buttons);

// Whether a box with these buttons can give this answer.
bool OffersAnswer(MsgButtons buttons, MsgAnswer answer);

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MsgAnswer showMessage(const QString& prompt, MsgButtons buttons, MsgIcon icon,
                                  const QString& title) = 0;
};

// The sink in force. Never null.
MessageSink& Messages();

// Installs a sink (nullptr restores the standard-error sink) and returns the
// previous one. The caller keeps ownership.
MessageSink* SetMessageSink(MessageSink* sink);

// Shorthand used by core code.
inline MsgAnswer MsgBox(const QString& prompt, MsgButtons buttons, MsgIcon icon,
                        const QString& title)
{
    return Messages().showMessage(prompt, buttons, icon, title);
}

class StderrMessageSink : public MessageSink {
public:
    MsgAnswer showMessage(const QString& prompt, MsgButtons buttons, MsgIcon icon,
                          const QString& title) override;
};

// Records every message and answers it; for tests. A question takes the
// first of `answers` (used up in order), then `answer`; an answer that the
// box does not offer gives the one that changes nothing (No, Cancel).
class RecordingMessageSink : public MessageSink {
public:
    struct Message {
        QString prompt;
        MsgButtons buttons;
        MsgIcon icon;
        QString title;
    };

    MsgAnswer showMessage(const QString& prompt, MsgButtons buttons, MsgIcon icon,
                          const QString& title) override
    {
        messages.push_back({prompt, buttons, icon, title});
        if (buttons == MsgButtons::OK)
            return MsgAnswer::OK;
        MsgAnswer given = answer;
        if (!answers.empty()) {
            given = answers.front();
            answers.pop_front();
        }
        if (OffersAnswer(buttons, given))
            return given;
        return ChangesNothing(buttons);
    }

    std::vector<Message> messages;
    std::deque<MsgAnswer> answers;
    MsgAnswer answer = MsgAnswer::Yes;
};

// Installs a sink for the lifetime of the guard.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink* sink) : m_previous(SetMessageSink(sink)) {}
    ~ScopedMessageSink() { SetMessageSink(m_previous); }
    ScopedMessageSink(const ScopedMessageSink&) = delete;
    ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

private:
    MessageSink* m_previous;
};
