// The pool of message-log entry widgets: at most 50 are ever made. The idle list holds
// widgets not shown; the used list the widgets in the panel, in the order they were
// handed out (the panel's record order: first = bottom entry on screen).
#pragma once

#include <QList>

class QMessageLogWidget;

class QMsgLogWidgetMng
{
public:
    static constexpr int kMaxWidgets = 50;

    QMsgLogWidgetMng();
    // Deletes the idle widgets; used widgets belong to the panel's list widget.
    virtual ~QMsgLogWidgetMng();
    QMsgLogWidgetMng(const QMsgLogWidgetMng&) = delete;
    QMsgLogWidgetMng& operator=(const QMsgLogWidgetMng&) = delete;

    // A new widget while fewer than 50 exist, else the first idle one, else the first used
    // one (reported through `reused`). The widget goes to the end of the used list.
    // Throws std::bad_alloc when a new widget cannot be made.
    QMessageLogWidget* GetMsgLogWidget(bool* reused);
    QList<QMessageLogWidget*> GetUsedWidgetList() const { return m_used; }
    // One fresh idle widget for each used one; the used list becomes empty. The caller
    // removes and destroys the widgets that were in use.
    void ResetUsedWidget();

    int IdleCount() const { return m_idle.size(); }

private:
    QList<QMessageLogWidget*> m_idle;
    QList<QMessageLogWidget*> m_used;
};
