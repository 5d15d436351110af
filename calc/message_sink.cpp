/*
 * Keeps the one message sink that the program's messages go through, and defines which answers
 * each set of buttons allows. Until another sink is installed, and again after a null is passed,
 * messages go to standard error and questions get the answer that changes nothing.
 */
#include "message_sink.h"

#include <cstdio>

namespace {
StderrMessageSink g_stderrSink;
MessageSink* g_sink = &g_stderrSink;
}  // namespace

MessageSink& Messages()
{
    return *g_sink;
}

MessageSink* SetMessageSink(MessageSink* sink)
{
    // The built-in sink is reported as null, the same value that restores it, so a caller can hand
    // the result straight back, as ScopedMessageSink does.
    MessageSink* previous = g_sink == &g_stderrSink ? nullptr : g_sink;
    g_sink = sink ? sink : &g_stderrSink;
    return previous;
}

MsgAnswer StderrMessageSink::showMessage(const QString& prompt, MsgButtons buttons, MsgIcon,
                                         const QString& title)
{
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), prompt.toUtf8().constData());
    // Nobody can answer a question here; take the answer that keeps things as they are.
    return ChangesNothing(buttons);
}

MsgAnswer ChangesNothing(MsgButtons buttons)
{
    // There is no default label, so a compiler that checks switches can point out a button set
    // added without a case.
    switch (buttons) {
    case MsgButtons::OK: return MsgAnswer::OK;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoDefaultNo: return MsgAnswer::No;
    case MsgButtons::SaveDiscardCancel:
    case MsgButtons::AddBackSaveWithoutCancel:
    case MsgButtons::AddSaveWithoutCancel:
    case MsgButtons::NewestTheirsNewCancel:
    case MsgButtons::NewJobCancel: return MsgAnswer::Cancel;
    }
    return MsgAnswer::Cancel;
}

// Must stay in step with ChangesNothing: its answer for a button set has to be accepted here, as
// RecordingMessageSink falls back on it without a further check.
bool OffersAnswer(MsgButtons buttons, MsgAnswer answer)
{
    switch (buttons) {
    case MsgButtons::OK: return answer == MsgAnswer::OK;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoDefaultNo: return answer == MsgAnswer::Yes || answer == MsgAnswer::No;
    case MsgButtons::SaveDiscardCancel:
        return answer == MsgAnswer::Save || answer == MsgAnswer::Discard || answer == MsgAnswer::Cancel;
    case MsgButtons::AddBackSaveWithoutCancel:
    case MsgButtons::AddSaveWithoutCancel:
        return answer == MsgAnswer::AddTask || answer == MsgAnswer::SaveWithout || answer == MsgAnswer::Cancel;
    case MsgButtons::NewestTheirsNewCancel:
        return answer == MsgAnswer::SaveAsNewest || answer == MsgAnswer::OpenTheirs
               || answer == MsgAnswer::SaveAsNewJob || answer == MsgAnswer::Cancel;
    case MsgButtons::NewJobCancel: return answer == MsgAnswer::SaveAsNewJob || answer == MsgAnswer::Cancel;
    }
    return false;
}
