// The "Embedded Information" page of the "Basic Features" dialog: which items of per-frame
// information the camera embeds (time stamp, gain, exposure, brightness, white balance,
// frame number, trigger count, line states, region). Cameras offer this either as chunk
// data ("ChunkModeActive", "ChunkSelector", "ChunkEnable_Reg") or as frame-specific
// information ("FrameSpecInfoSelector", "FrameSpecInfo_Reg"); the page follows the scheme
// the camera task found. Everything runs on the GUI thread.
#pragma once

#include <QMetaObject>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>

class QButtonGroup;
class QGridLayout;
class QLabel;
class JUXCustomCheckBox;
class JUXCustomGroupBox;

class QEmbeddedWidget : public QWidget
{
    Q_OBJECT

public:
    enum BoxId {
        BoxTimestamp,
        BoxGain,
        BoxExposure,
        BoxBrightness,
        BoxWhiteBalance,
        BoxFrameNumber,
        BoxTriggerNumber,
        BoxLines,
        BoxRoi,
        BoxAll,
        BoxCount
    };

    // The entry names of an enumeration node as the camera's feature panel holds them:
    // false when the panel lacks the node, it is unavailable or not an enumeration. The
    // client installs the lookup that asks its feature panel; without one the boxes keep
    // their visibility.
    using EntryLookup = std::function<bool(QWidget* panel, const QString& node, QStringList* names)>;
    static void SetEntryLookup(EntryLookup lookup);

    explicit QEmbeddedWidget(QWidget* parent = nullptr);
    ~QEmbeddedWidget() override;

    void Refresh();
    bool IsAllEnabled() const;
    bool SetAllInfo(bool state);

    JUXCustomGroupBox* group() const { return m_group; }
    JUXCustomCheckBox* box(int id) const { return m_boxes[id]; }
    // The line under the boxes that says why they are locked while the camera acquires.
    QLabel* lockedHint() const { return m_lockedHint; }
    uint64_t enableMask() const { return m_enableMask; }
    // The enable bit of a box in either scheme.
    static uint64_t BitOf(int id, bool chunkScheme);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void OnBtnClicked(int nBtnIndex);
    void SetChunkEnable(bool bCheck);

private:
    void RetranslateUi();
    void UpdateBoxVisibility();
    bool UpdateEnableState();
    bool SetBox(int id, bool state);
    bool WriteMask();
    const char* RegisterName() const;
    void ConnectGroup();
    void DisconnectGroup();
    QWidget* CurrentPanel() const;

    bool m_built = false;
    bool m_chunkScheme = false;
    uint64_t m_enableMask = 0;
    JUXCustomGroupBox* m_group = nullptr;
    QGridLayout* m_grid = nullptr;
    JUXCustomCheckBox* m_boxes[BoxCount] = {};
    QButtonGroup* m_boxGroup = nullptr;
    QLabel* m_lockedHint = nullptr;
    bool m_locked = false;  // the camera acquired at the last refresh
    QMetaObject::Connection m_groupConnection;
};
