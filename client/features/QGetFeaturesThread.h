// QGetFeaturesThread: fills and refreshes the feature tree of one open camera away from the
// GUI thread. For each item of a pass it reads the node's description from the GenICam XML
// and asks the camera for access mode, reference nodes, value and limits; from these it
// decides visibility, lock, value, entries and tooltip. The feature panel owns two.
#pragma once

#include <QDomElement>
#include <QMap>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>

class CTreeItem;
class QCameraTask;

// Request codes and update flags of a pass.
enum FeatureRefreshMode : uint32_t {
    FEATURE_REFRESH_ALL = 0,       // every item
    FEATURE_REFRESH_LIST = 1,      // a feature's update list
    FEATURE_REFRESH_LOCKED = 2,    // the lock-dependent items
    FEATURE_REFRESH_NO_CACHE = 3,  // the items the camera does not cache
};
enum FeatureUpdateFlag : uint32_t {
    FEATURE_UPDATE_VALUE = 1,
    FEATURE_UPDATE_SHOWN_VALUE = 2,
    FEATURE_UPDATE_AVAILABILITY = 4,
    FEATURE_UPDATE_LOCK = 8,
};

class QGetFeaturesThread : public QThread
{
    Q_OBJECT

public:
    explicit QGetFeaturesThread(QObject* parent = nullptr);
    ~QGetFeaturesThread() override;

    void SetCameraData(int cameraIndex, const QMap<QString, QDomElement>& nodeMap,
                       const QMap<QString, CTreeItem*>& items, const QStringList& list2, const QStringList& list3);
    // False when the request is left to the running pass (or the thread is abandoned):
    // then nothing is to be started.
    bool PrepareRun(uint32_t mode, const QStringList& list1, uint32_t flags);
    // Whether a new pass may be prepared; may block until the running pass ends. A pass
    // that has signalled its end covers no request: the thread is only leaving then.
    bool CanRestart(uint32_t newMode);
    void Stop(bool stop, bool abandon);
    uint32_t GetMode() const { return m_mode.load(); }
    int GetUserLevel() const { return m_userLevel.load(); }
    uint32_t GetFlags() const { return m_flags.load(); }
    // A running pass has been asked to end early (or the thread was abandoned).
    bool IsStopRequested() const { return m_stop.load(); }
    // The user level and update flags of the last pass that ended (-1 and 0 before any).
    int LastPassUserLevel() const { return m_lastPassLevel.load(); }
    uint32_t LastPassFlags() const { return m_lastPassFlags.load(); }

    // Whether a visibility is shown at a user level (0 Guru, 1 Expert, 2 Beginner).
    static bool IsShownAtLevel(const QString& visibility, int level);
    static bool IsSupportedType(const QString& type);

signals:
    void sigThreadEnd();

protected:
    void run() override;

private:
    void RunPass();
    void WaitForPass();
    // Ends the thread and waits for it.
    void EndPass();
    void RefreshItem(CTreeItem* item, uint32_t flags, int userLevel);
    void ReadValue(CTreeItem* item, QCameraTask* task, const QDomElement& node);
    bool ReferenceTest(QCameraTask* task, const QString& reference, bool emptyResult) const;
    QString BuildToolTip(CTreeItem* item, QCameraTask* task, const QDomElement& node, const QString& streamable);

    std::atomic<bool> m_stop{false};
    std::atomic<uint32_t> m_flags{14};
    std::atomic<int> m_userLevel{0};
    std::atomic<int> m_cameraIndex{-1};
    std::atomic<int> m_savedCameraIndex{-1};
    std::atomic<uint32_t> m_mode{0};
    std::atomic<int> m_lastPassLevel{-1};
    std::atomic<uint32_t> m_lastPassFlags{0};
    std::atomic<bool> m_passEnded{false};  // the pass has signalled its end; cleared as the next is prepared

    QMutex m_dataLock;  // guards the maps and lists below between the GUI thread and a pass
    QMap<QString, CTreeItem*> m_items;
    QMap<QString, QDomElement> m_nodes;
    QStringList m_list1;
    QStringList m_list2;
    QStringList m_list3;
};
