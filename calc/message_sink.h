#pragma once

#include <QString>

#include <vector>

// Core code never opens a window: where it must tell the user something it
// goes through the current message sink. The window installs one that shows
// real message boxes, tests install a recorder, and without either the
// messages go to standard error (the command-line tools rely on that).

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { OK, YesNo };
enum class MsgAnswer { OK, Yes, No };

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

// Records every message and answers with `answer`; for tests.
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
        return buttons == MsgButtons::YesNo ? answer : MsgAnswer::OK;
    }

    std::vector<Message> messages;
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
