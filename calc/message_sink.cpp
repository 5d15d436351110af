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
    MessageSink* previous = g_sink == &g_stderrSink ? nullptr : g_sink;
    g_sink = sink ? sink : &g_stderrSink;
    return previous;
}

MsgAnswer StderrMessageSink::showMessage(const QString& prompt, MsgButtons buttons, MsgIcon,
                                         const QString& title)
{
    std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), prompt.toUtf8().constData());
    // Nobody can answer a question here; take the answer that keeps things as they are.
    return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::OK;
}
