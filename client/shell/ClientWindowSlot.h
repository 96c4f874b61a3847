// Where among the running clients of this user a new client's window goes. Each running
// client holds one numbered place, the lowest free one when it started: the first client's
// window comes up where it always does, and each further one a step lower and to the right,
// as desktop programs cascade their windows, so that a second client never hides exactly
// behind the first. A place is held by a lock on a file of its own in the program-data
// folder, which the system lets go when the client ends, however it ends.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class ClientWindowSlot
{
public:
    // Distance between two cascaded windows, across and down.
    static constexpr int kStep = 32;
    // Places tried before a client goes on without one (and takes the first place's).
    static constexpr int kMaxSlots = 64;

    // Takes the lowest place no running client holds.
    ClientWindowSlot();
    ~ClientWindowSlot();
    ClientWindowSlot(const ClientWindowSlot&) = delete;
    ClientWindowSlot& operator=(const ClientWindowSlot&) = delete;

    // 0 for the first client (or where no place could be taken), 1 for the second, ...
    int Index() const { return m_index; }

    // The offset of the window of place `index` from where a sole client's window of `window`
    // size comes up, centred on `available`: `index` steps down and to the right, starting
    // again from the centre after the last step that keeps the whole window on the area.
    static QPoint Offset(int index, const QSize& window, const QRect& available);

private:
    int m_index = 0;
    int m_fd = -1;
};
