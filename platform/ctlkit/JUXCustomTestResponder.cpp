#include "JUXCustomTestResponder.h"

#include <QDialog>
#include <QtGlobal>

namespace {
// The installed responder; touched only on the GUI thread.
JUXCustomTestResponder* g_current = nullptr;
}  // namespace

namespace {
// A loading dialog's owner may take long on a busy machine with a sanitizer: the limit grows
// with the tests' wait scale (a whole number, 1 when unset).
int defaultLoadingTimeoutMs()
{
    bool ok = false;
    const int scale = qEnvironmentVariableIntValue("DORV_TEST_WAIT_SCALE", &ok);
    return 5000 * (ok && scale > 1 ? scale : 1);
}
}  // namespace

JUXCustomTestResponder::JUXCustomTestResponder() : m_previous(g_current), m_loadingTimeoutMs(defaultLoadingTimeoutMs())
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
