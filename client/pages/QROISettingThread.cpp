/*
 * Reads the camera step by step and hands each result out at once, so the page fills while the
 * pass is still going on. The helpers look the accessor up before every read and turn a failure
 * into a flag in the signal, which lets the pass go on after a value that cannot be read. run
 * fixes the order of the signals and uses m_busy to keep passes from overlapping, while ReadROI
 * keeps no state and can also be called outside a pass.
 */
#include "QROISettingThread.h"

#include "CFeatureAccessor.h"

QROISettingThread::QROISettingThread() = default;

QROISettingThread::~QROISettingThread()
{
    // run starts no event loop, so quit does not shorten a pass; wait is what holds the destructor
    // until run has returned and stopped using the members.
    quit();
    wait();
}

// The accessor is looked up again for every read; a missing one is a failed read.
QROISettingThread::IntRead QROISettingThread::ReadInt(const char* node)
{
    IntRead r;
    CFeatureAccessor* a = CFeatureAccessor::GetInstance();
    int64_t v = 0, hi = 0, lo = 0;
    if (!a || !a->GetIntValue(node, v, hi, lo))
        return r;
    r.value = int(v);
    r.maximum = int(hi);
    r.minimum = int(lo);
    a = CFeatureAccessor::GetInstance();
    uint32_t inc = 0;
    // When only the step cannot be read, the value and its limits are already in r, but ok stays
    // false and increment keeps its default of 1.
    if (!a || !a->GetIntIncrement(QString::fromLatin1(node), inc))
        return r;
    r.increment = int(inc);
    r.ok = true;
    return r;
}

void QROISettingThread::ReadSelector(const char* node, int& value, bool& ok)
{
    CFeatureAccessor* a = CFeatureAccessor::GetInstance();
    uint32_t v = 0;
    ok = a && a->GetEnumValue(node, v);
    value = ok ? int(v) : 0;
}

void QROISettingThread::ReadIncrementPair(const char* first, const char* second, int& a, int& b, bool& failure)
{
    a = 0;
    b = 0;
    failure = true;
    CFeatureAccessor* acc = CFeatureAccessor::GetInstance();
    uint32_t inc = 0;
    if (!acc || !acc->GetIntIncrement(QString::fromLatin1(first), inc))
        return;
    a = int(inc);
    acc = CFeatureAccessor::GetInstance();
    if (!acc || !acc->GetIntIncrement(QString::fromLatin1(second), inc))
        return;
    b = int(inc);
    failure = false;
}

// Both divisions drop their remainder, so the order of the factors matters. 1920 x 1080 at 12 bits
// gives 2073600 / 1024 = 2025, then 2025 * 12 / 8 = 3037. Fewer than 1024 pixels give 0.
int QROISettingThread::ImageSizeKb(int64_t width, int64_t height, int64_t bitsPerPixel)
{
    return int((width * height) / 1024 * bitsPerPixel / 8);
}

// The two factors of 1/1024 lead to MiB and 0.125 turns bits into bytes: 1920 x 1080 at 30 frames
// per second and 8 bits gives about 59.33.
float QROISettingThread::EstimatedBandwidth(int64_t width, int64_t height, float frameRate, int64_t bitsPerPixel)
{
    float v = float(width * height);
    v = v * frameRate;
    v = v * 0.0009765625f;
    v = v * 0.0009765625f;
    v = v * float(bitsPerPixel);
    v = v * 0.125f;
    return v;
}

void QROISettingThread::ReadROI()
{
    const IntRead left = ReadInt("OffsetX");
    emit SigROILeft(left.value, left.maximum, left.minimum, left.increment, left.ok);
    const IntRead top = ReadInt("OffsetY");
    emit SigROITop(top.value, top.maximum, top.minimum, top.increment, top.ok);
    const IntRead width = ReadInt("Width");
    emit SigROIWidth(width.value, width.maximum, width.minimum, width.increment, width.ok);
    const IntRead height = ReadInt("Height");
    emit SigROIHeight(height.value, height.maximum, height.minimum, height.increment, height.ok);
}

void QROISettingThread::run()
{
    bool expected = false;
    // A second entry during a pass leaves without any signal, SigFinshed included.
    if (!m_busy.compare_exchange_strong(expected, true))
        return;

    int value = 0;
    bool ok = false;
    ReadSelector("RegionSelector", value, ok);
    emit SigRegionSelector(value, ok);
    ReadSelector("PixelFormat", value, ok);
    emit SigFormatSelector(value, ok);
    ReadSelector("BinningSelector", value, ok);
    emit SigBinningSelector(value, ok);

    {
        // The maxima go first: the page needs them to place the region controls.
        int64_t w = 0, h = 0;
        // Cleared only when both maxima were read. If just HeightMax fails, the width is still
        // sent, with a height of 0 and the failure flag set.
        bool failure = true;
        CFeatureAccessor* a = CFeatureAccessor::GetInstance();
        if (a && a->GetIntCurValue("WidthMax", w)) {
            a = CFeatureAccessor::GetInstance();
            if (a && a->GetIntCurValue("HeightMax", h))
                failure = false;
            else
                h = 0;
        } else {
            w = 0;
        }
        emit SigImageSize(int(w), int(h), failure);
    }

    ReadROI();

    const IntRead packetSize = ReadInt("GevSCPSPacketSize");
    emit SigPacketSize(packetSize.value, packetSize.maximum, packetSize.minimum, packetSize.increment, packetSize.ok);
    const IntRead packetDelay = ReadInt("GevSCPD");
    emit SigPacketDelay(packetDelay.value, packetDelay.maximum, packetDelay.minimum, packetDelay.increment,
                        packetDelay.ok);

    int a1 = 0, a2 = 0;
    bool failure = true;
    ReadIncrementPair("Width", "Height", a1, a2, failure);
    emit SigImageSizeUnits(a1, a2, failure);
    ReadIncrementPair("OffsetX", "OffsetY", a1, a2, failure);
    emit SigImageOffsetUnits(a1, a2, failure);

    {
        int64_t w = 0, h = 0, lo = 0, hi = 0;
        uint32_t bits = 0;
        CFeatureAccessor* a = CFeatureAccessor::GetInstance();
        // Once one read fails, good keeps the later ones from being made, and the signal carries 0
        // with the failure flag.
        bool good = a && a->GetIntValue("Width", w, hi, lo);
        a = CFeatureAccessor::GetInstance();
        good = good && a && a->GetIntValue("Height", h, hi, lo);
        a = CFeatureAccessor::GetInstance();
        good = good && a && a->GetEnumValue("PixelSize", bits);
        emit SigPixelSize(good ? ImageSizeKb(w, h, bits) : 0, !good);
    }
    {
        float rate = 0;
        int64_t w = 0, h = 0, lo = 0, hi = 0;
        uint32_t bits = 0;
        CFeatureAccessor* a = CFeatureAccessor::GetInstance();
        bool good = a && a->GetFloatCurValue("ResultingFrameRate", rate);
        a = CFeatureAccessor::GetInstance();
        good = good && a && a->GetIntValue("Width", w, hi, lo);
        a = CFeatureAccessor::GetInstance();
        good = good && a && a->GetIntValue("Height", h, hi, lo);
        a = CFeatureAccessor::GetInstance();
        good = good && a && a->GetEnumValue("PixelSize", bits);
        emit SigEstimatedBandWidth(good ? EstimatedBandwidth(w, h, rate, bits) : 0.0f, !good);
    }

    // This has to stay the last signal, because the page restarts grabbing and enables its Apply
    // button on it.
    emit SigFinshed();
    m_busy.store(false);
}
