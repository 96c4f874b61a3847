/*
 * Reads the camera's image features through the CFeatureAccessor singleton and reports them by
 * signals, so no widget is touched here. A group first asks whether its node is available and
 * reports that as visibility, and only then reads values and switches. A failed read usually ends
 * the group early, and what was not sent stays on the page as it was. run() chains the groups for
 * the tab in m_pollMode, guarded by m_busy, and ends with SigFinishedThread. The group methods use
 * neither field, so the page can also call one directly.
 */
#include "QImageDisplayThread.h"

#include "CFeatureAccessor.h"

namespace {
constexpr uint32_t kBalanceWhiteOff = 0;
constexpr uint32_t kBalanceWhiteOnce = 2;
// With this selector value PollGamma reports the row as disabled, even where GammaEnable reads on.
constexpr uint32_t kGammaSelectorDisablesGamma = 2;

CFeatureAccessor* displayThreadAccessor() { return CFeatureAccessor::GetInstance(); }

// Also false when there is no accessor instance, so the groups then hide their rows as they do for
// a camera without the feature.
bool available(const char* name)
{
    CFeatureAccessor* a = displayThreadAccessor();
    return a && a->IsNodeAvailable(QString::fromLatin1(name));
}

bool locked(const char* name)
{
    CFeatureAccessor* a = displayThreadAccessor();
    return a && a->IsNodeLocked(QString::fromLatin1(name));
}

bool readFloat(const char* name, float& value, float& maximum, float& minimum)
{
    CFeatureAccessor* a = displayThreadAccessor();
    return a && a->GetFloatValue(name, value, maximum, minimum);
}

// The camera's name for a feature of the standard (older cameras name some otherwise).
QByteArray cameraName(const char* standard)
{
    CFeatureAccessor* a = displayThreadAccessor();
    return a ? a->FeatureName(standard) : QByteArray(standard);
}

// A number the row shows as a float, whatever the camera's node gives.
bool readNumber(const char* name, float& value, float& maximum, float& minimum)
{
    CFeatureAccessor* a = displayThreadAccessor();
    return a && a->GetNumberValue(name, value, maximum, minimum);
}

// Reads into 64-bit temporaries and narrows to int, the type the signals carry. The outputs are
// written only after a successful read, so a failed one leaves the caller's values alone.
bool readInt(const char* name, int& value, int& maximum, int& minimum)
{
    CFeatureAccessor* a = displayThreadAccessor();
    int64_t v = 0, hi = 0, lo = 0;
    if (!a || !a->GetIntValue(name, v, hi, lo))
        return false;
    value = int(v);
    maximum = int(hi);
    minimum = int(lo);
    return true;
}

bool readEnum(const char* name, uint32_t& value)
{
    CFeatureAccessor* a = displayThreadAccessor();
    return a && a->GetEnumValue(name, value);
}
}  // namespace

QImageDisplayThread::QImageDisplayThread() = default;

// quit() only ends an event loop, and run() starts none, so it is wait() that holds the destructor
// until the pass is over. Without it the object would be destroyed under a running thread, which
// Qt treats as fatal.
QImageDisplayThread::~QImageDisplayThread()
{
    quit();
    wait();
}

bool QImageDisplayThread::IsOn(const char* name)
{
    // A failed read counts as off, so a switch that cannot be read greys its row like one that
    // reads 0.
    CFeatureAccessor* a = displayThreadAccessor();
    int value = 0;
    return a && a->GetBoolValue(name, value) && value == 1;
}

void QImageDisplayThread::run()
{
    int expected = 0;
    // Claims the pass by moving m_busy from 0 to 1 in one atomic step. If the flag is already set,
    // the run ends without reading and without SigFinishedThread.
    if (!m_busy.compare_exchange_strong(expected, 1))
        return;
    // The mode is read once per pass, so an index stored later counts from the next run. Index 0
    // runs the nine Basic groups and then the AOI group; index 1 or 2 goes straight to PollAOI.
    if (m_pollMode.load() == 0) {
        PollFrameRate();
        PollExposure();
        PollGain();
        PollGamma();
        PollBrightness();
        PollSharpness();
        PollHue();
        PollSaturation();
        PollWhiteBalance();
    }
    PollAOI();
    // Cleared before the signal, so a handler of SigFinishedThread that runs at once already finds
    // IsBusy() false.
    m_busy.store(0);
    emit SigFinishedThread();
}

void QImageDisplayThread::PollFrameRate()
{
    // Kept in a local because constData() points into this array and is used further down.
    const QByteArray frameRate = cameraName("AcquisitionFrameRate");
    if (!available(frameRate.constData())) {
        emit SigVisbledFrameRateCtrls(false);
        return;
    }
    emit SigVisbledFrameRateCtrls(true);
    float value = 0, maximum = 0, minimum = 0;
    if (!readNumber(frameRate.constData(), value, maximum, minimum))
        return;
    emit SigUpdateFrameRate(value, maximum, minimum);
    CFeatureAccessor* a = displayThreadAccessor();
    // The row's label shows this resulting rate while the control shows the set one, hence the
    // separate read and signal.
    float resulting = 0;
    if (!a || !a->GetFloatCurValue("ResultingFrameRate", resulting))
        return;
    emit SigUpdateResultFrameRate(resulting);
    if (available("AcquisitionFrameRateEnable"))
        emit SigEnabledFrameRateCtrls(IsOn("AcquisitionFrameRateEnable"));
    else
        emit SigEnableSwitchMissing(QStringLiteral("AcquisitionFrameRateEnable"));
}

void QImageDisplayThread::PollExposure()
{
    const QByteArray exposure = cameraName("ExposureTime");
    if (!available(exposure.constData())) {
        emit SigVisbledExposureCtrls(false);
        return;
    }
    emit SigVisbledExposureCtrls(true);
    float value = 0, maximum = 0, minimum = 0;
    if (!readNumber(exposure.constData(), value, maximum, minimum))
        return;
    emit SigUpdateExposure(value, maximum, minimum);
    if (!available("ExposureAuto")) {
        emit SigVisbledExposureCommbox(false);
        return;
    }
    // Sent before the mode, because the page hides the selector for mode 1; in the other order
    // this signal would bring it back.
    emit SigVisbledExposureCommbox(true);
    uint32_t mode = 0;
    if (!readEnum("ExposureMode", mode))
        return;
    emit SigUpdateExposureMode(int(mode));
    uint32_t automatic = 0;
    if (!readEnum("ExposureAuto", automatic))
        return;
    emit SigUpdateExposureSelector(int(automatic));
    // The row can be edited only while ExposureAuto reads 0. A value of 2, for example, sends
    // false, which greys the row but leaves the selector usable.
    emit SigEnabledExposureCtrls(automatic == 0);
}

void QImageDisplayThread::PollGain()
{
    const QByteArray gain = cameraName("Gain");
    if (!available(gain.constData())) {
        emit SigVisbledGainCtrls(false);
        return;
    }
    emit SigVisbledGainCtrls(true);
    float value = 0, maximum = 0, minimum = 0;
    if (!readNumber(gain.constData(), value, maximum, minimum))
        return;
    emit SigUpdateGain(value, maximum, minimum);
    if (!available("GainAuto")) {
        emit SigVisbledGainCommbox(false);
        return;
    }
    emit SigVisbledGainCommbox(true);
    uint32_t automatic = 0;
    if (!readEnum("GainAuto", automatic))
        return;
    emit SigUpdateGainSelector(int(automatic));
    emit SigEnabledGainCtrls(automatic == 0);
}

void QImageDisplayThread::PollGamma()
{
    if (!available("Gamma")) {
        emit SigVisbledGammaCtrls(false);
        return;
    }
    emit SigVisbledGammaCtrls(true);
    float value = 0, maximum = 0, minimum = 0;
    if (!readFloat("Gamma", value, maximum, minimum))
        return;
    emit SigUpdateGamma(value, maximum, minimum);
    // Without a switch the gamma always applies.
    emit SigEnabledGammaCtrls(!available("GammaEnable") || IsOn("GammaEnable"));
    if (!available("GammaSelector")) {
        emit SigVisbledGammaCommbox(false);
        return;
    }
    emit SigVisbledGammaCommbox(true);
    uint32_t selector = 0;
    if (!readEnum("GammaSelector", selector))
        return;
    emit SigUpdateGammaSelector(int(selector));
    // Sent after the GammaEnable result so that it has the last word: with GammaEnable on and
    // selector 2 the page gets true, then false, and the row ends disabled.
    if (selector == kGammaSelectorDisablesGamma)
        emit SigEnabledGammaCtrls(false);
}

// The signals come in as member pointers, so one body serves four rows. For Hue the order is
// visible(true), the value with its range, then the state of HueEnable. Brightness passes null for
// the switch and so sends neither an enabled nor a missing-switch signal.
template <typename Visible, typename Update>
void QImageDisplayThread::PollIntegerGroup(const char* node, const char* enableNode, Visible visible, Update update,
                                           void (QImageDisplayThread::*enabled)(bool))
{
    if (!available(node)) {
        (this->*visible)(false);
        return;
    }
    (this->*visible)(true);
    int value = 0, maximum = 0, minimum = 0;
    if (!readInt(node, value, maximum, minimum))
        return;
    (this->*update)(value, maximum, minimum);
    // A switch the camera lacks is not read: every pass would fail on it.
    if (enableNode && enabled) {
        if (available(enableNode))
            (this->*enabled)(IsOn(enableNode));
        else
            emit SigEnableSwitchMissing(QString::fromLatin1(enableNode));
    }
}

void QImageDisplayThread::PollBrightness()
{
    PollIntegerGroup("Brightness", nullptr, &QImageDisplayThread::SigVisbledBrightnessCtrls,
                     &QImageDisplayThread::SigUpdateBrightness, nullptr);
}

void QImageDisplayThread::PollSharpness()
{
    PollIntegerGroup("Sharpness", "SharpnessEnable", &QImageDisplayThread::SigVisbledSharpnessCtrls,
                     &QImageDisplayThread::SigUpdateSharpness, &QImageDisplayThread::SigEnabledSharpnessCtrls);
}

void QImageDisplayThread::PollHue()
{
    PollIntegerGroup("Hue", "HueEnable", &QImageDisplayThread::SigVisbledHueCtrls, &QImageDisplayThread::SigUpdateHue,
                     &QImageDisplayThread::SigEnabledHueCtrls);
}

void QImageDisplayThread::PollSaturation()
{
    PollIntegerGroup("Saturation", "SaturationEnable", &QImageDisplayThread::SigVisbledSaturationCtrls,
                     &QImageDisplayThread::SigUpdateSaturation, &QImageDisplayThread::SigEnabledSaturationCtrls);
}

// BalanceRatio stands for the channel chosen by BalanceRatioSelector, so three values take three
// select-and-read steps. The method therefore writes to the camera while polling and leaves the
// selector on the last channel tried. Other code must select its own channel before using
// BalanceRatio, as WriteWbChannel does.
void QImageDisplayThread::PollWhiteBalance()
{
    if (!available("BalanceRatioSelector")) {
        emit SigVisbledWbCtrls(false);
        return;
    }
    emit SigVisbledWbCtrls(true);
    uint32_t automatic = 0;
    if (!readEnum("BalanceWhiteAuto", automatic))
        return;
    emit SigUpdateWbSelector(int(automatic));
    emit SigEnabledWbRedCtrls(automatic == 0);
    emit SigEnabledWbGreenCtrls(automatic == 0);
    emit SigEnabledWbBlueCtrls(automatic == 0);
    CFeatureAccessor* a = displayThreadAccessor();
    if (!a)
        return;
    // The ratios of a camera in "Once" mode are read with the automatic off and the mode
    // restored afterwards.
    const bool once = automatic == kBalanceWhiteOnce;
    if (once)
        a->SetEnumValue("BalanceWhiteAuto", kBalanceWhiteOff, false);
    for (uint32_t channel = 0; channel < 3; ++channel) {
        a->SetEnumValue("BalanceRatioSelector", channel, false);
        int value = 0, maximum = 0, minimum = 0;
        // Leaves the loop but not the method: a return would skip the restore below and leave a
        // camera that was in Once mode with its automatic off.
        if (!readInt("BalanceRatio", value, maximum, minimum))
            break;
        if (channel == 0)
            emit SigUpdateWbRed(value, maximum, minimum);
        else if (channel == 1)
            emit SigUpdateWbGreen(value, maximum, minimum);
        else
            emit SigUpdateWbBlue(value, maximum, minimum);
    }
    if (once)
        a->SetEnumValue("BalanceWhiteAuto", kBalanceWhiteOnce, false);
}

// Value and range are already filled in when the increment read fails, so the outputs count only
// if true is returned.
bool QImageDisplayThread::ReadAoiNode(const char* node, int& value, int& maximum, int& minimum, int& increment)
{
    if (!readInt(node, value, maximum, minimum))
        return false;
    CFeatureAccessor* a = displayThreadAccessor();
    uint32_t inc = 0;
    if (!a || !a->GetIntIncrement(QString::fromLatin1(node), inc))
        return false;
    increment = int(inc);
    return true;
}

void QImageDisplayThread::PollAOI()
{
    if (!available("AutoFunctionAOISelector")) {
        emit SigVisbledAOICtrls(false);
        return;
    }
    emit SigVisbledAOICtrls(true);
    CFeatureAccessor* a = displayThreadAccessor();
    if (!a)
        return;

    struct Usage {
        const char* node;
        void (QImageDisplayThread::*visible)(bool);
        void (QImageDisplayThread::*enable)(bool);
        void (QImageDisplayThread::*update)(int);
    };
    const Usage usages[] = {
        {"AutoFunctionAOIUsageIntensity", &QImageDisplayThread::SigAOIUsageIntensityVisible,
         &QImageDisplayThread::SigAOIUsageIntensityEnable, &QImageDisplayThread::SigUpdateAOIUsageIntensity},
        {"AutoFunctionAOIUsageWhiteBalance", &QImageDisplayThread::SigAOIUsageWBVisible,
         &QImageDisplayThread::SigAOIUsageWBEnable, &QImageDisplayThread::SigUpdateAOIUsageWB},
    };
    for (const Usage& u : usages) {
        (this->*u.visible)(available(u.node));
        bool enable = false;
        int value = 0;
        // A locked node is not read and is reported as disabled with value 0, and a failed read
        // ends the same way. Unlike in the other groups, a failure here does not stop the pass.
        if (!locked(u.node)) {
            enable = a->GetBoolValue(u.node, value);
            if (!enable)
                value = 0;
        }
        (this->*u.enable)(enable);
        (this->*u.update)(value);
    }

    int64_t widthMax = 0, heightMax = 0;
    if (!a->GetIntCurValue("WidthMax", widthMax) || !a->GetIntCurValue("HeightMax", heightMax))
        return;
    emit SigAOIMaxWidthHeight(int(widthMax), int(heightMax));

    uint32_t selector = 0;
    if (!readEnum("AutoFunctionAOISelector", selector))
        return;
    emit SigUpdateAOISelector(int(selector));

    using Signal = void (QImageDisplayThread::*)(int, int, int, int);
    const std::pair<const char*, Signal> nodes[] = {
        {"AutoFunctionAOIWidth", &QImageDisplayThread::SigUpdateAOIWidth},
        {"AutoFunctionAOIOffsetX", &QImageDisplayThread::SigUpdateAOIOffsetX},
        {"AutoFunctionAOIHeight", &QImageDisplayThread::SigUpdateAOIHeight},
        {"AutoFunctionAOIOffsetY", &QImageDisplayThread::SigUpdateAOIOffsetY},
    };
    // Stops at the first node that cannot be read. If the height fails, for example, width and X
    // offset have been sent, while height and Y offset keep what the page last showed.
    for (const auto& [node, signal] : nodes) {
        int value = 0, maximum = 0, minimum = 0, increment = 1;
        if (!ReadAoiNode(node, value, maximum, minimum, increment))
            return;
        (this->*signal)(value, maximum, minimum, increment);
    }
}
