/*
 * Wraps one camera's SDK handle: it creates and opens the device, loads its GenICam XML into a
 * DOM, and passes feature access, grabbing, file transfer and callbacks on to the SDK. The handle
 * lives in an atomic that each call reads afresh, and it is created by connecting or by forcing an
 * IP. Typed feature calls check their arguments, then send the SDK status through one helper that
 * reports and logs it. The plain forwarders hand the SDK status back and pass on whatever handle
 * is stored, null included. A connect has to come before feature access or grabbing.
 */
#include "QCameraControl.h"

#include "CameraCodePage.h"
#include "CameraInfoView.h"
#include "Evlog.h"
#include "XmlCheck.h"
#include "ZELInterface.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr const char* kModule = "ZEL";
// No camera's GenICam XML comes near this; a larger reported length is nonsense and is
// refused rather than allocated.
constexpr uint32_t kXmlMaxSize = 64u * 1024 * 1024;
// Bytes of a string feature written to the camera (the 256-byte field keeps its NUL).
constexpr int kStringValueBytes = 255;

// Takes a snapshot of the handle, which does not keep it alive: it must not be destroyed while a
// call that uses the snapshot is running.
WOX_HANDLE handleOf(const std::atomic<void*>& handle)
{
    return handle.load();
}

// Logs a failed feature operation with the status as "0x" and upper-case digits.
bool finish(int status, int* statusOut, const char* where, const QString& node)
{
    // Written on success as well, so a caller that passes a pointer gets 0 for a call that worked.
    // The feature methods return before reaching this when an argument check fails, and then the
    // caller's status keeps its old value.
    if (statusOut)
        *statusOut = status;
    if (status == 0)
        return true;
    const QString hex = ZELInterface::toHexadecimalString(status, 0, -1);
    // The feature is named: a trace of failures that all read alike tells nothing.
    EVLOG_AT(3, kModule, where, "Operate Feature Failed;  ErrorCode : %s;  Feature : %s", qUtf8Printable(hex),
             node.toLocal8Bit().constData());
    return false;
}

std::unique_ptr<uint8_t[]> zeroedBuffer(uint32_t size)
{
    // The trailing parentheses zero the bytes, so text shorter than the buffer is followed by a
    // NUL. The nothrow form turns a failed allocation into null, which the callers test.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]());
}

}  // namespace

QCameraControl::QCameraControl(const CameraDeviceInfo& deviceInfo) : m_deviceInfo(deviceInfo) {}

QCameraControl::~QCameraControl()
{
    // The exchange hands the handle to a single taker, so it cannot be destroyed twice.
    if (WOX_HANDLE handle = m_handle.exchange(nullptr))
        WOX_CC_DestroyHandle(handle);
}

// ---- Connection ------------------------------------------------------------------------

int QCameraControl::ConnectCamera(uint32_t accessMode)
{
    WOX_HANDLE handle = handleOf(m_handle);
    // A handle left by an earlier attempt whose open failed is used again instead of creating a
    // second one.
    if (!handle) {
        const int status = WOX_CC_CreateHandle(&handle, &m_deviceInfo);
        if (status != 0)
            return status;
        // Stored before the open, so the handle is still owned and gets destroyed later if opening
        // fails.
        m_handle = handle;
    }
    const int status = WOX_CC_OpenDevice(handle, accessMode, 0);
    if (status != 0)
        return status;
    // The connect result is that of the XML fetch. A document that arrives but is malformed does
    // not change it; that case shows only in m_xmlRefusal and an empty DOM.
    return FetchXml();
}

int QCameraControl::FetchXml()
{
    WOX_HANDLE handle = handleOf(m_handle);
    uint32_t size = kXmlBufferSize;
    std::unique_ptr<uint8_t[]> buffer = zeroedBuffer(size);
    if (!buffer) {
        EVLOG_AT(5, kModule, "QCameraControl::ConnectCamera", "CAMEAR_CREAT_BUF_FAILED");
        return int(WOX_E_RESOURCE);
    }

    // Preset to the marker value, so that a call which never reports a length is not mistaken for
    // one that asks for a bigger buffer.
    unsigned int length = WOX_XML_LENGTH_UNSET;
    int status = WOX_XML_GetGenICamXML(handle, buffer.get(), size, &length);
    if (length != WOX_XML_LENGTH_UNSET && length >= kXmlBufferSize) {
        // Too long for the first buffer: one more fetch with the length the SDK asked for.
        buffer.reset();
        // Exactly 64 MiB (67108864 bytes) is still accepted. The limit also keeps the text length
        // within the range of the int that QByteArray takes below.
        if (length > kXmlMaxSize) {
            EVLOG_AT(5, kModule, "QCameraControl::ConnectCamera", "GenICam XML length %u refused.", length);
            m_xml.clear();
            m_xmlRefusal = QStringLiteral("longer than %1 bytes").arg(kXmlMaxSize);
            return int(WOX_E_RESOURCE);
        }
        // size has to follow the buffer, because the search for the NUL below is bounded by it.
        size = length;
        buffer = zeroedBuffer(size);
        if (!buffer) {
            EVLOG_AT(5, kModule, "QCameraControl::ConnectCamera", "CAMEAR_CREAT_BUF_FAILED");
            m_xml.clear();
            return int(WOX_E_RESOURCE);
        }
        // Fetched at most twice: a length reported by this second call does not lead to another
        // allocation.
        status = WOX_XML_GetGenICamXML(handle, buffer.get(), size, &length);
    }

    // The text ends at the first NUL, or at the end of the buffer when it holds none.
    // The parser gets the bytes, so the document's own encoding declaration is honoured.
    const void* nul = std::memchr(buffer.get(), 0, size);
    const size_t textLength = nul ? size_t(static_cast<const uint8_t*>(nul) - buffer.get()) : size;
    // QByteArray makes its own copy, so the raw buffer can be freed before parsing starts.
    const QByteArray text(reinterpret_cast<const char*>(buffer.get()), int(textLength));
    buffer.reset();

    m_xml.clear();
    // The description comes from the camera: its shape is checked before a DOM is built.
    m_xmlRefusal = ZELInterface::checkXml(text);
    QString error;
    int line = 0;
    int column = 0;
    // The order matters: setContent runs only when the shape check found nothing to refuse.
    // Passing false turns namespace processing off, so element names keep their prefixes.
    if (!m_xmlRefusal.isEmpty() || !m_xml.setContent(text, false, &error, &line, &column)) {
        // Still empty at this point means the parser was the one to reject the text, so its
        // position and message become the reason. Otherwise the reason from the shape check is
        // kept.
        if (m_xmlRefusal.isEmpty())
            m_xmlRefusal = QStringLiteral("not well-formed XML (line %1: %2)").arg(line).arg(error);
        EVLOG_AT(5, kModule, "QCameraControl::ConnectCamera", "Create XML DomDocument Failed");
        EVLOG_AT(5, kModule, "QCameraControl::ConnectCamera", "GenICam XML of %s refused: %s",
                 qUtf8Printable(CameraLabel()), qUtf8Printable(m_xmlRefusal));
        // A failed parse must not leave partial content behind, so a refused document always ends
        // as an empty DOM.
        m_xml.clear();
    }
    // This is the SDK's status for the last fetch, not a verdict on the document.
    return status;
}

QString QCameraControl::CameraLabel() const
{
    const CameraInfoView view(m_deviceInfo);
    const bool gige = m_deviceInfo.nTLayerType == WOX_GIGE_DEVICE;
    return QStringLiteral("%1 %2").arg(view.modelName(gige), view.serialNumber(gige));
}

int QCameraControl::DisConnectCamera()
{
    WOX_HANDLE handle = handleOf(m_handle);
    EVLOG_AT(3, kModule, "QCameraControl::DisConnectCamera", "WOX_CC_CloseDevice In");
    const int status = WOX_CC_CloseDevice(handle);
    EVLOG_AT(3, kModule, "QCameraControl::DisConnectCamera", "WOX_CC_CloseDevice out");
    // When closing fails the handle is kept, so a later call can try again.
    if (status != 0)
        return status;
    // The close above is sent even for a null handle, and the SDK's answer decides the result;
    // only the destruction depends on having one.
    if (handle) {
        EVLOG_AT(3, kModule, "QCameraControl::DisConnectCamera", "WOX_CC_DestroyHandle In");
        DestroyHandle();
        EVLOG_AT(3, kModule, "QCameraControl::DisConnectCamera", "WOX_CC_DestroyHandle out");
    }
    return 0;
}

void QCameraControl::DestroyHandle()
{
    // The member becomes null before the SDK frees the handle, so calls that start from now on no
    // longer pick it up.
    if (WOX_HANDLE handle = m_handle.exchange(nullptr))
        WOX_CC_DestroyHandle(handle);
}

void QCameraControl::UpdateDeviceInfo(const CameraDeviceInfo& deviceInfo)
{
    m_deviceInfo = deviceInfo;
    if (WOX_HANDLE handle = handleOf(m_handle)) {
        // The handle was created from the old device information, so it is closed and dropped, and
        // the next connect creates one from the new. The close status is not needed since the
        // handle goes in either case.
        WOX_CC_CloseDevice(handle);
        DestroyHandle();
    }
}

int QCameraControl::ForceIP(uint32_t ip, uint32_t mask, uint32_t gateway)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (!handle) {
        const int status = WOX_CC_CreateHandleWithoutLog(&handle, &m_deviceInfo);
        if (status != 0)
            return status;
        // Kept in the member while the request runs, so a failed request leaves a handle that the
        // next attempt uses again and the destructor frees.
        m_handle = handle;
    }
    const int status = WOX_GIGE_ForceIpEx(handle, ip, mask, gateway);
    if (status != 0)
        return status;
    // Cleared before the handle is destroyed, so the destructor does not free it a second time.
    // The caller then receives the status of the destruction, as the force IP itself has
    // succeeded.
    m_handle = nullptr;
    return WOX_CC_DestroyHandle(handle);
}

// ---- Typed feature access --------------------------------------------------------------

bool QCameraControl::GetBoolNodeValue(const QString& name, bool* value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !value || !handle)
        return false;
    // The temporary byte array lives until the end of the full expression, so the name pointer
    // stays valid for the SDK call. The same holds for the other feature calls.
    return finish(WOX_CC_GetBoolValue(handle, name.toLocal8Bit().constData(), value), status,
                  "QCameraControl::GetBoolNodeValue", name);
}

bool QCameraControl::GetEnumNodeValue(const QString& name, WOX_CC_ENUMVALUE* value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !value || !handle)
        return false;
    // Cleared first, so a failed read does not leave values from an earlier one in the caller's
    // record. The float and integer reads do the same.
    std::memset(value, 0, sizeof *value);
    return finish(WOX_CC_GetEnumValue(handle, name.toLocal8Bit().constData(), value), status,
                  "QCameraControl::GetEnumNodeValue", name);
}

bool QCameraControl::GetFloatNodeValue(const QString& name, WOX_CC_FLOATVALUE* value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !value || !handle)
        return false;
    std::memset(value, 0, sizeof *value);
    return finish(WOX_CC_GetFloatValue(handle, name.toLocal8Bit().constData(), value), status,
                  "QCameraControl::GetFloatNodeValue", name);
}

bool QCameraControl::GetIntegerNodeValue(const QString& name, WOX_CC_INTVALUE* value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !value || !handle)
        return false;
    std::memset(value, 0, sizeof *value);
    return finish(WOX_CC_GetIntValue(handle, name.toLocal8Bit().constData(), value), status,
                  "QCameraControl::GetIntegerNodeValue", name);
}

bool QCameraControl::GetLongLongNodeValue(const QString& name, WOX_CC_INTVALUE_EX* value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !value || !handle)
        return false;
    std::memset(value, 0, sizeof *value);
    return finish(WOX_CC_GetIntValueEx(handle, name.toLocal8Bit().constData(), value), status,
                  "QCameraControl::GetLongLongNodeValue", name);
}

bool QCameraControl::GetStringNodeValue(const QString& name, QString* value, int64_t* maxLength, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !value || !handle)
        return false;
    WOX_CC_STRINGVALUE record;
    std::memset(&record, 0, sizeof record);
    const bool ok = finish(WOX_CC_GetStringValue(handle, name.toLocal8Bit().constData(), &record), status,
                           "QCameraControl::GetStringNodeValue", name);
    // A failed read empties the caller's string but leaves maxLength alone, whereas a rejected
    // argument above touches neither.
    if (!ok) {
        value->clear();
        return false;
    }
    *value = ZELInterface::char2QString(record.chCurValue, int(sizeof record.chCurValue), cameracodepage::kName);
    if (maxLength)
        *maxLength = record.nMaxLength;
    return true;
}

bool QCameraControl::SetBoolNodeValue(const QString& name, bool value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !handle)
        return false;
    return finish(WOX_CC_SetBoolValue(handle, name.toLocal8Bit().constData(), value), status,
                  "QCameraControl::SetBoolNodeValue", name);
}

bool QCameraControl::SetCommandNodeValue(const QString& name, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !handle)
        return false;
    return finish(WOX_CC_SetCommandValue(handle, name.toLocal8Bit().constData()), status,
                  "QCameraControl::SetCommandNodeValue", name);
}

bool QCameraControl::SetEnumNodeValue(const QString& name, uint32_t value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !handle)
        return false;
    return finish(WOX_CC_SetEnumValue(handle, name.toLocal8Bit().constData(), value), status,
                  "QCameraControl::SetEnumNodeValue", name);
}

bool QCameraControl::SetFloatNodeValue(const QString& name, float value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !handle)
        return false;
    return finish(WOX_CC_SetFloatValue(handle, name.toLocal8Bit().constData(), value), status,
                  "QCameraControl::SetFloatNodeValue", name);
}

bool QCameraControl::SetIntegerNodeValue(const QString& name, uint32_t value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !handle)
        return false;
    return finish(WOX_CC_SetIntValue(handle, name.toLocal8Bit().constData(), value), status,
                  "QCameraControl::SetIntegerNodeValue", name);
}

bool QCameraControl::SetLongLongNodeValue(const QString& name, int64_t value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !handle)
        return false;
    return finish(WOX_CC_SetIntValueEx(handle, name.toLocal8Bit().constData(), value), status,
                  "QCameraControl::SetLongLongNodeValue", name);
}

bool QCameraControl::SetStringNodeValue(const QString& name, const QString& value, int* status)
{
    WOX_HANDLE handle = handleOf(m_handle);
    if (name.isEmpty() || !handle)
        return false;
    // Held in a named variable, which keeps the text alive during the call. What is sent may be
    // shorter than what was passed in, because the encoding stops at 255 bytes.
    const QByteArray text = EncodeStringValue(value);
    return finish(WOX_CC_SetStringValue(handle, name.toLocal8Bit().constData(), text.constData()), status,
                  "QCameraControl::SetStringNodeValue", name);
}

QByteArray QCameraControl::EncodeStringValue(const QString& value)
{
    // A zero-filled 256-byte field of which at most 255 bytes carry text, so the SDK
    // always finds a terminator.
    char text[kStringValueBytes + 1];
    std::memset(text, 0, sizeof text);
    // The limit is one less than the array, so the last byte stays zero: 300 single-byte
    // characters yield at most 255 bytes and the terminator.
    ZELInterface::string2Char(value, text, kStringValueBytes, cameracodepage::kName);
    // This constructor copies up to the first NUL, so the result has the length of the text and
    // not the 256 bytes of the field.
    return QByteArray(text);
}

uint32_t QCameraControl::GetNodeAccessMode(const QString& name, int* status)
{
    WOX_XML_AccessMode mode = WOX_AM_NI;
    const bool ok = finish(WOX_XML_GetNodeAccessMode(handleOf(m_handle), name.toLocal8Bit().constData(), &mode),
                           status, "QCameraControl::GetNodeAccessMode", name);
    // A failure reads as 0; a caller that has to tell it from a mode must pass status. Unlike the
    // typed getters, this one does not test the name or the handle first.
    return ok ? uint32_t(mode) : 0;
}

// ---- Forwarders ------------------------------------------------------------------------

int QCameraControl::GetOneFrameTimeout(void* buffer, uint32_t size, GrabFrameInfo* info, uint32_t timeoutMs)
{
    return WOX_CC_GetOneFrameTimeout(handleOf(m_handle), static_cast<unsigned char*>(buffer), size, info,
                                     timeoutMs);
}

int QCameraControl::StartGrabbing()
{
    return WOX_CC_StartGrabbing(handleOf(m_handle));
}

int QCameraControl::StopGrabbing()
{
    return WOX_CC_StopGrabbing(handleOf(m_handle));
}

int QCameraControl::SetImageNodeNum(uint32_t count)
{
    return WOX_CC_SetImageNodeNum(handleOf(m_handle), count);
}

int QCameraControl::SetThrowAbnormalImage(bool drop)
{
    return WOX_CC_SetThrowAbnormalImage(handleOf(m_handle), drop);
}

int QCameraControl::GetOptimalPacketSize()
{
    return WOX_CC_GetOptimalPacketSize(handleOf(m_handle));
}

bool QCameraControl::IsDriverWorking()
{
    return WOX_CC_IsDriverWorking(handleOf(m_handle)) != 0;
}

int QCameraControl::RegisterExceptionCallBack(WOX_ExceptionCallBack callBack, void* user)
{
    // The user pointer goes to the SDK as it is, so whatever it points to has to outlive the
    // registration. That goes for the event and image callbacks too.
    return WOX_CC_RegisterExceptionCallBack(handleOf(m_handle), callBack, user);
}

int QCameraControl::RegisterAllEventCallBack(WOX_EventCallBack callBack, void* user)
{
    return WOX_CC_RegisterAllEventCallBack(handleOf(m_handle), callBack, user);
}

int QCameraControl::SetTransmissionType(const WOX_TRANSMISSION_TYPE& type)
{
    return WOX_GIGE_SetTransmissionType(handleOf(m_handle), &type);
}

int QCameraControl::SetResend(uint32_t enable, uint32_t percent, uint32_t timeMs)
{
    return WOX_GIGE_SetResend(handleOf(m_handle), enable, percent, timeMs);
}

int QCameraControl::GetAllMatchInfo(WOX_MATCH_INFO_NET_DETECT* info)
{
    // Refused here because the request below would otherwise carry a null target together with a
    // nonzero size.
    if (!info)
        return int(WOX_E_PARAMETER);
    WOX_ALL_MATCH_INFO request;
    std::memset(&request, 0, sizeof request);
    // Type, pointer and size describe the same structure and must be changed together. The SDK
    // writes through pInfo straight into the caller's record, so nothing is copied back.
    request.nType = WOX_MATCH_TYPE_NET_DETECT;
    request.pInfo = info;
    request.nInfoSize = sizeof *info;
    return WOX_CC_GetAllMatchInfo(handleOf(m_handle), &request);
}

namespace {

int fileAccess(WOX_HANDLE handle, const QString& localFile, const QString& deviceFile, bool read)
{
    // An empty file name gives the same status as a missing handle, so the caller cannot tell the
    // two apart by the code.
    if (localFile.isEmpty() || deviceFile.isEmpty() || !handle)
        return int(WOX_E_HANDLE);
    // The request stores bare pointers, so both encoded names need to be variables that live until
    // the SDK call returns; temporaries would be gone after the assignments.
    const QByteArray local = localFile.toLocal8Bit();
    const QByteArray device = deviceFile.toLocal8Bit();
    WOX_CC_FILE_ACCESS request;
    std::memset(&request, 0, sizeof request);
    request.pUserFileName = local.constData();
    request.pDevFileName = device.constData();
    // The request is the same in both directions: the local file is always the user file and the
    // camera's file the device file, and only the SDK function differs.
    return read ? WOX_CC_FileAccessRead(handle, &request) : WOX_CC_FileAccessWrite(handle, &request);
}

}  // namespace

int QCameraControl::FileAccessRead(const QString& localFile, const QString& deviceFile)
{
    return fileAccess(handleOf(m_handle), localFile, deviceFile, true);
}

int QCameraControl::FileAccessWrite(const QString& localFile, const QString& deviceFile)
{
    return fileAccess(handleOf(m_handle), localFile, deviceFile, false);
}

int QCameraControl::GetFileAccessProgress(uint32_t* total, uint32_t* completed)
{
    WOX_CC_FILE_ACCESS_PROGRESS progress;
    std::memset(&progress, 0, sizeof progress);
    const int status = WOX_CC_GetFileAccessProgress(handleOf(m_handle), &progress);
    // The outputs are written only on success, so after a failed query the caller keeps its
    // previous figures. Either pointer may be null when that number is not wanted.
    if (status == 0) {
        if (total)
            *total = uint32_t(progress.nTotal);
        if (completed)
            *completed = uint32_t(progress.nCompleted);
    }
    return status;
}

int QCameraControl::FeatureSave(const QString& path)
{
    return WOX_CC_FeatureSave(handleOf(m_handle), path.toLocal8Bit().constData());
}

int QCameraControl::FeatureLoad(const QString& path)
{
    return WOX_CC_FeatureLoad(handleOf(m_handle), path.toLocal8Bit().constData());
}

int QCameraControl::Display(void* window)
{
    return WOX_CC_Display(handleOf(m_handle), window);
}

int QCameraControl::RegisterImageCallBack(WOX_ImageCallBack callBack, void* user)
{
    return WOX_CC_RegisterImageCallBack(handleOf(m_handle), callBack, user);
}
