/*
 * Turns error codes into text and passes messages on to the user interface, with helpers for
 * addresses, file names and HTML log lines. One static table links each client code to an SDK
 * status and an English text, and the conversions in both directions and the text lookup search it
 * from the top. Text is translated when it is requested, not when the table is built. The single
 * object is created on first use through a locked slot and moved to the application's thread, so
 * messages sent by workers can be delivered there. ReleaseInstance() deletes it at the end.
 */
#include "QFunction.h"

#include "Evlog.h"
#include "InstanceSlot.h"
#include "WOXCameraControl.h"

#include <QCoreApplication>
#include <QStringList>

#include <mutex>
#include <new>

namespace {

// What the SDK status of a client-only code shows, and what an unknown status maps back to.
constexpr unsigned int kNoSdkStatus = WOX_E_UNKNOW;

// One row of the table. The text is only marked for translation, under the context "QFunction";
// GetErrorText() must translate under the same context or the English text is shown.
struct ErrorEntry {
    // Searches stop at the first matching row, so a code should appear only once.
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
    {SDK_INVALID_HANDLE, WOX_E_HANDLE, QT_TRANSLATE_NOOP("QFunction", "Incorrect or invalid handle.")},
    {SDK_NOT_SUPPORTED, WOX_E_SUPPORT, QT_TRANSLATE_NOOP("QFunction", "Function Not supported.")},
    {SDK_BUFFER_TOO_SMALL, WOX_E_BUFOVER,
     QT_TRANSLATE_NOOP("QFunction",
                       "Image size is larger than Buffer size.Please change the resolution or buffer size.")},
    {SDK_CALL_ORDER, WOX_E_CALLORDER, QT_TRANSLATE_NOOP("QFunction", "Calling function error.")},
    {SDK_INVALID_PARAMETER, WOX_E_PARAMETER, QT_TRANSLATE_NOOP("QFunction", "Incorrect parameters.")},
    {SDK_RESOURCE, WOX_E_RESOURCE, QT_TRANSLATE_NOOP("QFunction", "Failed to allocate resources.")},
    {SDK_NETWORK, WOX_E_NETER,
     QT_TRANSLATE_NOOP("QFunction", "Network error. Please modify the camera IP address with IP configurator to "
                                    "ensure the camera is reachable.")},
    {SDK_NO_DATA, WOX_E_NODATA, QT_TRANSLATE_NOOP("QFunction", "No image data.")},
    {SDK_PRECONDITION, WOX_E_PRECONDITION,
     QT_TRANSLATE_NOOP("QFunction", "Precondition error or the running environment has changed. Please ensure that "
                                    "the device is not in use.")},
    {SDK_PACKET, WOX_E_PACKET, QT_TRANSLATE_NOOP("QFunction", "Packet error.")},
    {SDK_VERSION, WOX_E_VERSION,
     QT_TRANSLATE_NOOP("QFunction", "Version error. Please ensure the driver version and SDK version match well.")},
    {SDK_NO_USB3_DRIVER, WOX_E_USB_DRIVER,
     QT_TRANSLATE_NOOP("QFunction", "No USB3 driver installed or the driver is invalid.")},
    {SDK_IP_CONFLICT, WOX_E_IP_CONFLICT,
     QT_TRANSLATE_NOOP("QFunction",
                       "IP address conflict. Check if there are cameras with a same IP address in the subnet.")},
    {SDK_GENICAM_GENERIC, WOX_E_GC_GENERIC, QT_TRANSLATE_NOOP("QFunction", "GenIcam: General error.")},
    {SDK_GENICAM_INVALID_ARGUMENT, WOX_E_GC_ARGUMENT, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Invalid parameter.")},
    {SDK_GENICAM_OUT_OF_RANGE, WOX_E_GC_RANGE, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Parameter is out of range.")},
    {SDK_GENICAM_PROPERTY, WOX_E_GC_PROPERTY, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Feature error.")},
    {SDK_GENICAM_RUN_TIME, WOX_E_GC_RUNTIME, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Running environment error.")},
    {SDK_GENICAM_LOGICAL, WOX_E_GC_LOGICAL, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Logical error.")},
    {SDK_GENICAM_ACCESS, WOX_E_GC_ACCESS, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Access permission error.")},
    {SDK_GENICAM_TIMEOUT, WOX_E_GC_TIMEOUT, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Timeout.")},
    {SDK_GENICAM_DYNAMIC_CAST, WOX_E_GC_DYNAMICCAST, QT_TRANSLATE_NOOP("QFunction", "GenIcam: Transforming error.")},
    {SDK_GIGE_NOT_SUPPORTED, WOX_E_NOT_SUPPORT, QT_TRANSLATE_NOOP("QFunction", "Not supported.")},
    {SDK_GIGE_INVALID_ADDRESS, WOX_E_INVALID_ADDRESS, QT_TRANSLATE_NOOP("QFunction", "Invalid address.")},
    {SDK_GIGE_WRITE_PROTECT, WOX_E_WRITE_PROTECT, QT_TRANSLATE_NOOP("QFunction", "The address is read only.")},
    {SDK_GIGE_ACCESS_DENIED, WOX_E_ACCESS_DENIED,
     QT_TRANSLATE_NOOP("QFunction", "Failed to get the permission. The device is in use.")},
    {SDK_GIGE_BUSY, WOX_E_BUSY, QT_TRANSLATE_NOOP("QFunction", "Failed to connect the camera. Network error.")},
    {SDK_UNKNOWN, 0, QT_TRANSLATE_NOOP("QFunction", "Unknown error.")},
};

// Shown for a code that has no row in the table.
const char* const kFallbackText = QT_TRANSLATE_NOOP("QFunction", "Operation failed.");

// A linear search is enough for a table this small. The result points into the static table and
// stays valid; null means the code has no row.
const ErrorEntry* findCode(int code)
{
    for (const ErrorEntry& e : kErrors) {
        if (e.code == code)
            return &e;
    }
    return nullptr;
}

// Holds a plain pointer, so nothing is deleted automatically at exit; ReleaseInstance() has to be
// called for that.
InstanceSlot<QFunction> s_functionSlot;

}  // namespace

// UniqueConnection refuses a second identical connection, so one prompt signal runs the slot once.
// Under DORV_QFUNCTION_TOOL the connection is left out.
QFunction::QFunction()
{
#ifndef DORV_QFUNCTION_TOOL
    // The object lives on the GUI thread, so a prompt emitted on a worker is queued there.
    connect(this, &QFunction::SigShowPromptByThread, this, &QFunction::OnShowPromptByThread,
            Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection));
#endif
}

QFunction::~QFunction() = default;

// May return null when memory runs out, so callers must be ready for that. The slot then stays
// empty and the next call tries again.
QFunction* QFunction::GetInstance()
{
    // The lambda runs while the slot's lock is held, so nothing in the construction may call
    // GetInstance(): the mutex is not recursive. The return type is spelled out because one branch
    // returns nullptr.
    return s_functionSlot.get([]() -> QFunction* {
        try {
            auto* created = new QFunction;
            // Created off the GUI thread, the object still belongs to it: prompts and log
            // lines are delivered there, and the creating worker may end first.
            if (QCoreApplication::instance())
                created->moveToThread(QCoreApplication::instance()->thread());
            // If there was no application object yet, the object stays on the thread that created
            // it.
            return created;
        } catch (const std::bad_alloc&) {
            EVLOG_AT(EVLOG_ERROR, "ZEL", "QFunction::GetInstance", "Create message service failed.");
            return nullptr;
        }
    });
}

void QFunction::ReleaseInstance()
{
    // take() empties the slot first, so the destructor runs outside the lock. A second call
    // deletes null, which does nothing, but a later GetInstance() would create a new object.
    delete s_functionSlot.take();
}

// Only emits a signal, so it can be called from a worker; automatic connections then queue the
// message to the receiver's thread.
void QFunction::ShowMessage(int level, const QString& source, const QString& message)
{
    // Relies on the level constants being contiguous from LevelMessage to LevelWarning. A level
    // outside them is written to the log with its text and is not shown.
    if (level < LevelMessage || level > LevelWarning) {
        EVLOG_AT(EVLOG_ERROR, "ZEL", "QFunction::ShowMessage", "Message of unknown level %d: %s", level,
                 qUtf8Printable(message));
        return;
    }
    emit SigShowMessage(level, source, message);
}

// Translated on each call, so the text follows the translator installed at that moment.
QString QFunction::GetErrorText(int appCode)
{
    const ErrorEntry* e = findCode(appCode);
    return QCoreApplication::translate("QFunction", e ? e->text : kFallbackText);
}

// Shows the SDK status and not the client's own number. A status of 0x1a would give "(Error Code :
// 0x0000001a)", while APP_OK gives "(Error Code : 0x0)".
QString QFunction::GetErrorCodeText(int appCode)
{
    // Codes of the client itself have no SDK status and all show the value of kNoSdkStatus, so
    // only the text from GetErrorText() tells them apart.
    const unsigned int status = AppToSdkError(appCode);
    // Zero is written as a single digit; any other status is padded to eight lowercase hexadecimal
    // digits.
    const QString digits =
        status == 0 ? QStringLiteral("0") : QStringLiteral("%1").arg(status, 8, 16, QLatin1Char('0'));
    return QLatin1Char('(') + QCoreApplication::translate("QFunction", "Error Code : 0x") + digits + QLatin1Char(')');
}

// Success is handled before the search, because the table has no row for it. A status that no row
// carries becomes SDK_UNKNOWN, so the original number is lost in the conversion.
int QFunction::SdkToAppError(unsigned int sdkStatus)
{
    if (sdkStatus == WOX_OK)
        return APP_OK;
    for (const ErrorEntry& e : kErrors) {
        // Zero in a row means "no SDK status" and must never count as a match; otherwise the first
        // client-only row would answer for it.
        if (e.sdkStatus != 0 && e.sdkStatus == sdkStatus)
            return e.code;
    }
    return SDK_UNKNOWN;
}

// The reverse of SdkToAppError() for rows with a status of their own: WOX_E_HANDLE becomes
// SDK_INVALID_HANDLE there and WOX_E_HANDLE again here.
unsigned int QFunction::AppToSdkError(int appCode)
{
    if (appCode == APP_OK)
        return 0;
    for (const ErrorEntry& e : kErrors) {
        if (e.code == appCode && e.sdkStatus != 0)
            return e.sdkStatus;
    }
    // Reached by client-only codes, by SDK_UNKNOWN and by codes without a row.
    return kNoSdkStatus;
}

bool QFunction::IsDottedQuad(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Empty parts are kept so that they can be refused: "1..2.3" splits into four parts of which
    // the second is empty, whereas skipping it would hide the doubled dot.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty())
            return false;
        int value = 0;
        for (const QChar c : part) {
            // Compared with the ASCII digits on purpose: digits of other scripts, which
            // QChar::isDigit() would accept, are refused.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            // The value was at most 255 before this step, so it can reach 2559 at the most before
            // the next check. "256" goes 2, 25, 256 and is refused at its last digit.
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
    // The conversion cannot fail here, since IsDottedQuad() has already found a number from 0 to
    // 255 in the first part.
    const int first = text.section(QLatin1Char('.'), 0, 0).toInt();
    return !(first >= 224 && first <= 239) && first != 255;
}

// Formats the low 48 bits, highest byte first; the upper 16 bits are ignored. 0x1A2B3C gives
// "00:00:00:1A:2B:3C".
QString QFunction::MacToString(unsigned long long mac)
{
    QString out;
    // The shifts 40, 32, 24, 16, 8 and 0 pick the six bytes. The counter must be signed, because
    // the loop ends when it reaches -8.
    for (int shift = 40; shift >= 0; shift -= 8) {
        // Puts the separator before each byte except the first, so no trailing colon has to be
        // removed.
        if (!out.isEmpty())
            out += QLatin1Char(':');
        out += QStringLiteral("%1").arg(unsigned((mac >> shift) & 0xFF), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Not padded and in lowercase: 255 gives "0xff" and 0 gives "0x0". GetErrorCodeText() pads by
// itself for this reason.
QString QFunction::ToHexString(unsigned int value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

// Changes the caller's string by dropping characters, not replacing them: "a/b:c" becomes "abc".
// Different names can therefore become equal, and a name made only of such characters becomes
// empty. As the slash is dropped too, pass a bare file name and not a path.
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

// Builds one coloured, bold HTML span from plain text. The text is escaped here, so a caller must
// not pass markup or text that is escaped already: "&lt;" would be displayed literally.
QString QFunction::ToHtmlLogLine(const QString& text, const QColor& colour)
{
    QString escaped = text;
    // The ampersand must come first, because the later replacements insert ampersands of their
    // own; done last, it would turn "&lt;" into "&amp;lt;".
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    escaped.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    escaped.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    escaped.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    escaped.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    // HTML folds runs of ordinary spaces into one, so non-breaking spaces are used to keep indents
    // and columns. This has to precede the insertion of the span, whose tag contains spaces.
    escaped.replace(QLatin1Char(' '), QLatin1String("&nbsp;"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    escaped.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    // The mask drops the alpha byte, leaving six digits: red 255, green 0, blue 16 gives "ff0010".
    // Both values are then filled in by a single two-argument arg() call, so a "%1" inside the log
    // text is not taken for a placeholder, as it could be with chained calls.
    const QString rgb = QStringLiteral("%1").arg(colour.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
    // The Windows face first; the others stand in where it is not installed.
    return QStringLiteral("<span style=\" color:#%1; font-family:Microsoft yahei,Noto Sans CJK SC,DejaVu Sans "
                          ";font-weight:bold\">%2</span>")
        .arg(rgb, escaped);
}

// Adds the tags without escaping, so it can wrap the result of ToHtmlLogLine(); plain text has to
// be escaped before it is passed in.
QString QFunction::ToHtmlParagraph(const QString& text)
{
    return QStringLiteral("<p>") + text + QStringLiteral("</p>");
}
