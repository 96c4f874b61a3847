// The "Image Display" page of the "Basic Features" dialog: frame rate, exposure, gain,
// gamma, brightness, sharpness, hue, saturation and white balance ("Basic" tab), the auto
// functions' area of interest ("AOI" tab) and the display's Bayer interpolation ("Bayer"
// tab). Reads come from the page's polling thread as queued signals; writes go through
// the feature accessor with a change notice.
#pragma once

#include <QString>
#include <QWidget>

#include <array>

// Forward declarations suffice here because these types appear below only as pointers; a source
// file that calls into one of them must include its full header.
class QGridLayout;
class QLabel;
class QTabWidget;
class QTimer;
class JUXCustomCheckBox;
class JUXCustomComboBox;
class JUXCustomDrawRect;
class JUXCustomGroupBox;
class JUXCustomLabel;
class JUXCustomPropertyComboBox;
class QImageDisplayThread;
class QSliderSpinCtrl;

// The private slots form two streams that meet in the same controls: values arriving from the
// polling thread are displayed, and values entered by the user are written out. Both work on
// shared state held here, chiefly m_rows for the "Basic" tab and the m_aoi arrays for the "AOI"
// tab, so a change to a control's handling has to be checked against both directions.
class QImageDisplayWidget : public QWidget
{
    Q_OBJECT

public:
    // Both constants are in milliseconds, so 2000 is two seconds and 300 is just under a third of
    // a second.
    static constexpr int kStatusIntervalMs = 2000;
    static constexpr int kAutoSettleMs = 300;

    explicit QImageDisplayWidget(QWidget* parent = nullptr);
    ~QImageDisplayWidget() override;

    void Refresh();
    void StopStatusTimer();

    // For the dialog and the tests.
    QTabWidget* tabWidget() const { return m_tabs; }
    // These accessors hand out the page's own pointers without passing on ownership. The members
    // start as null, so a caller sees null if construction did not get as far as creating the
    // object.
    QImageDisplayThread* pollingThread() const { return m_thread; }
    QTimer* statusTimer() const { return m_statusTimer; }
    bool featureChanged() const { return m_featureChanged; }
    JUXCustomDrawRect* aoiRectEditor() const { return m_aoiRect; }

signals:
    void SigEnableList(bool bEnable);

protected:
    // Qt can call this for any state change of the widget, including before the tabs have been
    // built, so code reached from here must not assume that the member pointers are set.
    void changeEvent(QEvent* event) override;

private slots:
    // Fed by the polling thread.
    void UpdateFrameRate(float fValue, float fValueMax, float fValueMin);
    void UpdateResultFrameRate(float fValue);
    // In the slots that carry a range, the maximum comes before the minimum. All arguments have
    // the same type, so swapping the two compiles without a warning and gives an inverted range: a
    // range of 1 to 30 is passed as (value, 30, 1).
    void UpdateExposure(float fValue, float fValueMax, float fValueMin);
    void UpdateGain(float fValue, float fValueMax, float fValueMin);
    void UpdateGamma(float fValue, float fValueMax, float fValueMin);
    void UpdateBrightness(int nValue, int nValueMax, int nValueMin);
    void UpdateSharpness(int nValue, int nValueMax, int nValueMin);
    void UpdateHue(int nValue, int nValueMax, int nValueMin);
    void UpdateSaturation(int nValue, int nValueMax, int nValueMin);
    void UpdateWbRed(int nValue, int nValueMax, int nValueMin);
    void UpdateWbGreen(int nValue, int nValueMax, int nValueMin);
    void UpdateWbBlue(int nValue, int nValueMax, int nValueMin);
    void UpdateExposureSelector(int nValue);
    void UpdateGainSelector(int nValue);
    void UpdateGammaSelector(int nValue);
    void UpdateWbSelector(int nValue);
    void UpdateExposureMode(int nMode);
    // Enabled and visible are reported separately for a row, so one can change without the other.
    void EnabledExposureCtrls(bool bEnable);
    void EnabledGainCtrls(bool bEnable);
    void EnabledGammaCtrls(bool bEnable);
    void EnabledBrightnessCtrls(bool bEnable);
    void EnabledWbRedCtrls(bool bEnable);
    void EnabledWbGreenCtrls(bool bEnable);
    void EnabledWbBlueCtrls(bool bEnable);
    void EnabledFrameRateCtrls(bool bEnable);
    void EnabledSharpnessCtrls(bool bEnable);
    void EnabledHueCtrls(bool bEnable);
    void EnabledSaturationCtrls(bool bEnable);
    void SetVisableFrameRateCtrls(bool bVisible);
    void SetVisableExposureCtrls(bool bVisible);
    void SetVisableGainCtrls(bool bVisible);
    void SetVisableGamma(bool bVisible);
    void SetVisableBrightnessCtrls(bool bVisible);
    void SetVisableSharpnessCtrls(bool bVisible);
    void SetVisableHueCtrls(bool bVisible);
    void SetVisableSaturationCtrls(bool bVisible);
    // The node name travels as a QString because a queued signal copies its arguments: the copy
    // stays valid after the sender's own text is gone, which a bare character pointer would not
    // guarantee.
    void HideMissingSwitch(const QString& enableNode);
    void SetVisableExposureCommbox(bool bVisible);
    void SetVisableGainCommbox(bool bVisible);
    void SetVisableGammaCommbox(bool bVisible);
    void SetVisbleWbCtrls(bool bVisible);
    void OnFinishThread();

    // AOI tab, fed by the polling thread.
    void SetVisbledAOICtrls(bool bVisible);
    void UpdateAOISelector(int nValue);
    void SetAOIUsageIntensityVisiable(bool bVisible);
    void SetAOIUsageWBVisiable(bool bVisible);
    void EnabledAOIUsageIntensity(bool bEnable);
    void EnabledAOIUsageWB(bool bEnable);
    void UpdateAOIUsageIntensity(int nValue);
    void UpdateAOIUsageWB(int nValue);
    void GetAOIMaxWidthHeight(int nMaxWidth, int nMaxHeight);
    // The AOI values carry a fourth number, the increment, after the maximum and the minimum. With
    // a minimum of 16 and an increment of 8, the steps are 16, 24, 32 and so on.
    void UpdateAOIWidth(int nValue, int nValueMax, int nValueMin, int nInc);
    void UpdateAOIHeight(int nValue, int nValueMax, int nValueMin, int nInc);
    void UpdateAOIOffsetX(int nValue, int nValueMax, int nValueMin, int nInc);
    void UpdateAOIOffsetY(int nValue, int nValueMax, int nValueMin, int nInc);

    // Fed by the user.
    void SetFrameRate(float fValue);
    // The value slots take a float even where the matching Update slot has an int, such as
    // brightness or hue, so that one kind of signal can feed them all. A float holds whole numbers
    // exactly only up to 16777216; a larger one may already be rounded on arrival.
    void SetExposure(float fValue);
    void SetGain(float fValue);
    void SetGamma(float fValue);
    void SetBrightness(float fValue);
    void SetSharpness(float fValue);
    void SetHue(float fValue);
    void SetSaturation(float fValue);
    void SetWbRed(float fValue);
    void SetWbGreen(float fValue);
    void SetWbBlue(float fValue);
    // The state is an int, as in Qt's own check box signal, where checked is 2 and not 1.
    // Comparing it with 1 would test for the partly checked state.
    void SetFrameRateControlEnable(int nState);
    void SetSharpnessEnable(int nState);
    void SetHueEnable(int nState);
    void SetSaturationEnable(int nState);
    // The selector slots share one signature, so the same combo box signal can be connected to
    // each of them.
    void SetExposureSelector(QString strNode, int nValue, JUXCustomPropertyComboBox* pCommbox);
    void SetGainSelector(QString strNode, int nValue, JUXCustomPropertyComboBox* pCommbox);
    void SetGammaSelector(QString strNode, int nValue, JUXCustomPropertyComboBox* pCommbox);
    void SetWBAutoSelector(QString strNode, int nValue, JUXCustomPropertyComboBox* pCommbox);
    void SetAOISelector(QString strNode, int nSelect, JUXCustomPropertyComboBox* pCommbox);
    void SetAOIUsageIntensity(int nState);
    void SetAOIUsageWB(int nState);
    void SetAOIWitdh(float fValue);
    void SetAOIHeight(float fValue);
    void SetAOIOffsetX(float fValue);
    void SetAOIOffsetY(float fValue);
    void OnSigDirectDiff();
    void OnInterpolationChanged(int nIndex);
    void OnTabChanged(int nIndex);
    void OnRefreshStatus();

private:
    // These values index m_rows, from 0 for RowFrameRate to 10 for RowWbBlue. RowCount must stay
    // last: its value, 11, is the size of the array, so a new row goes in above it.
    enum RowId {
        RowFrameRate,
        RowExposure,
        RowGain,
        RowGamma,
        RowBrightness,
        RowSharpness,
        RowHue,
        RowSaturation,
        RowWbRed,
        RowWbGreen,
        RowWbBlue,
        RowCount
    };
    // One line of the "Basic" tab. The enable and selector pointers stay null in rows that have no
    // such node, so code that walks over all the rows must test them before use.
    struct Row {
        JUXCustomLabel* title = nullptr;
        QSliderSpinCtrl* control = nullptr;
        JUXCustomLabel* value = nullptr;
        JUXCustomCheckBox* enable = nullptr;          // rows with an enable node
        bool enableMissing = false;                   // the camera lacks that node
        JUXCustomPropertyComboBox* selector = nullptr;  // rows with a selector node
        bool isFloat = false;
    };
    // Indexes m_aoiLabels, m_aoiControls and m_aoiValues alike, so the entries at one index belong
    // together. AoiCount, here 4, sizes all three and must stay last.
    enum AoiValue { AoiWidth, AoiHeight, AoiOffsetX, AoiOffsetY, AoiCount };

    // The build steps and Connect return a bool because each can fail; the caller has to look at
    // the result before relying on what the step was to set up.
    bool BuildBasicTab();
    bool BuildAoiTab();
    bool BuildBayerTab();
    bool Connect();
    void RetranslateUi();
    void RefillSelectors();
    void RefreshBayerTab();

    JUXCustomLabel* MakeTitleLabel();
    JUXCustomLabel* MakeValueLabel();
    JUXCustomCheckBox* MakeEnableBox(const char* objectName);
    JUXCustomPropertyComboBox* MakeSelector(const char* node);

    // Takes floats for integer rows too, so one method serves both kinds. The order is again
    // value, maximum, minimum.
    void FillRow(RowId row, float value, float maximum, float minimum);
    void SetRowEnabled(RowId row, bool enable);
    void SetRowVisible(RowId row, bool visible);
    // The camera reported the row's switch: shown again where a camera without it hid it.
    void SwitchPresent(RowId row);
    void SelectValue(JUXCustomPropertyComboBox* box, int value);
    bool WriteFloat(const char* node, float value);
    // A feature of the standard under the camera's own name for it, float or integer.
    bool WriteNumber(const char* standard, float value);
    bool WriteInt(const char* node, float value);
    void WriteEnable(RowId row, const char* node, int state);
    void WriteWbChannel(uint32_t channel, float value);
    // The last but one argument is a pointer to a member function of the polling thread class, so
    // the caller chooses which poll belongs to the selector it writes. It must name a method with
    // no arguments and no result.
    void WriteSelector(const char* node, int value, void (QImageDisplayThread::*poll)(), bool settle);
    void FillAoi(AoiValue which, int value, int maximum, int minimum, int increment);
    void EnterAoi(AoiValue which, float value);
    void WaitForPass();

    QTabWidget* m_tabs = nullptr;
    QWidget* m_basicTab = nullptr;
    QWidget* m_aoiTab = nullptr;
    QWidget* m_bayerTab = nullptr;
    // The braces matter here and on the arrays below: they give every element a defined start
    // value, so an entry not yet filled reads as null or zero and not as garbage.
    std::array<Row, RowCount> m_rows{};
    JUXCustomGroupBox* m_wbGroup = nullptr;
    QImageDisplayThread* m_thread = nullptr;
    QTimer* m_statusTimer = nullptr;
    bool m_featureChanged = false;

    // AOI tab.
    JUXCustomDrawRect* m_aoiRect = nullptr;
    JUXCustomLabel* m_aoiOptionLabel = nullptr;
    JUXCustomPropertyComboBox* m_aoiSelector = nullptr;
    JUXCustomCheckBox* m_aoiUsageIntensity = nullptr;
    JUXCustomCheckBox* m_aoiUsageWb = nullptr;
    JUXCustomGroupBox* m_aoiGroup = nullptr;
    std::array<JUXCustomLabel*, AoiCount> m_aoiLabels{};
    std::array<QSliderSpinCtrl*, AoiCount> m_aoiControls{};
    // Both maxima are 0 until a size has been stored, so a calculation that divides by them or
    // scales to them has to allow for zero.
    int m_aoiMaxWidth = 0;
    int m_aoiMaxHeight = 0;
    std::array<int, AoiCount> m_aoiValues{};

    // Bayer tab.
    JUXCustomLabel* m_interpolationLabel = nullptr;
    JUXCustomComboBox* m_interpolation = nullptr;
};
