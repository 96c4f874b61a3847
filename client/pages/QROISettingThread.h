// Worker thread of the "ROI/Bandwidth" page: one pass reads every value the page shows
// from the current camera (selectors, maximum size, the region with its ranges and steps,
// packet size and delay, units, image size and estimated bandwidth) and reports each by
// its own signal, ending with SigFinshed. It never writes to the camera.
#pragma once

#include <QThread>

#include <atomic>

class QROISettingThread : public QThread
{
    Q_OBJECT

public:
    QROISettingThread();
    ~QROISettingThread() override;

    // Emits the four region signals; the page also calls it on the GUI thread after it
    // switched the region selector.
    void ReadROI();
    bool IsBusy() const { return m_busy.load(); }

    // Image size in kilobytes and estimated bandwidth in MiB/s, as the pass computes them.
    static int ImageSizeKb(int64_t width, int64_t height, int64_t bitsPerPixel);
    static float EstimatedBandwidth(int64_t width, int64_t height, float frameRate, int64_t bitsPerPixel);

signals:
    void SigRegionSelector(int nSelect, bool bEnabled);
    void SigFormatSelector(int nSelect, bool bEnabled);
    void SigBinningSelector(int nSelect, bool bEnabled);
    void SigROILeft(int nLeftValue, int nLeftValueMax, int nLeftValueMin, int nLeftInc, bool bLeftEnable);
    void SigROITop(int nTopValue, int nTopValueMax, int nTopValueMin, int nTopInc, bool bTopEnable);
    void SigROIWidth(int nWidthValue, int nWidthValueMax, int nWidthValueMin, int nWidthInc, bool bWidthEnable);
    void SigROIHeight(int nHeightValue, int nHeightValueMax, int nHeightValueMin, int nHeightInc, bool bHeightEnable);
    void SigPacketSize(int nValue, int nMaxValue, int nMinValue, int nInc, bool bEnable);
    void SigPacketDelay(int nValue, int nMaxValue, int nMinValue, int nInc, bool bEnable);
    void SigImageSize(int nMaxWidth, int nMaxHeight, bool bFailure);
    void SigImageSizeUnits(int nWidthUnit, int nHeightUnit, bool bFailure);
    void SigImageOffsetUnits(int nOffsetXUnit, int nOffsetYUnit, bool bFailure);
    void SigPixelSize(int nPixelSize, bool bFailure);
    void SigEstimatedBandWidth(float fValue, bool bFailure);
    void SigFinshed();

protected:
    void run() override;

private:
    struct IntRead {
        int value = 0;
        int maximum = 0;
        int minimum = 0;
        int increment = 1;
        bool ok = false;
    };
    static IntRead ReadInt(const char* node);
    static void ReadSelector(const char* node, int& value, bool& ok);
    static void ReadIncrementPair(const char* first, const char* second, int& a, int& b, bool& failure);

    std::atomic<bool> m_busy{false};
};
