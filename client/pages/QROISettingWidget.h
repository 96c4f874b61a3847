// The "ROI/Bandwidth" page of the "Basic Features" dialog: region of interest (also drawn
// as a rectangle), region, pixel-format and binning selectors, GigE packet size and delay,
// and image and bandwidth information. Edits only change the values the page holds;
// "Apply" writes them all in one fixed order while acquisition is stopped.
#pragma once

#include <QString>
#include <QWidget>

// Forward declarations are enough here because these types appear only as pointers. Code that
// calls into what pollingThread() or drawRect() returns must include the matching header itself.
class QLabel;
class JUXCustomDrawRect;
class JUXCustomGroupBox;
class JUXCustomPropertyComboBox;
class JUXCustomPushButton;
class JUXCustomSpinBox;
class QROISettingThread;
class QSliderSpinCtrl;

// The four geometry fields share code through the Spin index: SpinChanged and UpdateSpin take it
// as their first argument, so one body can serve left, top, width and height.
class QROISettingWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QROISettingWidget(QWidget* parent = nullptr);
    ~QROISettingWidget() override;

    void Refresh();

    // The values "Apply" writes, and the known maximum size (0: not known yet).
    struct Values {
        // Everything starts at 0, which is also a legal offset, so a 0 in left or top does not
        // show whether a value has been read yet.
        int region = 0;
        int pixelFormat = 0;
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        int binning = 0;
        int packetSize = 0;
        int packetDelay = 0;
        int maxWidth = 0;
        int maxHeight = 0;
    };
    // Returns a reference into the widget, not a snapshot: it follows later edits and is valid
    // only while the widget lives. Copy the struct to compare before and after.
    const Values& values() const { return m_values; }
    // Null until a thread has been assigned, so callers must check it.
    QROISettingThread* pollingThread() const { return m_thread; }
    JUXCustomDrawRect* drawRect() const { return m_drawRect; }

signals:
    void SigEnableList(bool bEnable);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void UpdateRegionSelector(int nSelector, bool bEnabled);
    void UpdateFormatSelector(int nSelector, bool bEnabled);
    void UpdateBinningSelector(int nSelector, bool bEnabled);
    // The order is value, maximum, minimum, increment, with the maximum before the minimum. All
    // are plain ints, so swapped limits still compile.
    void UpdateROILeft(int nLeftValue, int nLeftValueMax, int nLeftValueMin, int nLeftInc, bool bEnable);
    void UpdateROITop(int nTopValue, int nTopValueMax, int nTopValueMin, int nTopInc, bool bEnable);
    void UpdateROIWidth(int nWidthValue, int nWidthValueMax, int nWidthValueMin, int nWidthInc, bool bEnable);
    void UpdateROIHeight(int nHeightValue, int nHeightValueMax, int nHeightValueMin, int nHeightInc, bool bEnable);
    void UpdatePacketSize(int nValue, int nMaxValue, int nMinValue, int nInc, bool bEnable);
    void UpdatePacketDelay(int nValue, int nMaxValue, int nMinValue, int nInc, bool bEnable);
    // From here on the last flag reports failure, the opposite sense of bEnable in the slots
    // above. Both are bool, so the compiler does not notice a mix-up.
    void UpdateImageSize(int nMaxWidth, int nMaxHeight, bool bFailure);
    void UpdateImageSizeUnits(int nWidthUnit, int nHeightUnit, bool bFailure);
    void UpdateImageOffsetUnits(int nOffsetX, int nOffsetY, bool bFailure);
    void UpdatePixelSize(int nPixelSize, bool bFailure);
    void UpdateEmBandWidth(float fBandWidth, bool bFailure);
    void LeftChanged(int nLeft);
    void TopChanged(int nTop);
    void WidthChanged(int nWidth);
    void HeightChanged(int nHeight);
    void ROISelectorChanged(QString strNodeName, int nSelect, JUXCustomPropertyComboBox* pCommbox);
    void PixelFormatChanged(QString strNodeName, int nSelect, JUXCustomPropertyComboBox* pCommbox);
    void BiningChanged(QString strNodeName, int nSelect, JUXCustomPropertyComboBox* pCommbox);
    // The parameter is float to match QSliderSpinCtrl::SigChanged, while the stored packet size is
    // an int. A float holds whole numbers exactly up to 16,777,216.
    void PacketSizeChanged(float fValue);
    void PacketDelayChanged(float fValue);
    void OnCenterROI();
    void OnMaxImageSize();
    void OnApply();
    void OnSigDirectDiff();
    void OnThreadFinshed();

private:
    // These values index m_spinCaptions and m_spins. SpinCount must stay last because it sizes
    // both arrays.
    enum Spin { SpinLeft, SpinTop, SpinWidth, SpinHeight, SpinCount };

    void Build();
    bool Connect();
    void Layout();
    void RetranslateUi();
    bool ConnectSpins();
    bool DisconnectSpins();
    // value moved onto the spin box's grid minimum + k * step.
    static int SnapToSpin(int value, const JUXCustomSpinBox* spin);
    void SpinChanged(Spin which, int value);
    void UpdateSpin(Spin which, int value, int maximum, int minimum, int increment, bool enable);
    // store is a reference, so the function can write straight into the caller's int, such as a
    // field of Values.
    void UpdateSelector(JUXCustomPropertyComboBox* box, int& store, int value, bool enabled);
    void ApplyPacketSize();
    void RequestPanelReread();

    Values m_values;
    QROISettingThread* m_thread = nullptr;
    bool m_built = false;

    JUXCustomDrawRect* m_drawRect = nullptr;
    JUXCustomGroupBox* m_optionGroup = nullptr;
    QLabel* m_roiCaption = nullptr;
    JUXCustomPropertyComboBox* m_regionSelector = nullptr;
    QLabel* m_formatCaption = nullptr;
    JUXCustomPropertyComboBox* m_formatSelector = nullptr;
    JUXCustomGroupBox* m_rangeGroup = nullptr;
    // The empty braces set each element to null, so an entry that has not been created can be told
    // apart.
    QLabel* m_spinCaptions[SpinCount] = {};
    JUXCustomSpinBox* m_spins[SpinCount] = {};
    JUXCustomPushButton* m_centerButton = nullptr;
    JUXCustomPushButton* m_maxButton = nullptr;
    JUXCustomGroupBox* m_binningGroup = nullptr;
    JUXCustomPropertyComboBox* m_binningSelector = nullptr;
    JUXCustomGroupBox* m_packetSizeGroup = nullptr;
    QSliderSpinCtrl* m_packetSize = nullptr;
    JUXCustomGroupBox* m_packetDelayGroup = nullptr;
    QSliderSpinCtrl* m_packetDelay = nullptr;
    JUXCustomGroupBox* m_infoGroup = nullptr;
    JUXCustomGroupBox* m_bandwidthGroup = nullptr;
    // Row numbers for the information labels. A new row goes before InfoCount, which sizes the two
    // arrays below.
    enum Info {
        InfoMaxSize,
        InfoSizeUnit,
        InfoOffsetUnit,
        InfoPreSubsampling,
        InfoPostSubsampling,
        InfoStandardBinning,
        InfoBayerBinning,
        InfoColumns,
        InfoRows,
        InfoImageSize,
        InfoBandwidth,
        InfoCount
    };
    // Caption and value of a row share one index: m_infoCaptions[InfoRows] belongs to
    // m_infoValues[InfoRows].
    QLabel* m_infoCaptions[InfoCount] = {};
    QLabel* m_infoValues[InfoCount] = {};
    JUXCustomPushButton* m_applyButton = nullptr;

public:
    // For the tests: the value label of an information row by its caption's English text.
    QLabel* infoValue(const QString& caption) const;
};
