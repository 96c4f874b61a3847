#include "JUXCustomTestResponder.h"

#include <QDialog>

namespace {
// The installed responder; touched only on the GUI thread.
JUXCustomTestResponder* g_current = nullptr;
}  // namespace

JUXCustomTestResponder::JUXCustomTestResponder() : m_previous(g_current)
{
    g_current = this;
}

JUXCustomTestResponder::~JUXCustomTestResponder()
{
    if (g_current == this)
        g_current = m_previous;
}

JUXCustomTestResponder* JUXCustomTestResponder::current()
{
    return g_current;
}

int JUXCustomTestResponder::respond(JUXCustomBoxRecord record, QDialog* box)
{
    int answer = record.defaultAnswer;
    if (m_handler)
        answer = m_handler(record, box);
    else if (m_reply)
        answer = *m_reply;
    record.answer = answer;
    m_records.append(record);
    return answer;
}

int JUXCustomTestResponder::record(JUXCustomBoxRecord record)
{
    m_records.append(record);
    return m_records.size() - 1;
}
