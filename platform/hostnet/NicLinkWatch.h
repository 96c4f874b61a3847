// Tells when the network adapters of this process's network namespace may have changed: an
// adapter plugged in or removed, renamed, or one whose settings changed. The kernel's link
// notifications (rtnetlink, RTMGRP_LINK) are read on the thread that made the watch, from its
// event loop; a burst of them makes one signal.
#pragma once

#include <QObject>

class QSocketNotifier;

class NicLinkWatch : public QObject
{
    Q_OBJECT
public:
    explicit NicLinkWatch(QObject* parent = nullptr);
    ~NicLinkWatch() override;

    // False when the kernel refused the notifications: then linksChanged never comes.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void linksChanged();

private:
    void readNotifications();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
