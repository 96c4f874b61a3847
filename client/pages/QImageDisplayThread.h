// Polling thread of the Image Display page: one pass reads the features of the tab shown
// (the Basic tab's groups and the AOI group, or the AOI group only) from the current camera
// and reports every result by a signal; the page starts a new pass when it needs one. The
// group routines are also called directly by the page on the GUI thread after a selector
// change, their signals then reaching the page at once.
#pragma once

#include <QThread>

#include <atomic>

class QImageDisplayThread : public QThread
{
    Q_OBJECT

public:
    QImageDisplayThread();
    ~QImageDisplayThread() override;

    // Tab index of the page: 0 reads the Basic groups and the AOI group, others the AOI only.
    void SetMode(int tabIndex) { m_pollMode.store(tabIndex); }
    int Mode() const { return m_pollMode.load(); }
    bool IsBusy() const { return m_busy.load() != 0; }

    void PollFrameRate();
    void PollExposure();
    void PollGain();
    void PollGamma();
    void PollBrightness();
    void PollSharpness();
    void PollHue();
    void PollSaturation();
    void PollWhiteBalance();
    void PollAOI();

signals:
    void SigUpdateFrameRate(float fValue, float fValueMax, float fValueMin);
    void SigUpdateResultFrameRate(float fValue);
    void SigEnabledFrameRateCtrls(bool bEnable);
    void SigVisbledFrameRateCtrls(bool bVisible);
    void SigUpdateExposureMode(int nMode);
    void SigUpdateExposureSelector(int nValue);
    void SigUpdateExposure(float fValue, float fValueMax, float fValueMin);
    void SigEnabledExposureCtrls(bool bEnable);
    void SigVisbledExposureCtrls(bool bVisible);
    void SigVisbledExposureCommbox(bool bVisible);
    void SigUpdateGainSelector(int nValue);
    void SigUpdateGain(float fValue, float fValueMax, float fValueMin);
    void SigEnabledGainCtrls(bool bEnable);
    void SigVisbledGainCtrls(bool bVisible);
    void SigVisbledGainCommbox(bool bVisible);
    void SigUpdateGammaSelector(int nValue);
    void SigUpdateGamma(float fValue, float fValueMax, float fValueMin);
    void SigEnabledGammaCtrls(bool bEnable);
    void SigVisbledGammaCtrls(bool bVisible);
    void SigVisbledGammaCommbox(bool bVisible);
    void SigUpdateBrightness(int nValue, int nValueMax, int nValueMin);
    void SigEnabledBrightnessCtrls(bool bEnable);
    void SigVisbledBrightnessCtrls(bool bVisible);
    void SigUpdateSharpness(int nValue, int nValueMax, int nValueMin);
    void SigEnabledSharpnessCtrls(bool bEnable);
    void SigVisbledSharpnessCtrls(bool bVisible);
    void SigUpdateHue(int nValue, int nValueMax, int nValueMin);
    void SigEnabledHueCtrls(bool bEnable);
    void SigVisbledHueCtrls(bool bVisible);
    void SigUpdateSaturation(int nValue, int nValueMax, int nValueMin);
    void SigEnabledSaturationCtrls(bool bEnable);
    void SigVisbledSaturationCtrls(bool bVisible);
    // The camera has the row's value but no switch for it (the enable node named): the value
    // always applies.
    void SigEnableSwitchMissing(const QString& enableNode);
    void SigUpdateWbSelector(int nValue);
    void SigVisbledWbCtrls(bool bVisible);
    void SigUpdateWbRed(int nValue, int nValueMax, int nValueMin);
    void SigEnabledWbRedCtrls(bool bEnable);
    void SigUpdateWbGreen(int nValue, int nValueMax, int nValueMin);
    void SigEnabledWbGreenCtrls(bool bEnable);
    void SigUpdateWbBlue(int nValue, int nValueMax, int nValueMin);
    void SigEnabledWbBlueCtrls(bool bEnable);
    void SigUpdateAOISelector(int nValue);
    void SigUpdateAOIUsageIntensity(int nValue);
    void SigUpdateAOIUsageWB(int nValue);
    void SigAOIUsageIntensityVisible(bool bVisible);
    void SigAOIUsageWBVisible(bool bVisible);
    void SigAOIUsageIntensityEnable(bool bEnable);
    void SigAOIUsageWBEnable(bool bEnable);
    void SigUpdateAOIWidth(int nValue, int nValueMax, int nValueMin, int nInc);
    void SigUpdateAOIHeight(int nValue, int nValueMax, int nValueMin, int nInc);
    void SigUpdateAOIOffsetX(int nValue, int nValueMax, int nValueMin, int nInc);
    void SigUpdateAOIOffsetY(int nValue, int nValueMax, int nValueMin, int nInc);
    void SigAOIMaxWidthHeight(int nMaxWidth, int nMaxHeight);
    void SigVisbledAOICtrls(bool bVisible);
    void SigFinishedThread();

protected:
    void run() override;

private:
    // The boolean node reads 1.
    static bool IsOn(const char* name);
    // Visible/update/enabled sequence shared by brightness, sharpness, hue and saturation.
    template <typename Visible, typename Update>
    void PollIntegerGroup(const char* node, const char* enableNode, Visible visible, Update update,
                          void (QImageDisplayThread::*enabled)(bool));
    // Reads an AOI node's value, range and increment; false on the first failed read.
    bool ReadAoiNode(const char* node, int& value, int& maximum, int& minimum, int& increment);

    std::atomic<int> m_busy{0};
    std::atomic<int> m_pollMode{0};
};
