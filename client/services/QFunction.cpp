#include "QFunction.h"

#include "Evlog.h"

#include <QCoreApplication>
#include <QStringList>

#include <mutex>
#include <new>

namespace {

// What the SDK status of a client-only code shows, and what an unknown status maps back to.
constexpr unsigned int kNoSdkStatus = 0x800000FFu;

struct ErrorEntry {
    int code;
    unsigned int sdkStatus;  // 0: the client's own code, shown as kNoSdkStatus
    const char* text;
};

// Every AppErrorCode with its camera SDK status and its English text.
const ErrorEntry kErrors[] = {
    {CAMEAR_OPERATE_ERROR, 0, QT_TRANSLATE_NOOP("QFunction", "Operation failed.")},
    {CAMERA_CREAT_BUF_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to request memory.")},
    {CAMEAR_BEGIN_THRAED_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to start thread.")},
    {CAMERA_POINT_NULL_RETURN, 0, QT_TRANSLATE_NOOP("QFunction", "Null pointer returned.")},
    {CAMERA_CREATE_HANDLE_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to create the device handle.")},
    {CAMERA_CONNECT_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to connect the camera.")},
    {CAMERA_GET_XML_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to get the XML file.")},
    {CAMERA_GET_FRAME_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to get the frame data.")},
    {CAMERA_START_GRAB_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to start acquisition.")},
    {CAMERA_STOP_GRAB_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to stop acquisition.")},
    {CAMERA_GET_TL_PROXY_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to get TL proxy.")},
    {CAMERA_NODE_MAP_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to generate node mapping.")},
    {CAMERA_DISPLAY_FAILED, 0,
     QT_TRANSLATE_NOOP("QFunction", "Failed to display the image in the specified region of the selected window.")},
    {CAMERA_GET_COLOR_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to get the color.")},
    {CAMERA_GET_DEVICE_INFO_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to get the device information.")},
    {CAMERA_OPEN_XML_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to open XML file.")},
    {CAMERA_NOT_GRABBING, 0, QT_TRANSLATE_NOOP("QFunction", "The acquisition is disabled.")},
    {CAMERA_PIXEL_FORMAT_UNSUPPORTED, 0, QT_TRANSLATE_NOOP("QFunction", "The pixel format is not supported.")},
    {CAMERA_SAVE_PICTURE_FAILED, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to save picture.")},
    {CAMERA_OPERATE_ERROR_PIXEL_TYPE, 0, QT_TRANSLATE_NOOP("QFunction", "The pixel format is not supported.")},
    {CAMERA_CODEC_HANDLE_FAILED, 0,
     QT_TRANSLATE_NOOP("QFunction", "Failed to create the handle of the stream media library.")},
    {CAMERA_UNREACHABLE, 0,
     QT_TRANSLATE_NOOP("QFunction", "The device is unreachable. Modify its IP address with IP configurator.")},
    {CAMERA_USB3_PORT_REQUIRED, 0,
     QT_TRANSLATE_NOOP("QFunction", "Please ensure that the device is connected to a proper USB 3.0 port.")},
    {CAMERA_NO_FRAME_DATA, 0, QT_TRANSLATE_NOOP("QFunction", "No frame data.")},
    {CAMERA_DISK_FULL, 0, QT_TRANSLATE_NOOP("QFunction", "Storage Disk is full.")},
    {CAMERA_RECORD_NO_FRAME_RATE, 0,
     QT_TRANSLATE_NOOP("QFunction", "Recording is not supported. The current frame rate is 0 fps.")},
#ifndef DORV_QFUNCTION_TOOL
    {CAMEAR_OPERATE_ERROE_NODE_BUFFER, 0, QT_TRANSLATE_NOOP("QFunction", "Failed to create the nodes of buffer")},
#endif
    {SDK_INVALID_HANDLE, 0x80000000u, QT_TRANSLATE_NOOP("QFunction", "Incorrect or invalid handle.")},
    {SDK_NOT_SUPPORTED, 0x80000001u, QT_TRANSLATE_NOOP("QFunction", "Function Not supported.")},
    {SDK_BUFFER_TOO_SMALL, 0x80000002u,
     QT_TRANSLATE_NOOP("QFunction",
                       "Image size is larger than Buffer size.Please change the resolution or buffer size.")},
    {SDK_CALL_ORDER, 0x80000003u, QT_TRANSLATE_NOOP("QFunction", "Calling function error.")},
    {SDK_INVALID_PARAMETER, 0x80000004u, QT_TRANSLATE_NOOP("QFunction", "Incorrect parameters.")},
    {SDK_RESOURCE, 0x80000006u, QT_TRANSLATE_NOOP("QFunction", "Failed to allocate resources.")},
    {SDK_NETWORK, 0x80000206u,
     QT_TRANSLATE_NOOP("QFunction", "Network error. Please modify the camera IP address with IP configurator to "
                                    "ensure the camera is reachable.")},
    {SDK_NO_DATA, 0x80000007u, QT_TRANSLATE_NOOP("QFunction", "No image data.")},
    {SDK_PRECONDITION, 0x80000008u,
     QT_TRANSLATE_NOOP("QFunction", "Precondition error or the running environment has changed. Please ensure that "
                                    "the device is not in use.")},
    {SDK_PACKET, 0x80000205u, QT_TRANSLATE_NOOP("QFunction", "Packet error.")},
    {SDK_VERSION, 0x80000009u,
     QT_TRANSLATE_NOOP("QFunction", "Version error. Please ensure the driver version and SDK version match well.")},
    {SDK_NO_USB3_DRIVER, 0x80000305u,
     QT_TRANSLATE_NOOP("QFunction", "No USB3 driver installed or the driver is invalid.")},
    {SDK_IP_CONFLICT, 0x80000221u,
     QT_TRANSLATE_NOOP("QFunction",
                       "IP address conflict. Check if there are cameras with a same IP address in the subnet.")},
    {SDK_GENICAM_GENERIC, 0x80000100u, QT_TRANSLATE_NOOP("QFunction", "GenIcam: General error.")},
    {SDK_GENICAM_INVALID_ARGUMENT, 0x80000101u, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Invalid parameter.")},
    {SDK_GENICAM_OUT_OF_RANGE, 0x80000102u, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Parameter is out of range.")},
    {SDK_GENICAM_PROPERTY, 0x80000103u, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Feature error.")},
    {SDK_GENICAM_RUN_TIME, 0x80000104u, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Running environment error.")},
    {SDK_GENICAM_LOGICAL, 0x80000105u, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Logical error.")},
    {SDK_GENICAM_ACCESS, 0x80000106u, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Access permission error.")},
    {SDK_GENICAM_TIMEOUT, 0x80000107u, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Timeout.")},
    {SDK_GENICAM_DYNAMIC_CAST, 0x80000108u, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Transforming error.")},
    {SDK_GIGE_NOT_SUPPORTED, 0x80000200u, QT_TRANSLATE_NOOP("QFunction", "Not supported.")},
    {SDK_GIGE_INVALID_ADDRESS, 0x80000201u, QT_TRANSLATE_NOOP("QFunction", "Invalid address.")},
    {SDK_GIGE_WRITE_PROTECT, 0x80000202u, QT_TRANSLATE_NOOP("QFunction", "The address is read only.")},
    {SDK_GIGE_ACCESS_DENIED, 0x80000203u,
     QT_TRANSLATE_NOOP("QFunction", "Failed to get the permission. The device is in use.")},
    {SDK_GIGE_BUSY, 0x80000204u, QT_TRANSLATE_NOOP("QFunction", "Failed to connect the camera. Network error.")},
    {SDK_UNKNOWN, 0, QT_TRANSLATE_NOOP("QFunction", "Unknown error.")},
};

const char* const kFallbackText = QT_TRANSLATE_NOOP("QFunction", "Operation failed.");

const ErrorEntry* findCode(int code)
{
    for (const ErrorEntry& e : kErrors) {
        if (e.code == code)
            return &e;
    }
    return nullptr;
}

QFunction* s_instance = nullptr;
std::mutex s_instanceLock;  // guards s_instance: creation and release

}  // namespace

QFunction::QFunction()
{
#ifndef DORV_QFUNCTION_TOOL
    // The object lives on the GUI thread, so a prompt emitted on a worker is queued there.
    connect(this, &QFunction::SigShowPromptByThread, this, &QFunction::OnShowPromptByThread,
            Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
#endif
}

QFunction::~QFunction() = default;

QFunction* QFunction::GetInstance()
{
    std::lock_guard<std::mutex> guard(s_instanceLock);
    if (s_instance)
        return s_instance;
    try {
        auto* created = new QFunction;
        // Created off the GUI thread, the object still belongs to it: prompts and log
        // lines are delivered there, and the creating worker may end first.
        if (QCoreApplication::instance())
            created->moveToThread(QCoreApplication::instance()->thread());
        s_instance = created;
    } catch (const std::bad_alloc&) {
        EVLOG_AT(EVLOG_ERROR, "ZEL", "QFunction::GetInstance", "Create message service failed.");
        return nullptr;
    }
    return s_instance;
}

void QFunction::ReleaseInstance()
{
    QFunction* old = nullptr;
    {
        std::lock_guard<std::mutex> guard(s_instanceLock);
        old = s_instance;
        s_instance = nullptr;
    }
    delete old;
}

void QFunction::ShowMessage(int level, const QString& source, const QString& message)
{
    if (level < LevelMessage || level > LevelWarning) {
        EVLOG_AT(EVLOG_ERROR, "ZEL", "QFunction::ShowMessage", "Message of unknown level %d: %s", level,
                 qUtf8Printable(message));
        return;
    }
    emit SigShowMessage(level, source, message);
}

QString QFunction::GetErrorText(int appCode)
{
    const ErrorEntry* e = findCode(appCode);
    return QCoreApplication::translate("QFunction", e ? e->text : kFallbackText);
}

QString QFunction::GetErrorCodeText(int appCode)
{
    const unsigned int status = AppToSdkError(appCode);
    const QString digits =
        status == 0 ? QStringLiteral("0") : QStringLiteral("%1").arg(status, 8, 16, QLatin1Char('0'));
    return QLatin1Char('(') + QCoreApplication::translate("QFunction", "Error Code : 0x") + digits + QLatin1Char(')');
}

int QFunction::SdkToAppError(unsigned int sdkStatus)
{
    if (sdkStatus == 0)
        return APP_OK;
    for (const ErrorEntry& e : kErrors) {
        if (e.sdkStatus != 0 && e.sdkStatus == sdkStatus)
            return e.code;
    }
    return SDK_UNKNOWN;
}

unsigned int QFunction::AppToSdkError(int appCode)
{
    if (appCode == APP_OK)
        return 0;
    for (const ErrorEntry& e : kErrors) {
        if (e.code == appCode && e.sdkStatus != 0)
            return e.sdkStatus;
    }
    return kNoSdkStatus;
}

bool QFunction::IsDottedQuad(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return false;
        int value = 0;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            value = value * 10 + (c.unicode() - '0');
            if (value > 255)
                return false;  // also stops any overflow of a long part
        }
    }
    return true;
}

bool QFunction::IsValidIPv4(const QString& text)
{
    if (!IsDottedQuad(text))
        return false;
    const int first = text.section(QLatin1Char('.'), 0, 0).toInt();
    return !(first >= 224 && first <= 239) && first != 255;
}

QString QFunction::MacToString(unsigned long long mac)
{
    QString out;
    for (int shift = 40; shift >= 0; shift -= 8) {
        if (!out.isEmpty())
            out += QLatin1Char(':');
        out += QStringLiteral("%1").arg(unsigned((mac >> shift) & 0xFF), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString QFunction::ToHexString(unsigned int value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

void QFunction::RemoveInvalidFileNameChars(QString& name)
{
    static const QString invalid = QStringLiteral("%/:?>\\'\"*<|");
    QString kept;
    kept.reserve(name.size());
    for (const QChar c : name) {
        if (!invalid.contains(c))
            kept += c;
    }
    name = kept;
}

QString QFunction::ToHtmlLogLine(const QString& text, const QColor& colour)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    escaped.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    const QString rgb = QStringLiteral("%1").arg(colour.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
    // The Windows face first; the others stand in where it is not installed.
    return QStringLiteral("<span style=\" color:#%1; font-family:Microsoft yahei,Noto Sans CJK SC,DejaVu Sans "
                          ";font-weight:bold\">%2</span>")
        .arg(rgb, escaped);
}

QString QFunction::ToHtmlParagraph(const QString& text)
{
    return QStringLiteral("<p>") + text + QStringLiteral("</p>");
}
