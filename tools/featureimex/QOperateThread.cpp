/*
 * Runs one feature transfer for one camera on a thread of its own. A setter stores the task,
 * start() leads to run(), which announces the beginning and picks the operation; the operation
 * opens the camera exclusively, moves the data and finishes through CloseDevice, which also
 * announces the end. Export derives the list of features from the camera's own XML description and
 * reads each value, while import parses a file and sets its values in passes. The handle, the task
 * and the maps are shared by the methods, so the order open, work, close must hold on every path.
 */
#include "QOperateThread.h"

#include "CameraInfoView.h"
#include "Evlog.h"
#include "FileWrite.h"
#include "QFunction.h"
#include "WOXCameraControl.h"
#include "XmlCheck.h"
#include "ZELFeatureImExThread.h"

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <vector>

namespace {

constexpr const char* kTag = "FEATUREBAG";
// 3 MiB, the size of the first fetch. Only a description whose reported length reaches this size
// costs a second fetch.
constexpr unsigned kXmlBufferSize = 0x300000;
// A larger description than this is refused rather than allocated.
constexpr unsigned kXmlLengthLimit = 64u * 1024u * 1024u;

// Gives the digits alone, and callers put the 0x in front. The cast makes a negative int print as
// its 32-bit pattern, so -1 becomes ffffffff.
QString hex(int status)
{
    return QString::number(static_cast<uint32_t>(status), 16);
}

// What a status means, and the status itself for the log and support.
QString statusText(int status)
{
    return QStringLiteral("%1 0x%2")
        .arg(QFunction::GetErrorText(QFunction::SdkToAppError(static_cast<unsigned>(status))), hex(status));
}

// One list serves both directions: the link builder gets it as the kinds of value node, and import
// refuses an entry whose type is not in it. The strings must match the XML tag names exactly,
// since export writes the tag as the type.
const QStringList& valueKinds()
{
    // Built on first use and then only read. C++ makes this initialisation thread-safe, which
    // matters because several workers can get here at the same time.
    static const QStringList kinds = {QStringLiteral("Enumeration"), QStringLiteral("Integer"),
                                      QStringLiteral("Boolean"), QStringLiteral("Float")};
    return kinds;
}

// Walks the tree depth first and enters nodes at any depth, so features inside groups are found
// too. When a name occurs twice, the later one in document order replaces the earlier. An element
// without a Name is not entered, but its children are still visited.
void collectNamedNodes(const QDomElement& parent, QMap<QString, QDomElement>& map)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Enumeration entries carry names of their own, which are choices and not features.
        // Skipping them here also skips everything beneath them, so an entry cannot take the place
        // of a feature with the same name.
        if (e.tagName() == QLatin1String("EnumEntry"))
            continue;
        const QString name = e.attribute(QStringLiteral("Name"));
        if (!name.isEmpty())
            map.insert(name, e);
        collectNamedNodes(e, map);
    }
}

}  // namespace

QOperateThread::QOperateThread(QObject* parent) : QThread(parent) {}

// Destroying a QThread that still runs ends the program, so this blocks without a time limit. It
// has to happen in this destructor, while the members that run() uses still exist.
QOperateThread::~QOperateThread()
{
    wait();
}

void QOperateThread::SetExportTask(const StructDeviceInfo& device, const QString& folder)
{
    SetSdkFileTask(ExportFeatureSet, device, folder);
}

void QOperateThread::SetImportTask(const StructDeviceInfo& device, const QString& file)
{
    SetSdkFileTask(ImportFeatureSet, device, file);
}

// All three setters end here. Type, device and path change together under the lock, and a running
// operation keeps the task it started with.
void QOperateThread::SetSdkFileTask(uint type, const StructDeviceInfo& device, const QString& path)
{
    if (isRunning())
        return;
    QMutexLocker lock(&m_taskLock);
    m_type = type;
    m_device = device;
    m_path = path;
}

QString QOperateThread::modelName() const
{
    return CameraInfoView(m_device.cameraInfo).modelName(m_device.transportLayer == TransportGigE);
}

QString QOperateThread::serialNumber() const
{
    return CameraInfoView(m_device.cameraInfo).serialNumber(m_device.transportLayer == TransportGigE);
}

// Static, so the name can be worked out without a worker. It depends only on the camera, so
// exporting the same camera to the same folder again aims at the same file.
QString QOperateThread::exportFileName(const StructDeviceInfo& device)
{
    const CameraInfoView view(device.cameraInfo);
    const bool gige = device.transportLayer == TransportGigE;
    QString model = view.modelName(gige);
    QString serial = view.serialNumber(gige);
    // The names come from the camera: they must not reach outside the chosen folder.
    QFunction::RemoveInvalidFileNameChars(model);
    QFunction::RemoveInvalidFileNameChars(serial);
    // Both texts go in with a single arg() call, so a "%2" inside a model name stays as it is and
    // is not replaced by the serial number.
    return QStringLiteral("%1_%2.yvt").arg(model, serial);
}

// The names come sorted, as QMap keeps its keys, and not in the order of the description.
QStringList QOperateThread::exportSetNames() const
{
    QMutexLocker lock(&m_taskLock);
    return m_exportSet.keys();
}

// Every message sent through here is flagged as a failure; a run that succeeds sends only its
// begin and end signals.
void QOperateThread::report(const QString& message)
{
    emit SigThreadInfo(m_device.deviceId, message, true);
}

void QOperateThread::run()
{
    {
        QMutexLocker lock(&m_taskLock);
        // The task stays as set until this run ends; the setters refuse while it runs.
    }
    // Sent before the camera is opened, so a camera that cannot be opened still gives a begin
    // followed by an end.
    emit SigBeginThread(m_device.deviceId, m_type);
    switch (m_type) {
    case LoadSdkFile:
        FeatureBagImport();
        break;
    case SaveSdkFile:
        FeatureBagExport();
        break;
    case ImportFeatureSet:
        FeatureXmlImport();
        break;
    case ExportFeatureSet:
        FeatureXmlExport();
        break;
    default:
        break;
    }
}

// On success m_handle is open; on failure it is null, nothing is left to release and the status
// has been reported. The caller still has to call CloseDevice, because that sends the end signal.
bool QOperateThread::OpenDevice()
{
    int status = WOX_CC_CreateHandle(&m_handle, &m_device.cameraInfo);
    if (status != 0) {
        m_handle = nullptr;
        EVLOG_AT(5, kTag, "QOperateThread::OpenDevice", "WOX_CC_CreateHandle failed.0x%x", unsigned(status));
        report(tr("Failed to open handle.Error code: 0x%1").arg(hex(status)));
        return false;
    }
    status = WOX_CC_OpenDevice(m_handle, WOX_ACCESS_EXCLUSIVE, 0);
    if (status != 0) {
        EVLOG_AT(5, kTag, "QOperateThread::OpenDevice", "WOX_CC_OpenDevice failed.0x%x", unsigned(status));
        report(tr("Failed to open device.Error code: 0x%1").arg(hex(status)));
        // The handle exists although opening failed, so it is destroyed here. Setting it to null
        // afterwards keeps CloseDevice from closing and destroying it a second time.
        WOX_CC_DestroyHandle(m_handle);
        m_handle = nullptr;
        return false;
    }
    return true;
}

// Every operation must pass through here exactly once, even when the camera never opened: a missed
// call would leave the window waiting for this worker, and a second one would announce its end
// twice.
void QOperateThread::CloseDevice()
{
    if (m_handle) {
        WOX_CC_CloseDevice(m_handle);
        WOX_CC_DestroyHandle(m_handle);
        m_handle = nullptr;
    }
    emit SigEndThread(m_device.deviceId, m_type, m_path);
}

void QOperateThread::FeatureXmlExport()
{
    const QString file = QStringLiteral("%1/%2").arg(m_path, exportFileName(m_device));
    if (!OpenDevice()) {
        CloseDevice();
        return;
    }
    switch (GenerateFeatureXmlMap()) {
    case DescriptionReady:
        break;
    // GenerateFeatureXmlMap has called CloseDevice already; calling it again here would send a
    // second end signal.
    case OperationEnded:
        return;
    case DescriptionUnreadable:
        // Without the description nothing of the camera's settings is known: a file with no
        // feature in it would pass for a successful export.
        report(tr("Failed to export features. The camera's feature description could not be read."));
        CloseDevice();
        return;
    }
    QString text = ZELFeatureImExThread::FormatHead(m_device.transportLayer, modelName());
    QMap<QString, QDomElement> exportSet;
    {
        // The lock covers only the copy. The camera reads below may be slow, and another thread
        // asking for exportSetNames or linksOf does not have to wait for them.
        QMutexLocker lock(&m_taskLock);
        exportSet = m_exportSet;
    }
    for (auto it = exportSet.constBegin(); it != exportSet.constEnd(); ++it) {
        const QString& name = it.key();
        // In GenICam's naming these two choose among the user sets themselves. Written to the
        // file, they would make an import change that choice along with the settings.
        if (name == QLatin1String("UserSetDefault") || name == QLatin1String("UserSetSelector"))
            continue;
        const QByteArray key = name.toLatin1();
        const QString tag = it.value().tagName();
        QString value;
        // Starting from an error makes a tag outside the four branches fall into the skip below.
        // Starting from 0 would write such a feature with an empty value.
        int status = static_cast<int>(WOX_E_SUPPORT);  // a type that is not exported
        if (tag == QLatin1String("Boolean")) {
            bool v = false;
            if ((status = WOX_CC_GetBoolValue(m_handle, key.constData(), &v)) == 0)
                value = v ? QStringLiteral("1") : QStringLiteral("0");
        } else if (tag == QLatin1String("Integer")) {
            WOX_CC_INTVALUE v{};
            if ((status = WOX_CC_GetIntValue(m_handle, key.constData(), &v)) == 0)
                value = QString::number(v.nCurValue);
        } else if (tag == QLatin1String("Enumeration")) {
            WOX_CC_ENUMVALUE v{};
            if ((status = WOX_CC_GetEnumValue(m_handle, key.constData(), &v)) == 0)
                value = QString::number(v.nCurValue);
        } else if (tag == QLatin1String("Float")) {
            WOX_CC_FLOATVALUE v{};
            // Six decimals are what holdsValue allows for when an import compares the value again:
            // a camera's 0.33333334 is written as 0.333333.
            if ((status = WOX_CC_GetFloatValue(m_handle, key.constData(), &v)) == 0)
                value = QString::number(double(v.fCurValue), 'f', 6);
        }
        if (status != 0 && CameraStoppedAnswering(status)) {
            // What was read so far is no feature set: it must not pass for one, nor replace
            // an earlier export.
            EVLOG_AT(5, kTag, "QOperateThread::FeatureXmlExport", "%s: camera stopped answering 0x%x",
                     key.constData(), unsigned(status));
            report(tr("Failed to export features. The camera stopped answering (%1). Error code: 0x%2")
                       .arg(name, hex(status)));
            CloseDevice();
            return;
        }
        if (status != 0)
            continue;  // the camera does not give this feature now: the rest of the set is good
        text += ZELFeatureImExThread::FormatFeatureElement(name, tag, value);
    }
    text += ZELFeatureImExThread::FormatTail();
    // Written beside the target and renamed over it: an earlier export of the camera stays
    // whole until the new one is complete.
    QString error;
    if (!ZELInterface::writeFileWhole(file, text.toUtf8(), &error)) {
        EVLOG_AT(5, kTag, "QOperateThread::FeatureXmlExport", "Write %s failed: %s", qUtf8Printable(file),
                 qUtf8Printable(error));
        report(tr("Failed to export features. Cannot write %1: %2").arg(QDir::toNativeSeparators(file), error));
    }
    CloseDevice();
}

QOperateThread::DescriptionResult QOperateThread::GenerateFeatureXmlMap()
{
    std::vector<unsigned char> buffer;
    // An exception leaving run() would end the program, so a failed allocation becomes false. The
    // zero fill also matters: text shorter than the buffer is then followed by a zero, where the
    // length count below stops.
    const auto obtain = [&buffer](size_t size) {
        try {
            buffer.assign(size, 0);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    };
    if (!obtain(kXmlBufferSize)) {
        EVLOG_AT(5, kTag, "QOperateThread::GenerateFeatureXmlMap", "CAMEAR_CREAT_BUF_FAILED");
        CloseDevice();
        return OperationEnded;
    }
    unsigned length = WOX_XML_LENGTH_UNSET;
    int status = WOX_XML_GetGenICamXML(m_handle, buffer.data(), kXmlBufferSize, &length);
    // The size test comes before any look at the status, so a first call that fails for lack of
    // room still leads to a second. A reported 4,000,000 exceeds 3,145,728 and is fetched again
    // into a buffer of that size; 70,000,000 exceeds the limit of 67,108,864 and ends the
    // operation.
    if (length != WOX_XML_LENGTH_UNSET && length >= kXmlBufferSize) {
        if (length > kXmlLengthLimit || !obtain(length)) {
            EVLOG_AT(5, kTag, "QOperateThread::GenerateFeatureXmlMap", "CAMEAR_CREAT_BUF_FAILED");
            CloseDevice();
            return OperationEnded;
        }
        // The size is kept apart because length is reset before the call, so that a second fetch
        // reporting nothing can be told from one that worked.
        const unsigned size = length;
        length = WOX_XML_LENGTH_UNSET;
        status = WOX_XML_GetGenICamXML(m_handle, buffer.data(), size, &length);
    }
    QByteArray xml;
    // A fetch that failed leaves nothing to parse, whether or not it reported a length.
    if (status == 0 && length != WOX_XML_LENGTH_UNSET) {
        // Ends the text at its first zero byte, or at the end of the buffer if there is none, so
        // the padding does not reach the XML check.
        const size_t end = qstrnlen(reinterpret_cast<const char*>(buffer.data()), uint(buffer.size()));
        xml = QByteArray(reinterpret_cast<const char*>(buffer.data()), int(end));
    }
    // clear() alone would keep the memory, up to 64 MiB, while the DOM is being built.
    buffer.clear();
    buffer.shrink_to_fit();
    if (!BuildFeatureXmlMap(xml)) {
        EVLOG_AT(5, "ZEL", "QOperateThread::GenerateFeatureXmlMap", "Load xml failed.");
        return DescriptionUnreadable;
    }
    return DescriptionReady;
}

bool QOperateThread::BuildFeatureXmlMap(const QByteArray& xml)
{
    // Held to the end of the method. The mutex is not recursive, so nothing called from here may
    // lock it: modelName and serialNumber do not, while exportSetNames and linksOf would deadlock.
    QMutexLocker lock(&m_taskLock);
    // Emptied before anything can fail, so that a refused description does not leave the previous
    // camera's features behind as the export set.
    m_namedNodes.clear();
    m_links.Clear();
    m_exportSet.clear();
    m_document.clear();
    // The description comes from the camera: its shape is checked before a DOM is built.
    const QString refusal = ZELInterface::checkXml(xml);
    if (!refusal.isEmpty()) {
        EVLOG_AT(5, kTag, "QOperateThread::BuildFeatureXmlMap", "GenICam XML of %s %s refused: %s",
                 qUtf8Printable(modelName()), qUtf8Printable(serialNumber()), qUtf8Printable(refusal));
        return false;
    }
    if (!m_document.setContent(QString::fromUtf8(xml), false))
        return false;
    const QDomElement root = m_document.documentElement();
    collectNamedNodes(root, m_namedNodes);
    // The features a user set restores: one walk back from "UserSetLoad" over the
    // description's references, however many features share them.
    m_links.Build(m_namedNodes, valueKinds());
    for (const QString& name : m_links.InvalidatedBy(QStringLiteral("UserSetLoad"))) {
        const auto node = m_namedNodes.constFind(name);
        // A name the links mention but the description does not define has no tag to tell its
        // type, so it is left out.
        if (node != m_namedNodes.constEnd() && !node.value().isNull())
            m_exportSet.insert(name, node.value());
    }
    return true;
}

QStringList QOperateThread::linksOf(const QString& name) const
{
    QMutexLocker lock(&m_taskLock);
    return m_links.Mentions(name);
}

// Decides between giving up an export and skipping one feature. If a code for a lost camera were
// missing here, the remaining reads would each be skipped and a nearly empty file would replace
// the earlier export.
bool QOperateThread::CameraStoppedAnswering(int status)
{
    switch (static_cast<unsigned>(status)) {
    case WOX_E_HANDLE:
    case WOX_E_PRECONDITION:
    case WOX_E_GC_TIMEOUT:
    case WOX_E_BUSY:
    case WOX_E_NETER:
        return true;
    default:
        return false;
    }
}

void QOperateThread::FeatureXmlImport()
{
    if (!OpenDevice()) {
        report(tr("Failed to import features.Failed to open device."));
        CloseDevice();
        return;
    }
    QByteArray bytes;
    const auto read = ZELFeatureImExThread::ReadWholeFile(m_path, ZELFeatureImExThread::kMaxFileBytes, &bytes);
    // A failed read and an empty file both give an empty text and share the message below.
    const QString text = read == ZELFeatureImExThread::FileRead::Ok ? QString::fromUtf8(bytes) : QString();
    if (text.isEmpty()) {
        EVLOG_AT(5, kTag, "QOperateThread::FeatureXmlImport", "Open xml failed.");
        report(tr("Failed to import features.Failed to open xml."));
        CloseDevice();
        return;
    }
    FeatureSetContent content;
    if (!ZELFeatureImExThread::ParseFeatureSet(text, &content)) {
        EVLOG_AT(5, kTag, "QOperateThread::FeatureXmlImport", "Load xml failed.");
        report(tr("Failed to import features.Failed to load xml."));
        CloseDevice();
        return;
    }
    if (!content.hasModel) {
        // A root with nothing in it sets nothing: no success to report.
        EVLOG_AT(5, kTag, "QOperateThread::FeatureXmlImport", "No feature set in the file.");
        report(tr("Failed to import features. The file holds no feature set."));
        CloseDevice();
        return;
    }
    // The model was written as far as a feature set can hold it.
    if ((m_device.transportLayer == TransportGigE || m_device.transportLayer == TransportUSB3) &&
        content.model != ZELFeatureImExThread::WritableText(modelName())) {
        // Only GigE and USB3 cameras are compared; on another transport layer the file is accepted
        // whatever model it names.
        EVLOG_AT(5, kTag, "QOperateThread::FeatureXmlImport", "Camera models mismatch.");
        report(tr("Failed to import features. Camera models mismatch."));
        CloseDevice();
        return;
    }
    // Switches and modes go first because they can decide which numbers a camera accepts. Suppose
    // a width of 2000 is refused while an old offset is in force: the third pass sets the offset
    // to 0, the fourth sets the width again, and its success takes it off the refused list.
    const QStringList passes[] = {{QStringLiteral("Boolean")},
                                  {QStringLiteral("Enumeration")},
                                  {QStringLiteral("Integer"), QStringLiteral("Float")},
                                  {QStringLiteral("Integer"), QStringLiteral("Float")}};
    // A feature counts as refused when its last attempt failed: an Integer or Float that a
    // limit set later in the first round held back gets its second chance.
    QStringList order;            // features of the file, in file order
    QMap<QString, QString> refused;  // feature name -> why the camera did not take it
    // Entries no pass can set are refused too: a file of them alone would otherwise pass for
    // a successful import.
    for (int i = 0; i < content.items.size(); ++i) {
        const FeatureSetItem& item = content.items.at(i);
        QString why;
        if (item.name.isEmpty())
            why = tr("no name");
        else if (!valueKinds().contains(item.type))
            why = item.type.isEmpty() ? tr("no type") : tr("unknown type \"%1\"").arg(item.type);
        else if (item.value.isEmpty())
            why = tr("no value");
        if (why.isEmpty())
            continue;
        // Nameless entries are identified by their position counted from 1, so the third item in
        // the file appears as "entry 3".
        const QString name = item.name.isEmpty() ? tr("entry %1").arg(i + 1) : item.name;
        if (!order.contains(name))
            order.append(name);
        refused.insert(name, why);
    }
    for (const QStringList& kinds : passes) {
        for (const FeatureSetItem& item : content.items) {
            if (item.name.isEmpty() || item.value.isEmpty() || !kinds.contains(item.type))
                continue;
            if (!order.contains(item.name))
                order.append(item.name);
            const QByteArray key = item.name.toLatin1();
            bool parsed = false;
            int status = 0;
            if (item.type == QLatin1String("Boolean")) {
                // Matches the "1" and "0" that export writes. Any number above 0 switches the
                // feature on, while a word such as "true" does not parse and is never sent to the
                // camera.
                const int value = item.value.toInt(&parsed);
                if (parsed)
                    status = WOX_CC_SetBoolValue(m_handle, key.constData(), value > 0);
            } else if (item.type == QLatin1String("Enumeration")) {
                const uint value = item.value.toUInt(&parsed);
                if (parsed)
                    status = WOX_CC_SetEnumValue(m_handle, key.constData(), value);
            } else if (item.type == QLatin1String("Integer")) {
                const uint value = item.value.toUInt(&parsed);
                if (parsed)
                    status = WOX_CC_SetIntValue(m_handle, key.constData(), value);
            } else {
                const float value = item.value.toFloat(&parsed);
                if (parsed)
                    status = WOX_CC_SetFloatValue(m_handle, key.constData(), value);
            }
            // Text that did not parse is tested first, since status is still 0 then and would pass
            // for success. The camera is read back only after a set that failed.
            if (!parsed)
                refused.insert(item.name, tr("not a number"));
            else if (status != 0 && !holdsValue(item.type, key, item.value))
                refused.insert(item.name, statusText(status));
            else
                refused.remove(item.name);
        }
    }
    // Each item either got a reason above or was tried in a pass, so an empty list means that the
    // file names a model but holds no items.
    if (order.isEmpty()) {
        EVLOG_AT(5, kTag, "QOperateThread::FeatureXmlImport", "No feature in the file.");
        report(tr("Failed to import features. The file sets no feature."));
    } else if (!refused.isEmpty()) {
        QStringList reasons;
        // Goes through the file's order because the map would list the reasons alphabetically.
        for (const QString& name : qAsConst(order))
            if (refused.contains(name))
                reasons << QStringLiteral("%1 (%2)").arg(name, refused.value(name));
        EVLOG_AT(5, kTag, "QOperateThread::FeatureXmlImport", "%d features refused: %s", refused.size(),
                 qUtf8Printable(reasons.join(QStringLiteral(", "))));
        // Counts names, not attempts: two refused out of forty gives "2 of 40", although numbers
        // were tried twice. The reasons go in last, so a percent sign in one of them is not taken
        // for a placeholder.
        report(tr("Failed to import %1 of %2 features: %3")
                   .arg(refused.size())
                   .arg(order.size())
                   .arg(reasons.join(QStringLiteral(", "))));
    }
    CloseDevice();
}

// Asked only after the camera rejected a value. A read that fails as well counts as not holding
// it, so the refusal stands.
bool QOperateThread::holdsValue(const QString& type, const QByteArray& key, const QString& value) const
{
    // A feature the camera does not let be set (read-only, locked) that already holds the
    // file's value was not refused anything.
    if (type == QLatin1String("Boolean")) {
        bool v = false;
        return WOX_CC_GetBoolValue(m_handle, key.constData(), &v) == 0 && v == (value.toInt() > 0);
    }
    if (type == QLatin1String("Enumeration")) {
        WOX_CC_ENUMVALUE v{};
        return WOX_CC_GetEnumValue(m_handle, key.constData(), &v) == 0 && v.nCurValue == value.toUInt();
    }
    if (type == QLatin1String("Integer")) {
        WOX_CC_INTVALUE v{};
        return WOX_CC_GetIntValue(m_handle, key.constData(), &v) == 0 && v.nCurValue == value.toUInt();
    }
    // The tolerance is 5e-7 up to a magnitude of 1 and grows with the value beyond that, since a
    // float has fewer exact decimals there: for 1000 it is 0.0005.
    WOX_CC_FLOATVALUE v{};
    // The file keeps six decimals.
    return WOX_CC_GetFloatValue(m_handle, key.constData(), &v) == 0 &&
           std::abs(double(v.fCurValue) - value.toDouble()) <= 5e-7 * std::max(1.0, std::abs(value.toDouble()));
}

void QOperateThread::FeatureBagImport()
{
    if (OpenDevice()) {
        const int status = WOX_CC_FeatureLoad(m_handle, m_path.toLatin1().constData());
        if (status != 0) {
            EVLOG_AT(5, kTag, "QOperateThread::FeatureBagImport", "WOX_CC_FeatureLoad failed.0x%x", unsigned(status));
            report(tr("Failed to load feature.Error code: 0x%1").arg(hex(status)));
        }
    }
    // Outside the condition because the end signal is due even when the camera could not be
    // opened.
    CloseDevice();
}

void QOperateThread::FeatureBagExport()
{
    if (OpenDevice()) {
        // Uses the same name as the feature-set export, so both kinds of export of one camera aim
        // at the same file in a folder.
        const QString file = QStringLiteral("%1/%2").arg(m_path, exportFileName(m_device));
        const int status = WOX_CC_FeatureSave(m_handle, file.toLatin1().constData());
        if (status != 0) {
            EVLOG_AT(5, kTag, "QOperateThread::FeatureBagExport", "WOX_CC_FeatureSave failed.0x%x", unsigned(status));
            report(tr("Failed to save feature.Error code: 0x%1").arg(hex(status)));
        }
    }
    CloseDevice();
}
