// Stands in for a camera's feature panel in the per-camera panel map: it records the
// re-read requests the pages send it, the only thing they ask of a panel here.
#pragma once

#include <QString>
#include <QVector>
#include <QWidget>

class RecordingPanel : public QWidget
{
    Q_OBJECT

public:
    struct Request {
        int request;
        QString feature;
        int flags;
    };
    explicit RecordingPanel(int cameraId) : m_cameraId(cameraId) {}
    Q_INVOKABLE void RequestFeatureUpdate(int request, QString feature, int flags)
    {
        requests.append({request, feature, flags});
    }
    int cameraId() const { return m_cameraId; }
    QVector<Request> requests;

private:
    int m_cameraId;
};
