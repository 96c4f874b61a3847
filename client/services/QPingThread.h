// Asks whether an IPv4 address answers one ping, on a thread of its own.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>

class QPingThread : public QThread
{
    Q_OBJECT

public:
    // Runs `program` with `arguments` without a shell; returns its exit code, or -1 when it
    // could not be started or did not end within the time-outs (it is then killed).
    using Runner = std::function<int(const QString& program, const QStringList& arguments, int startTimeoutMs,
                                      int finishTimeoutMs)>;

    QPingThread();
    ~QPingThread() override;

    // Ignored while a ping runs.
    void SetIP(const QString& address);
    bool GetResult() const;

    // True when the address answers: ping's exit code is 0. A text that is not a valid
    // IPv4 address is never handed to ping.
    static bool Ping(const QString& address);

    // What one ping says of an address: it answers (exit code 0), it stays silent (1, no
    // reply), or nothing could be learnt: ping did not start or end, or ended in an error of
    // its own (2: not allowed to ping, no route to the address), or the text is no address.
    enum class Answer { Answered, Silent, Unchecked };
    static Answer Check(const QString& address);

    // Replaces how ping is run (tests); an empty runner restores the system's ping.
    static void SetRunner(Runner runner);

signals:
    void SigEndThread();

protected:
    void run() override;

private:
    std::atomic<bool> m_running{false};
    mutable QMutex m_lock;  // guards m_address (set on the GUI thread, read by run)
    QString m_address;
    std::atomic<bool> m_result{false};
};
