// The feature import/export tool's worker, one per camera: writes the camera's user-set
// features to a feature-set file, or sets them from one, and reports its start, its
// failures and its end by signals (queued to the window). An export that writes no file
// and an import the camera refused in part are failures, with what went wrong.
#pragma once

#include "GenICamLinks.h"
#include "StructDeviceInfo.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>

class QOperateThread : public QThread
{
    Q_OBJECT
public:
    enum Type : uint { LoadSdkFile = 0, SaveSdkFile = 1, ImportFeatureSet = 2, ExportFeatureSet = 3 };

    explicit QOperateThread(QObject* parent = nullptr);
    ~QOperateThread() override;  // waits for a running operation

    // Both ignored while an operation runs.
    void SetExportTask(const StructDeviceInfo& device, const QString& folder);
    void SetImportTask(const StructDeviceInfo& device, const QString& file);
    // The SDK's own feature file (no window asks for these).
    void SetSdkFileTask(uint type, const StructDeviceInfo& device, const QString& path);

    // The export file of a camera in a folder: "<folder>/<model>_<serial>.yvt".
    static QString exportFileName(const StructDeviceInfo& device);
    // A status of a feature read that says the camera is gone or unreachable, not that it
    // refused that one feature.
    static bool CameraStoppedAnswering(int status);

    // Builds the export's maps from a camera's GenICam XML: the named nodes, each value
    // node's links, and the nodes whose links reach "UserSetLoad" (the export set). False,
    // logged, with empty maps, for a description that is refused or not XML. The export runs
    // it on the XML it fetched.
    bool BuildFeatureXmlMap(const QByteArray& xml);

    // The maps of the last export (tests).
    QStringList exportSetNames() const;
    QStringList linksOf(const QString& name) const;

signals:
    void SigBeginThread(long nDeviceID, uint nThreadType);
    void SigEndThread(long nDeviceID, uint nThreadType, QString strFilePath);
    void SigThreadInfo(long nDeviceID, QString strMsg, bool bFailed);

protected:
    void run() override;

private:
    bool OpenDevice();
    void CloseDevice();
    void FeatureXmlExport();
    void FeatureXmlImport();
    void FeatureBagImport();
    void FeatureBagExport();
    enum DescriptionResult { DescriptionReady, OperationEnded, DescriptionUnreadable };
    // Fetches the XML and builds the maps. OperationEnded: the camera is closed already.
    DescriptionResult GenerateFeatureXmlMap();
    void report(const QString& message);
    // Whether the open camera's feature already holds the file's value.
    bool holdsValue(const QString& type, const QByteArray& key, const QString& value) const;

    QString modelName() const;
    QString serialNumber() const;

    mutable QMutex m_taskLock;  // guards the task (type, device, path) and the export set between runs
    uint m_type = ExportFeatureSet;
    StructDeviceInfo m_device;
    QString m_path;
    void* m_handle = nullptr;  // the run's thread only

    QDomDocument m_document;
    QMap<QString, QDomElement> m_namedNodes;
    GenApi::GenICamLinks m_links;
    QMap<QString, QDomElement> m_exportSet;
};
