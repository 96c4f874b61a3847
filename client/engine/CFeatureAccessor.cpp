/*
 * Reads and writes the features of one current camera by node name, for callers that do not hold
 * the camera themselves. SetCameraIndex selects the camera and publishes an index of its GenICam
 * XML; the name, number, availability and combo box methods look nodes up in that index, while
 * values come from the camera. Methods that talk to the camera take a CameraTaskHold for the call
 * and fail or do nothing when there is none. Writes can tell listeners about the change after the
 * hold is released. StopGrabbingForSetting and RestartGrabbing bracket a write that needs
 * acquisition stopped, and share m_stoppedForSetting.
 */
#include "CFeatureAccessor.h"

#include "AppErrorCode.h"
#include "COMMONINTERFACE.h"
#include "ImgCodec.h"
#include "CameraTaskHold.h"
#include "IZELListen.h"
#include "JUXCustomComboBoxes.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"

#include <QDomDocument>
#include <QDomElement>

#include <cmath>
#include <new>

namespace {

CFeatureAccessor* g_accessorInstance = nullptr;  // GUI thread

// Access modes that leave an enumeration without a current value to select.
constexpr uint32_t kAccessNotImplemented = 0;
constexpr uint32_t kAccessNotAvailable = 1;
constexpr uint32_t kAccessUndefined = 5;
constexpr uint32_t kAccessCycle = 6;

// Reads the references and the display name among the element's children; later children
// of a tag override earlier ones.
void readChildTexts(const QDomElement& element, CFeatureAccessor::References& refs, QString* displayName,
                    QString* valueText)
{
    // Looks at direct children only, so the references of an EnumEntry do not mix with those of
    // its enumeration. A null displayName or valueText means the caller does not want that text.
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        const QString tag = c.tagName();
        if (tag == QLatin1String("pIsImplemented"))
            refs.implemented = c.text();
        else if (tag == QLatin1String("pIsAvailable"))
            refs.available = c.text();
        else if (tag == QLatin1String("pIsLocked"))
            refs.locked = c.text();
        else if (displayName && tag == QLatin1String("DisplayName"))
            *displayName = c.text();
        else if (valueText && tag == QLatin1String("Value"))
            *valueText = c.text();
    }
}

// Copies what the accessor needs out of the XML, so the index does not depend on the document.
// Nodes without EnumEntry children get an empty entry list.
CFeatureAccessor::NodeInfo nodeInfoOf(const QDomElement& element)
{
    CFeatureAccessor::NodeInfo info;
    info.name = element.attribute(QStringLiteral("Name"));
    info.kind = element.tagName();
    readChildTexts(element, info.refs, nullptr, nullptr);
    for (QDomElement c = element.firstChildElement(QStringLiteral("EnumEntry")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("EnumEntry"))) {
        CFeatureAccessor::EnumEntryInfo entry;
        entry.name = c.attribute(QStringLiteral("Name"));
        QString valueText;
        readChildTexts(c, entry.refs, &entry.displayName, &valueText);
        entry.value = CFeatureAccessor::ParseEnumValue(valueText);
        info.entries.append(entry);
    }
    return info;
}

// Walks the whole tree, so nodes nested in groups are found too. An element without a Name is not
// indexed itself, but its children are still visited. Entries are skipped because nodeInfoOf has
// already stored them with their enumeration.
void indexChildren(const QDomElement& parent, CFeatureAccessor::NodeIndex& index)
{
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == QLatin1String("EnumEntry"))
            continue;
        const QString name = c.attribute(QStringLiteral("Name"));
        if (!name.isEmpty())
            index.insert(name, nodeInfoOf(c));
        indexChildren(c, index);
    }
}

}  // namespace

// ---- Instance ----------------------------------------------------------------------------

CFeatureAccessor* CFeatureAccessor::GetInstance()
{
    // Created at first use without a lock, so calls must stay on one thread. The result is null if
    // the allocation fails.
    if (!g_accessorInstance)
        g_accessorInstance = new (std::nothrow) CFeatureAccessor;
    return g_accessorInstance;
}

void CFeatureAccessor::DestroyInstance()
{
    // Pointers from GetInstance are invalid after this; a later GetInstance creates a new accessor
    // with no camera index loaded.
    delete g_accessorInstance;
    g_accessorInstance = nullptr;
}

// ---- Current camera and its node index ---------------------------------------------------

CFeatureAccessor::NodeIndex CFeatureAccessor::BuildNodeIndex(const QDomElement& root)
{
    NodeIndex index;
    // A document without a root element gives an empty index, not an error.
    if (!root.isNull())
        indexChildren(root, index);
    return index;
}

// "0x10" gives 16, "10" gives 10, and unreadable text gives 0. "0xFFFFFFFF" wraps to -1, the same
// int that an unsigned current value of 4294967295 becomes in FillPropertyComboBox, so the two
// still match.
int CFeatureAccessor::ParseEnumValue(const QString& text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    if (trimmed.contains(QLatin1String("0x"))) {
        const qulonglong value = trimmed.toULongLong(&ok, 16);
        return ok ? int(uint32_t(value)) : 0;
    }
    const qlonglong value = trimmed.toLongLong(&ok, 10);
    return ok ? int(value) : 0;
}

void CFeatureAccessor::SetCameraIndex(long index)
{
    m_cameraIndex = int(index);
    // The braces matter: with parentheses, this line would declare a function named hold instead
    // of holding the camera.
    CameraTaskHold hold{int(index)};
    if (!hold)
        return;  // a closed camera keeps the previous camera's index
    QDomDocument xml;
    hold.task()->GetGenICamXml(xml);
    // The index is built completely before it is published, so a reader on another thread sees
    // either the old one or the new one, never a partial one.
    auto snapshot = std::make_shared<const NodeIndex>(BuildNodeIndex(xml.documentElement()));
    std::atomic_store(&m_nodeIndex, std::shared_ptr<const NodeIndex>(std::move(snapshot)));
}

// The returned pointer keeps its index alive even if SetCameraIndex replaces it meanwhile. Callers
// keep it in a local variable for as long as they use an iterator into it. They do not test it for
// null, so m_nodeIndex must always hold an index.
std::shared_ptr<const CFeatureAccessor::NodeIndex> CFeatureAccessor::Snapshot() const
{
    return std::atomic_load(&m_nodeIndex);
}

// ---- Features older cameras name otherwise --------------------------------------------------

namespace {

// The standard name of a feature and the one cameras of an older naming give it.
struct FeatureAlias {
    const char* standard;
    const char* older;
};
constexpr FeatureAlias kAliases[] = {
    {"ExposureTime", "ExposureTimeAbs"},
    {"Gain", "GainRaw"},
    {"AcquisitionFrameRate", "AcquisitionFrameRateAbs"},
};

// GenICam node kinds whose value is an integer.
bool isIntegerKind(const QString& kind)
{
    return kind == QLatin1String("Integer") || kind == QLatin1String("IntReg") ||
           kind == QLatin1String("MaskedIntReg") || kind == QLatin1String("IntSwissKnife") ||
           kind == QLatin1String("IntConverter");
}

}  // namespace

// Prefers the standard name and uses the older one only if the camera has that and not the
// standard one: "Gain" becomes "GainRaw" when only GainRaw is indexed. If neither exists the
// standard name comes back, and the later read or write fails in the usual way. A null name gives
// an empty result.
QByteArray CFeatureAccessor::FeatureName(const char* standard) const
{
    const QByteArray name(standard ? standard : "");
    const std::shared_ptr<const NodeIndex> index = Snapshot();
    if (index->contains(QString::fromLatin1(name)))
        return name;
    for (const FeatureAlias& alias : kAliases) {
        if (name == alias.standard && index->contains(QString::fromLatin1(alias.older)))
            return QByteArray(alias.older);
    }
    return name;
}

// Lets callers treat a feature as a float whichever kind the camera gives it. A name missing from
// the index takes the float path, and the outputs stay unchanged on failure. Floats hold whole
// numbers exactly only up to 16777216, so larger integers may be rounded.
bool CFeatureAccessor::GetNumberValue(const char* name, float& current, float& maximum, float& minimum)
{
    const std::shared_ptr<const NodeIndex> index = Snapshot();
    const auto it = index->constFind(QString::fromUtf8(name));
    if (it == index->constEnd() || !isIntegerKind(it->kind))
        return GetFloatValue(name, current, maximum, minimum);
    int64_t value = 0, high = 0, low = 0;
    if (!GetIntValue(name, value, high, low))
        return false;
    current = float(value);
    maximum = float(high);
    minimum = float(low);
    return true;
}

bool CFeatureAccessor::SetNumberValue(const char* name, float value, bool notify)
{
    // Takes the same path as GetNumberValue, so a feature is written with the kind it was read
    // with. For an integer node 12.5 is written as 13, because llround rounds halves away from
    // zero.
    const std::shared_ptr<const NodeIndex> index = Snapshot();
    const auto it = index->constFind(QString::fromUtf8(name));
    if (it == index->constEnd() || !isIntegerKind(it->kind))
        return SetFloatValue(name, value, notify);
    // The nearest whole value; the integer call takes the SDK's unsigned 32 bits.
    return SetIntValue(name, uint32_t(int64_t(std::llround(value))), notify);
}

// ---- Typed reads -------------------------------------------------------------------------

bool CFeatureAccessor::GetBoolValue(const char* name, int& value)
{
    // The typed reads share this pattern: the hold is tested before task() is used, the outputs
    // are written only on success, and the destructor ends the hold.
    CameraTaskHold hold(m_cameraIndex.load());
    bool on = false;
    if (!hold || !hold.task()->GetBoolNodeValue(QString::fromUtf8(name), &on))
        return false;
    value = on ? 1 : 0;
    return true;
}

bool CFeatureAccessor::GetEnumValue(const char* name, uint32_t& value)
{
    CameraTaskHold hold(m_cameraIndex.load());
    // Not initialized, so its fields may be read only after the call has succeeded.
    WOX_CC_ENUMVALUE record;
    if (!hold || !hold.task()->GetEnumNodeValue(QString::fromUtf8(name), &record))
        return false;
    value = record.nCurValue;
    return true;
}

bool CFeatureAccessor::GetFloatValue(const char* name, float& current, float& maximum, float& minimum)
{
    CameraTaskHold hold(m_cameraIndex.load());
    WOX_CC_FLOATVALUE record;
    if (!hold || !hold.task()->GetFloatNodeValue(QString::fromUtf8(name), &record))
        return false;
    current = record.fCurValue;
    maximum = record.fMax;
    minimum = record.fMin;
    return true;
}

bool CFeatureAccessor::GetFloatCurValue(const char* name, float& current)
{
    float maximum = 0.0f;
    float minimum = 0.0f;
    return GetFloatValue(name, current, maximum, minimum);
}

bool CFeatureAccessor::GetIntValue(const char* name, int64_t& current, int64_t& maximum, int64_t& minimum)
{
    CameraTaskHold hold(m_cameraIndex.load());
    WOX_CC_INTVALUE record;
    if (!hold || !hold.task()->GetIntegerNodeValue(QString::fromUtf8(name), &record))
        return false;
    // The SDK's values are unsigned 32-bit: widened, never sign-extended.
    current = int64_t(record.nCurValue);
    maximum = int64_t(record.nMax);
    minimum = int64_t(record.nMin);
    return true;
}

bool CFeatureAccessor::GetIntCurValue(const char* name, int64_t& current)
{
    int64_t maximum = 0;
    int64_t minimum = 0;
    return GetIntValue(name, current, maximum, minimum);
}

bool CFeatureAccessor::GetIntIncrement(const QString& name, uint32_t& increment)
{
    CameraTaskHold hold(m_cameraIndex.load());
    WOX_CC_INTVALUE record;
    if (!hold || !hold.task()->GetIntegerNodeValue(name, &record))
        return false;
    increment = record.nInc;
    return true;
}

bool CFeatureAccessor::GetStringValue(const QString& name, QString& value)
{
    CameraTaskHold hold(m_cameraIndex.load());
    // Read into a local first, so a failed read leaves the caller's string unchanged.
    QString text;
    if (!hold || !hold.task()->GetStringNodeValue(name, &text))
        return false;
    value = text;
    return true;
}

// ---- Writes ------------------------------------------------------------------------------

bool CFeatureAccessor::SetBoolValue(const char* name, int value, bool notify)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (!hold)
        return false;
    // Zero and negative values both switch the feature off.
    const bool written = hold.task()->SetBoolNodeValue(QString::fromUtf8(name), value > 0);
    hold.release();  // listeners may close the camera
    // The notification does not depend on the result: listeners are told after a failed write too,
    // but not when the camera could not be held. The other setters do the same.
    if (notify)
        NotifyFeatureChanged(name);
    return written;
}

bool CFeatureAccessor::SetEnumValue(const char* name, uint32_t value, bool notify)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (!hold)
        return false;
    const bool written = hold.task()->SetEnumNodeValue(QString::fromUtf8(name), value);
    // Released before the notification for the reason given in SetBoolValue; keep this order in
    // any new setter.
    hold.release();
    if (notify)
        NotifyFeatureChanged(name);
    return written;
}

bool CFeatureAccessor::SetFloatValue(const char* name, float value, bool notify)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (!hold)
        return false;
    const bool written = hold.task()->SetFloatNodeValue(QString::fromUtf8(name), value);
    hold.release();
    if (notify)
        NotifyFeatureChanged(name);
    return written;
}

bool CFeatureAccessor::SetIntValue(const char* name, uint32_t value, bool notify)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (!hold)
        return false;
    const bool written = hold.task()->SetIntegerNodeValue(QString::fromUtf8(name), value);
    hold.release();
    if (notify)
        NotifyFeatureChanged(name);
    return written;
}

// Sends no notification, unlike the setters; callers that change features through a command must
// call NotifyFeatureChanged themselves.
bool CFeatureAccessor::ExecuteCommand(const char* name)
{
    CameraTaskHold hold(m_cameraIndex.load());
    return hold && hold.task()->SetCommandNodeValue(QString::fromUtf8(name));
}

void CFeatureAccessor::NotifyFeatureChanged(const char* name)
{
    // event.nodeName points into this local copy, so a listener that needs the name later must
    // copy it.
    const QByteArray nodeName(name ? name : "");
    FeatureChangedEvent event;
    event.cameraIndex = m_cameraIndex.load();
    event.nodeName = nodeName.constData();
    COMMONINTERFACE::notifyListeners(COMMONINTERFACE::getListenerList(), LISTEN_FEATURE_CHANGED, &event);
}

// ---- References ----------------------------------------------------------------------------

bool CFeatureAccessor::EvaluateReference(QCameraTask* task, const QString& reference, bool fallback)
{
    if (reference.isEmpty())
        return fallback;
    if (!task)
        return false;
    WOX_CC_INTVALUE value;
    if (task->GetIntegerNodeValue(reference, &value))
        return value.nCurValue != 0;
    // GenICam lets a reference name a Boolean node too; read as an integer it would always
    // count as false and hide a feature the camera offers.
    bool on = false;
    return task->GetBoolNodeValue(reference, &on) && on;
}

bool CFeatureAccessor::IsNodeAvailable(const QString& name)
{
    const std::shared_ptr<const NodeIndex> index = Snapshot();
    const auto it = index->constFind(name);
    if (it == index->constEnd())
        return false;
    const References& refs = it->refs;
    // Without references nothing needs to be read, so the answer is true even while the camera is
    // closed.
    if (refs.implemented.isEmpty() && refs.available.isEmpty())
        return true;
    // The hold is not tested, because EvaluateReference returns false for a null task when there
    // is a reference. With only pIsAvailable set, the first call gives its fallback true and the
    // second one decides.
    CameraTaskHold hold(m_cameraIndex.load());
    return EvaluateReference(hold.task(), refs.implemented, true) &&
           EvaluateReference(hold.task(), refs.available, true);
}

bool CFeatureAccessor::IsNodeLocked(const QString& name)
{
    const std::shared_ptr<const NodeIndex> index = Snapshot();
    const auto it = index->constFind(name);
    if (it == index->constEnd() || it->refs.locked.isEmpty())
        return false;
    // If the camera is closed the reference counts as false, so the node is reported as not
    // locked.
    CameraTaskHold hold(m_cameraIndex.load());
    return EvaluateReference(hold.task(), it->refs.locked, false);
}

// Adds the entries usable right now and then selects the camera's current value. The box is not
// cleared here, so a caller that refills it must do that first. One hold covers the whole method,
// so all entries are judged against the same camera task.
void CFeatureAccessor::FillPropertyComboBox(JUXCustomPropertyComboBox* box, const QString& name)
{
    if (!box)
        return;
    CameraTaskHold hold(m_cameraIndex.load());
    if (!hold)
        return;
    const std::shared_ptr<const NodeIndex> index = Snapshot();
    const auto it = index->constFind(name);
    if (it == index->constEnd())
        return;
    QCameraTask* task = hold.task();
    for (const EnumEntryInfo& entry : it->entries) {
        // Each entry has references of its own: it must be implemented and available and must not
        // be locked. Missing references count in its favour.
        const bool usable = EvaluateReference(task, entry.refs.implemented, true) &&
                            EvaluateReference(task, entry.refs.available, true) &&
                            !EvaluateReference(task, entry.refs.locked, false);
        if (usable)
            box->AddItem(entry.displayName.isEmpty() ? entry.name : entry.displayName, entry.value);
    }
    // From here on only the selection is at stake; the entries added above stay in the box even if
    // the method returns early.
    if (!EvaluateReference(task, it->refs.implemented, true))
        return;
    const uint32_t access = task->GetNodeAccessMode(it->name);
    if (access == kAccessNotImplemented || access == kAccessNotAvailable || access == kAccessUndefined ||
        access == kAccessCycle)
        return;
    WOX_CC_ENUMVALUE current;
    // Selects by the enumeration value, not by a position in the list, since left-out entries
    // would shift positions.
    if (task->GetEnumNodeValue(it->name, &current))
        box->SetCurrentSel(int(current.nCurValue));
}

// ---- Acquisition stopped for a write ---------------------------------------------------------

int CFeatureAccessor::StopGrabbingForSetting()
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (!hold)
        return CAMERA_POINT_NULL_RETURN;
    QCameraTask* task = hold.task();
    if (!task->IsGrabbing())
        return 0;
    // Stopping now would cut off a running recording or picture series, so the request is refused
    // and acquisition goes on.
    if (task->IsRecording() || task->IsSavingImages())
        return CAMEAR_OPERATE_ERROR;
    const int stopped = task->StopGrabbing();
    if (stopped != 0)
        return stopped;
    // Set only after a successful stop. The flag belongs to the accessor, not to a camera, so the
    // restart must come before SetCameraIndex selects another one.
    m_stoppedForSetting = true;
    return 0;
}

// Returns 0 without touching the camera if StopGrabbingForSetting did not stop it. On failure the
// flag stays set, so the call can be repeated.
int CFeatureAccessor::RestartGrabbing()
{
    if (!m_stoppedForSetting.load())
        return 0;
    CameraTaskHold hold(m_cameraIndex.load());
    if (!hold)
        return CAMERA_POINT_NULL_RETURN;
    const int started = hold.task()->StartGrabbing();
    if (started != 0)
        return started;
    m_stoppedForSetting = false;
    return 0;
}

// False also when the camera is closed, so it does not tell an idle camera from a missing one.
bool CFeatureAccessor::IsGrabbing()
{
    CameraTaskHold hold(m_cameraIndex.load());
    return hold && hold.task()->IsGrabbing();
}

// ---- Forwarders --------------------------------------------------------------------------------

void CFeatureAccessor::GetSoftTriggerTimer(bool& enabled, uint32_t& intervalMs)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (!hold)
        return;
    // The task fills an int, so the value goes through a local. Without a camera, enabled and
    // intervalMs keep the caller's values, which should be set beforehand.
    int interval = 0;
    hold.task()->GetSoftTriggerTimer(enabled, interval);
    intervalMs = uint32_t(interval);
}

void CFeatureAccessor::SetSoftTriggerTimer(bool enable, uint32_t intervalMs)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (hold)
        hold.task()->SetSoftTriggerTimer(enable, int(intervalMs));
}

void CFeatureAccessor::SetDisplayTriggerMode(uint32_t mode)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (hold)
        hold.task()->SetDisplayTriggerMode(mode);
}

// The method and the error code share one int, so compare with CAMERA_POINT_NULL_RETURN before
// using the result.
int CFeatureAccessor::GetInterpolationMethod()
{
    CameraTaskHold hold(m_cameraIndex.load());
    return hold ? int(hold.task()->GetInterpolationMethod()) : CAMERA_POINT_NULL_RETURN;
}

void CFeatureAccessor::SetInterpolationMethod(uint32_t method)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (hold)
        hold.task()->SetInterpolationMethod(method);
}

// Without a camera gains is left as passed in, and nothing reports this; initialize it before the
// call.
void CFeatureAccessor::GetWhiteBalanceGains(WOX_IC_WhiteBalanceGains& gains)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (hold)
        hold.task()->GetWhiteBalanceGains(&gains);
}

void CFeatureAccessor::SetWhiteBalanceGains(const WOX_IC_WhiteBalanceGains& gains)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (hold)
        hold.task()->SetWhiteBalanceGains(gains);
}

void CFeatureAccessor::SetWhiteBalanceMode(uint32_t mode)
{
    CameraTaskHold hold(m_cameraIndex.load());
    if (hold)
        hold.task()->SetWhiteBalanceMode(int(mode));
}

bool CFeatureAccessor::IsBayerPixelFormat()
{
    CameraTaskHold hold(m_cameraIndex.load());
    return hold && hold.task()->IsBayerPixelFormat();
}

// Reports whether chunk mode is active now, not whether the camera offers it.
bool CFeatureAccessor::HasChunkMode()
{
    CameraTaskHold hold(m_cameraIndex.load());
    return hold && hold.task()->IsChunkModeActive();
}

// Asks the registry entry, not the task, but still needs the hold to keep that entry valid. -1
// means no camera.
int CFeatureAccessor::GetDeviceScanType()
{
    CameraTaskHold hold(m_cameraIndex.load());
    return hold ? hold.entry()->GetDeviceScanType() : -1;
}

// Test for CAMERA_POINT_NULL_RETURN before using the result as a size.
int CFeatureAccessor::GetOptimalPacketSize()
{
    CameraTaskHold hold(m_cameraIndex.load());
    return hold ? hold.task()->GetOptimalPacketSize() : CAMERA_POINT_NULL_RETURN;
}
