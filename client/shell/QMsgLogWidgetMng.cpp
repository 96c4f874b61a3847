/*
 * Lends entry widgets to the panel in the order it fills them, and swaps all used ones for fresh
 * idle ones on a reset.
 */
#include "QMsgLogWidgetMng.h"

#include "QMessageLogWidget.h"

QMsgLogWidgetMng::QMsgLogWidgetMng() = default;

QMsgLogWidgetMng::~QMsgLogWidgetMng()
{
    qDeleteAll(m_idle);
}

QMessageLogWidget* QMsgLogWidgetMng::GetMsgLogWidget(bool* reused)
{
    QMessageLogWidget* widget = nullptr;
    bool fromUsed = false;
    if (m_idle.size() + m_used.size() < kMaxWidgets) {
        widget = new QMessageLogWidget();
    } else if (!m_idle.isEmpty()) {
        widget = m_idle.takeFirst();
    } else {
        // Reached with no idle widget left and 50 in use, so the used list is not empty.
        widget = m_used.takeFirst();
        fromUsed = true;
    }
    m_used.append(widget);
    if (reused)
        *reused = fromUsed;
    return widget;
}

void QMsgLogWidgetMng::ResetUsedWidget()
{
    const int count = m_used.size();
    m_used.clear();
    for (int i = 0; i < count; ++i)
        m_idle.append(new QMessageLogWidget());
}
