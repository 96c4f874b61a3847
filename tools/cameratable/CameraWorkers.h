#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QThread>

// The per-camera worker threads of a tool window, one per camera id. A worker whose
// camera leaves the table while it runs is kept aside until its run ends, so its end
// signal still reaches the window; everything left goes with the window. Each worker's
// destructor waits for its own run.
template <typename Worker>
class CameraWorkers
{
public:
    Worker* value(long id) const { return m_workers.value(id); }
    bool contains(long id) const { return m_workers.contains(id); }
    void insert(long id, Worker* worker) { m_workers.insert(id, worker); }

    // Takes a camera's worker out: deleted now when idle, after its run otherwise.
    void release(long id, QObject* receiver)
    {
        Worker* worker = m_workers.take(id);
        if (!worker)
            return;
        if (worker->isRunning()) {
            QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            m_retired.append(worker);
            return;
        }
        QObject::disconnect(worker, nullptr, receiver, nullptr);
        delete worker;
    }

    // Calls `visit` with every worker, retired ones included.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        for (Worker* worker : m_workers)
            visit(worker);
        for (const QPointer<Worker>& worker : m_retired)
            if (worker)
                visit(worker.data());
    }

    // Disconnects every worker, retired ones included, from `receiver` and deletes it.
    void destroyAll(QObject* receiver)
    {
        for (Worker* worker : qAsConst(m_workers)) {
            QObject::disconnect(worker, nullptr, receiver, nullptr);
            delete worker;
        }
        m_workers.clear();
        for (const QPointer<Worker>& worker : qAsConst(m_retired)) {
            if (!worker)
                continue;
            QObject::disconnect(worker, nullptr, receiver, nullptr);
            delete worker.data();
        }
        m_retired.clear();
    }

private:
    QMap<long, Worker*> m_workers;
    QList<QPointer<Worker>> m_retired;  // workers of removed cameras, still running
};
