// The message log: the content of the central window's "Log" dock. Every line that a part
// of the client reports through QFunction::ShowMessage arrives here (queued when it comes
// from another thread) and is shown on top of the list; at most 50 lines are kept. The
// user re-orders the lines by time, level, source or text, and copies or clears them
// from any entry's context menu. Nothing is written to disk. GUI thread only.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class JUXCustomPropertyComboBox;
class JUXCustomScrollArea;
class QMessageLogWidget;
class QMsgLogWidgetMng;

// One log line.
struct StructMsgLogInfo {
    QDateTime time;   // when the line reached the panel
    int level = 0;    // 0 "Message", 1 "Critical", 2 "Warning"
    QString source;   // who reports, as a rule a camera's name
    QString message;
    quint64 arrival = 0;  // arrival order: breaks ties of equal times when sorting by time
};

class QMessageLogMngWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMaxRecords = 50;
    static constexpr int kEntryPitch = 135;  // an entry's 130 pixels and the 5-pixel spacing

    // Sort keys, the data of the "Sort by" items.
    enum SortKey { SortTime = 0, SortLevel = 1, SortSource = 2, SortInformation = 3 };

    // Throws std::bad_alloc when a part cannot be made or connected.
    explicit QMessageLogMngWidget(QWidget* parent = nullptr);
    ~QMessageLogMngWidget() override;

    // The records, first = bottom entry on screen, last = top entry.
    const QVector<StructMsgLogInfo>& Records() const { return m_records; }
    // The entries on screen, top first.
    QList<QMessageLogWidget*> Entries() const;
    QWidget* ListWidget() const { return m_listWidget; }
    JUXCustomPropertyComboBox* SortCombo() const { return m_sortCombo; }
    QLabel* SortLabel() const { return m_sortLabel; }

    // The clock that stamps arriving lines; the local time unless set (tests).
    void SetClock(std::function<QDateTime()> now);

public slots:
    void InsertMsgLog(int nMsgLogLevel, QString strSource, QString strMsg);
    void OnCombSortChanged(int nIndex);
    void OnClearMsgLog();
    void OnCopyAllLog();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool CreateWidgets();
    bool CreateLayouts();
    bool CreateConnections();
    void RetranslateUi();
    bool ConnectEntry(QMessageLogWidget* entry);
    // Puts an entry from the pool on top of the list, filled from the record.
    bool PlaceEntry(const StructMsgLogInfo& record);
    // Takes every shown entry off the list for deferred deletion and refills the pool.
    void DropShownEntries();
    void UpdateListSize();
    QString LevelText(int level) const;

    QVector<StructMsgLogInfo> m_records;
    std::unique_ptr<QMsgLogWidgetMng> m_pool;
    QWidget* m_listWidget = nullptr;
    JUXCustomScrollArea* m_scrollArea = nullptr;
    QWidget* m_sortBar = nullptr;
    QLabel* m_sortLabel = nullptr;
    JUXCustomPropertyComboBox* m_sortCombo = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QHBoxLayout* m_sortLayout = nullptr;
    QVBoxLayout* m_layout = nullptr;
    bool m_built = false;
    quint64 m_arrivals = 0;
    std::function<QDateTime()> m_now;
};
