/*
 * Claims a numbered lock file in the constructor, keeps its open descriptor as the claim until
 * destruction, and turns a number into a window offset by plain arithmetic.
 */
#include "ClientWindowSlot.h"

#include "ZELInterface.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

ClientWindowSlot::ClientWindowSlot()
{
    const QString folder = ZELInterface::programDataPath();
    if (folder.isEmpty())
        return;
    for (int index = 0; index < kMaxSlots; ++index) {
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/ClientWindow_%1.lock").arg(index));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;  // the folder takes no files: no place to hold, the first one's
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked == 0) {
            m_fd = fd;
            m_index = index;
            return;
        }
        // Saved before close(), which may overwrite errno. EWOULDBLOCK means that another holder
        // has this place, so only then is the next index tried.
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK)
            return;
    }
}

ClientWindowSlot::~ClientWindowSlot()
{
    if (m_fd >= 0)
        ::close(m_fd);  // lets the place go
}

QPoint ClientWindowSlot::Offset(int index, const QSize& window, const QRect& available)
{
    // The room right of and below the centred window.
    const int right = available.width() - window.width() - (available.width() - window.width()) / 2;
    const int below = available.height() - window.height() - (available.height() - window.height()) / 2;
    const int steps = std::max(0, std::min(right, below) / kStep);
    // With 100 pixels of room there are 3 steps: index 3 gives an offset of 96 and index 4 wraps
    // to 0. A window larger than the area gives 0 steps and stays at the centre.
    const int step = steps > 0 ? std::max(0, index) % (steps + 1) : 0;
    return QPoint(step * kStep, step * kStep);
}
