// QEmbededdedImgInfoWidget: the "Embedded Information" dock: for the current camera, the
// values the camera embeds in each frame (time stamp, gain, exposure, brightness, white
// balance, frame and trigger numbers, lines, region of interest), refreshed every 100 ms from
// the latest frame, with only the rows the camera can deliver shown.
#pragma once

#include "EmbeddedFrameInfo.h"

#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class JUXCustomTreeWidget;
class QLabel;
class QTimer;
class QTreeWidgetItem;
class QVBoxLayout;

using EMBEDDED_IMAGE_INFO = EmbeddedFrameInfo;

class QEmbededdedImgInfoWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRows = 9;
    static constexpr int kInfoTimerMs = 100;
    static constexpr int kVisibleTimerMs = 1000;

    // The entry names of a camera's selector enumeration as its feature panel holds them;
    // false when the panel has no such node, the node is unavailable or not an enumeration.
    // The central window installs it over the feature panels; without one every row is hidden.
    using SelectorEntries = std::function<bool(int cameraId, const QString& selector, QStringList* names)>;
    static void SetSelectorEntriesLookup(SelectorEntries lookup);

    // Throws std::bad_alloc when the panel cannot be built.
    explicit QEmbededdedImgInfoWidget(QWidget* parent = nullptr);
    ~QEmbededdedImgInfoWidget() override;

    void SetCamera(int cameraId);
    int GetCameraID() const { return m_cameraId; }

    // The nine value texts for a record, its validity mask and the mode (chunk or frame-spec).
    static std::array<QString, kRows> ValueTexts(uint32_t mask, const EmbeddedFrameInfo& info, bool chunkMode);
    // The selector entry that makes each row exist.
    static const char* SelectorEntryOf(int row);

    JUXCustomTreeWidget* Tree() const { return m_tree; }
    QTreeWidgetItem* TitleItem(int row) const;
    QTreeWidgetItem* ValueItem(int row) const;
    // The line that says why no row is shown (hidden while rows are).
    QLabel* Hint() const { return m_hint; }

public slots:
    void UpdateItemVisibility();
    void OnEmbeddedInfoTimer();
    void OnEmbeddedVisibleTimer();

signals:
    void SigEmbeddedImageInfo(EMBEDDED_IMAGE_INFO stEmbeddedImgInfo, long lEmbeddedImageInfoFlag);

protected:
    void changeEvent(QEvent* event) override;

private:
    void SetTitles();
    void UpdateValues();
    // Why every row is hidden, told to the user in place of the empty tree.
    enum class Emptiness { None, NoCamera, ChunkModeOff, NothingEmbedded };
    void SetRowsVisible(const std::array<bool, kRows>& visible, Emptiness why);
    void SetHintText();

    JUXCustomTreeWidget* m_tree = nullptr;
    std::array<QTreeWidgetItem*, kRows> m_titles{};
    std::array<QTreeWidgetItem*, kRows> m_values{};
    QLabel* m_hint = nullptr;
    Emptiness m_emptiness = Emptiness::NoCamera;
    QVBoxLayout* m_layout = nullptr;
    QTimer* m_infoTimer = nullptr;     // owned, no parent
    QTimer* m_visibleTimer = nullptr;  // owned, no parent
    int m_cameraId = -1;
};
