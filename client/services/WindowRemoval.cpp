/*
 * Tracks the modal loops that are running and the hidden widgets whose deletion has to wait for
 * them. A ModalScope registers its loop and unregisters it at its end, which also rechecks the
 * waiting widgets; Remove deletes at once through deleteLater or adds to that list. The lists have
 * no lock.
 */
#include "WindowRemoval.h"

#include <QList>

namespace WindowRemoval {

namespace {

struct Use {
    int id;
    QPointer<QWidget> user;
};

QList<Use> s_uses;                  // modal loops running now, innermost last
QList<QPointer<QWidget>> s_waiting;  // removed widgets waiting for their loops to end
int s_nextId = 0;

// The widget itself or one of its ancestors, across window boundaries.
bool isInside(const QWidget* inner, const QWidget* outer)
{
    for (const QWidget* w = inner; w; w = w->parentWidget()) {
        if (w == outer)
            return true;
    }
    return false;
}

void deleteThoseReady()
{
    // Goes backwards, so removeAt does not shift entries that are still to be visited.
    for (int i = s_waiting.size() - 1; i >= 0; --i) {
        QWidget* widget = s_waiting.at(i).data();
        if (!widget) {
            s_waiting.removeAt(i);
        } else if (!InModalLoop(widget)) {
            s_waiting.removeAt(i);
            widget->deleteLater();
        }
    }
}

}  // namespace

ModalScope::ModalScope(QWidget* user)
{
    if (!user)
        return;
    m_id = ++s_nextId;
    s_uses.append({m_id, QPointer<QWidget>(user)});
}

ModalScope::~ModalScope()
{
    if (m_id == 0)
        return;
    // Searched by id, because nested scopes may name the same widget and the widget may be gone by
    // now.
    for (int i = 0; i < s_uses.size(); ++i) {
        if (s_uses.at(i).id == m_id) {
            s_uses.removeAt(i);
            break;
        }
    }
    deleteThoseReady();
}

void Remove(QWidget* widget)
{
    if (!widget)
        return;
    widget->hide();
    if (InModalLoop(widget)) {
        if (!s_waiting.contains(widget))
            s_waiting.append(widget);
        return;
    }
    widget->deleteLater();
}

bool InModalLoop(const QWidget* widget)
{
    if (!widget)
        return false;
    for (const Use& use : s_uses) {
        if (use.user && isInside(use.user.data(), widget))
            return true;
    }
    return false;
}

}  // namespace WindowRemoval
