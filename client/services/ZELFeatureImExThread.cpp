/*
 * Exports a camera's feature values as XML and writes them back, or uses the SDK's own feature
 * file, on a separate thread. SetNodeMap and SetTask store the input; run copies the task, picks a
 * worker by mode and reports with an end signal, after which LastImportFailure can tell why an
 * import failed. The workers reach the camera through a CameraTaskHold, and Stop raises a flag
 * that they poll. ParseFeatureSet reads back what the Format functions write. m_taskLock guards
 * task, types and failure; project files are appended under one process-wide mutex.
 */
#include "ZELFeatureImExThread.h"

#include "CameraTaskHold.h"
#include "Evlog.h"
#include "FileWrite.h"
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "ZELInterface.h"

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>

namespace {

constexpr const char* kModule = "ZEL";

constexpr unsigned int kTransportGigE = 1;
constexpr unsigned int kTransportUsb3 = 4;

// Status given to a call that returns without one (no open handle): a failure, never 0,
// so that a camera gone away cannot turn into an empty feature set reported as success.
constexpr unsigned int kNoStatus = 0x80000000u;
constexpr unsigned int kStatusBadParameter = 0x80000004u;
constexpr unsigned int kStatusGenICamFirst = 0x80000100u;
constexpr unsigned int kStatusGenICamAccess = 0x80000106u;

// These names are compared with the tag names of the node map, written into the Type element and
// compared again on import. Changing one makes features in files already saved under the old name
// be passed over.
const QString kTypeBoolean = QStringLiteral("Boolean");
const QString kTypeInteger = QStringLiteral("Integer");
const QString kTypeEnumeration = QStringLiteral("Enumeration");
const QString kTypeFloat = QStringLiteral("Float");
const QString kTypeStringReg = QStringLiteral("StringReg");

// Leaves these two out of an exported set, so importing that set does not change which user set
// the camera has selected or starts with.
bool isNeverExported(const QString& name)
{
    return name == QLatin1String("UserSetDefault") || name == QLatin1String("UserSetSelector");
}

// FormatHead writes the model name for these transports, and ImportFeatures compares it with the
// camera's for the same ones.
bool hasModelElement(unsigned int transport)
{
    return transport == kTransportGigE || transport == kTransportUsb3;
}

// Writes the whole text or nothing: the file is replaced only when every byte is on disk.
bool writeWholeFile(const QString& path, const QByteArray& bytes, const std::atomic<bool>* stop = nullptr)
{
    // The flag is looked at once, before the write begins; a stop that arrives later lets the
    // write finish.
    if (stop && stop->load())
        return false;
    return ZELInterface::writeFileWhole(path, bytes);
}

// Appends a project block under the process-wide lock; a failed append is cut off again so
// that the project file never ends in half a block.
// A stop requested while the append waits for the lock writes nothing.
bool appendProjectBlock(const QString& path, const QString& serialNumber, const QString& featureSetText,
                        const std::atomic<bool>& stop)
{
    // The block is built before the lock is taken, so other cameras waiting to append are not held
    // up by the conversion.
    const QByteArray bytes = ZELFeatureImExThread::FormatProjectBlock(serialNumber, featureSetText).toUtf8();
    std::lock_guard<std::mutex> guard(ZELFeatureImExThread::ProjectFileMutex());
    if (stop.load())
        return false;
    QFile file(path);
    // Unbuffered: a write that falls short (a full disk) is seen, and the block cut off again.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    // Read while the lock is held, so no other append of this process can move the end of the file
    // between this line and a cut back to this size.
    const qint64 sizeBefore = file.size();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.resize(sizeBefore);
        return false;
    }
    file.close();
    return file.error() == QFileDevice::NoError;
}

}  // namespace

// Separators of the project file: the first stands before the serial number, the second before the
// feature set. They are part of the format on disk, so they have to stay the same for existing
// project files.
const char* const ZELFeatureImExThread::kFeatureBagKeyMarker = "\r\n7d93cf56-39fb-424b-94d0-1d10f6057f2f\r\n";
const char* const ZELFeatureImExThread::kFeatureBagDataMarker = "\r\n34be7aa9-f6a1-4a50-9edf-8205286ad0c9\r\n";

bool ZELFeatureImExThread::AppendProjectBlock(const QString& path, const QString& serialNumber,
                                              const QString& featureSetText)
{
    // This static entry has no run that could be stopped, so it hands the shared append code a
    // flag that stays false.
    const std::atomic<bool> neverStopped{false};
    return appendProjectBlock(path, serialNumber, featureSetText, neverStopped);
}

ZELFeatureImExThread::ZELFeatureImExThread(int cameraIndex, QObject* parent)
    : QThread(parent), m_cameraIndex(cameraIndex)
{
}

ZELFeatureImExThread::~ZELFeatureImExThread()
{
    // A QThread must not be destroyed while it runs; Stop returns after run has ended, so the
    // members run uses are still alive until then.
    Stop();
}

void ZELFeatureImExThread::SetNodeMap(const QMap<QString, QDomElement>& nodeMap)
{
    // Only the types are kept: the DOM is not read from the run's thread.
    QMap<QString, QString> types;
    for (auto it = nodeMap.constBegin(); it != nodeMap.constEnd(); ++it)
        types.insert(it.key(), it.value().tagName());
    QMutexLocker guard(&m_taskLock);
    m_nodeTypes = types;
}

void ZELFeatureImExThread::SetTask(int mode, const QString& pathOrText)
{
    // A task set during a run is dropped without notice, so GetMode keeps naming the mode of the
    // run in progress.
    if (isRunning())
        return;
    QMutexLocker guard(&m_taskLock);
    m_mode = mode;
    m_pathOrText = pathOrText;
}

int ZELFeatureImExThread::GetMode() const
{
    QMutexLocker guard(&m_taskLock);
    return m_mode;
}

void ZELFeatureImExThread::Stop()
{
    // The order matters. The flag goes up first so that the loops of the run see it, wait blocks
    // until run has returned, and then the flag is lowered, because a flag left up would end the
    // next run at once. run has no event loop for quit to end, so it is the flag that shortens the
    // work.
    m_stop = true;
    quit();
    wait();
    m_stop = false;
}

// ---- The feature-set format -----------------------------------------------------------------

QString ZELFeatureImExThread::EscapeText(const QString& text)
{
    // One pass over the source characters, so the ampersand that an escape brings in is not
    // escaped again. The carriage return is written as a character reference because an XML reader
    // turns a bare one into a line feed, which would alter a value holding one.
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QLatin1String("&gt;");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("&#13;");
        else
            escaped += c;
    }
    return escaped;
}

// Drops what XML cannot hold and keeps the rest in order: A, U+0001, B becomes AB. A proper
// surrogate pair is kept as a whole, while a surrogate without its partner is dropped. Text that
// comes back unchanged can be written without the escaped form.
QString ZELFeatureImExThread::WritableText(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept += c;
            kept += text.at(++i);
            continue;
        }
        const ushort u = c.unicode();
        // XML's characters: tab, line feed, carriage return, U+0020 to U+FFFD without the
        // surrogates, and pairs of surrogates.
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xFFFD && !c.isSurrogate());
        if (allowed)
            kept += c;
    }
    return kept;
}

// Leaves the root element open; the feature elements follow, and FormatTail closes it.
QString ZELFeatureImExThread::FormatHead(unsigned int transportType, const QString& modelName)
{
    QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n");
    if (hasModelElement(transportType))
        head += QStringLiteral("<DeviceModelName>%1</DeviceModelName>\r\n").arg(EscapeText(WritableText(modelName)));
    return head;
}

QString ZELFeatureImExThread::EscapeValue(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            escaped += c;
            escaped += text.at(++i);
        } else if (c == QLatin1Char('\\')) {
            escaped += QLatin1String("\\\\");
        } else if (WritableText(QString(c)).isEmpty()) {
            escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QString ZELFeatureImExThread::UnescapeValue(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\\')) {
            plain += c;
            ++i;
            continue;
        }
        // With i at the backslash, i + 5 is the index of the last of the four digits, so the
        // condition makes sure that the whole escape lies inside the text.
        if (c == QLatin1Char('\\') && i + 5 < text.size() && text.at(i + 1) == QLatin1Char('u')) {
            const QString digits = text.mid(i + 2, 4);
            // The digits are checked one by one because toUShort with base 16 also takes a prefix:
            // it would read 0x41 as a number, while here the x makes the sequence stay as plain
            // text.
            bool ok = std::all_of(digits.begin(), digits.end(), [](QChar d) {
                return d.isDigit() || (d.toLower() >= QLatin1Char('a') && d.toLower() <= QLatin1Char('f'));
            });
            const ushort unit = ok ? digits.toUShort(&ok, 16) : 0;
            if (ok) {
                plain += QChar(unit);
                // Moves to the last digit; the loop's own step then goes past it.
                i += 5;
                continue;
            }
        }
        plain += c;  // not one of ours: kept as it stands
    }
    return plain;
}

QString ZELFeatureImExThread::FormatFeatureElement(const QString& name, const QString& type, const QString& value)
{
    // A value with characters no XML text can hold (a camera's string with control
    // characters) is written escaped and marked, and read back as it was.
    const bool escaped = WritableText(value) != value;
    // The mark depends on the value alone. A value with a backslash but no forbidden character,
    // such as a\b, is written unescaped and without the mark, so the reader leaves its backslash
    // alone.
    return QStringLiteral("<Feature>\r\n<Name>") + EscapeText(name) + QStringLiteral("</Name>\r\n<Type>") +
           EscapeText(type) + QStringLiteral("</Type>\r\n") +
           (escaped ? QStringLiteral("<Value Escaped=\"1\">") + EscapeText(EscapeValue(value))
                    : QStringLiteral("<Value>") + EscapeText(value)) +
           QStringLiteral("</Value>\r\n</Feature>\r\n");
}

QString ZELFeatureImExThread::FormatTail()
{
    return QStringLiteral("</Features>");
}

// Follows the nesting depth: 1 is the root, 2 the model or a feature, 3 a feature's name, type or
// value. The result is gathered in a local and copied out at the end, so *content is untouched
// when the text is not well-formed. The three output pointers may be null.
bool ZELFeatureImExThread::ParseFeatureSet(const QString& text, FeatureSetContent* content, QString* error,
                                           int* errorLine)
{
    // A streaming read: no tree is built, however deep or long the text, and every text is
    // kept as written (a DOM drops texts made only of blanks).
    FeatureSetContent read;
    QXmlStreamReader reader(text);
    int depth = 0;                 // 1 is the root element
    bool inModel = false;          // inside the model element
    bool inFeature = false;        // inside a feature element
    QString* field = nullptr;      // the text of the feature's child being read, if any
    QString fieldText;
    bool fieldEscaped = false;     // that child holds an escaped value
    FeatureSetItem item;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth == 1) {
                read.rootTag = reader.name().toString();
            } else if (depth == 2) {
                // Both flags are taken from the old hasModel, so it must be set after them. The
                // first child finds it false and is read as the model; the later ones find it true
                // and are read as features.
                inModel = !read.hasModel;
                inFeature = read.hasModel;
                read.hasModel = true;
                item = FeatureSetItem();
            } else if (depth == 3 && inFeature) {
                const QStringRef tag = reader.name();
                field = tag == QLatin1String("Name")    ? &item.name
                        : tag == QLatin1String("Type")  ? &item.type
                        : tag == QLatin1String("Value") ? &item.value
                                                        : nullptr;
                fieldText.clear();
                // The mark is honoured on a value with the exact text 1; names and types are taken
                // as written.
                fieldEscaped = field == &item.value &&
                               reader.attributes().value(QLatin1String("Escaped")) == QLatin1String("1");
            }
            break;
        // The reader may deliver one text in several pieces, so they are joined here. Line ends
        // between the children of a feature are ignored, because field is null there.
        case QXmlStreamReader::Characters:
            if (inModel)
                read.model += reader.text();
            else if (field)
                fieldText += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            // The depth is lowered after this block, so it still counts the element being closed
            // and the numbers match those used at its start.
            if (depth == 3 && field) {
                *field = fieldEscaped ? UnescapeValue(fieldText) : fieldText;  // the last child of a name counts
                field = nullptr;
            } else if (depth == 2) {
                if (inFeature)
                    read.items.append(item);
                inModel = false;
                inFeature = false;
            }
            --depth;
            break;
        default:
            break;
        }
    }
    // A text that breaks off early, such as a file cut in half, also ends here: the reader reports
    // a premature end as an error.
    if (reader.hasError()) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
        if (errorLine)
            *errorLine = int(reader.lineNumber());
        return false;
    }
    if (content)
        *content = read;
    return true;
}

QString ZELFeatureImExThread::FormatProjectBlock(const QString& serialNumber, const QString& featureSetText)
{
    return QString::fromLatin1(kFeatureBagKeyMarker) + serialNumber + QString::fromLatin1(kFeatureBagDataMarker) +
           featureSetText;
}

ZELFeatureImExThread::FileRead ZELFeatureImExThread::ReadWholeFile(const QString& path, qint64 limit,
                                                                 QByteArray* bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileRead::Unreadable;
    // Collected in a local, so *bytes changes on success alone. A file of exactly limit bytes is
    // accepted, one byte more is TooLarge.
    QByteArray read;
    if (!file.isSequential()) {
        // The buffer is the file's real size: asking for the limit would allocate all of it.
        const qint64 size = file.size();
        if (size > limit)
            return FileRead::TooLarge;
        read = file.read(size);
    } else {
        // A device without a size (a pipe) is read in pieces until it ends or passes the limit.
        char piece[64 * 1024];
        qint64 n = 0;
        while ((n = file.read(piece, sizeof piece)) > 0) {
            // Tested before the piece is appended, so the collected data does not grow past the
            // limit even when the source does not end.
            if (read.size() + n > limit)
                return FileRead::TooLarge;
            read.append(piece, int(n));
        }
    }
    if (file.error() != QFileDevice::NoError)
        return FileRead::Unreadable;
    *bytes = read;
    return FileRead::Ok;
}

// Decides whether an export or import goes on after a feature's status. The range includes both
// ends: 0x80000100 and 0x80000106 let the work continue, 0x80000107 ends it, and so does
// kNoStatus.
bool ZELFeatureImExThread::IsToleratedStatus(unsigned int status)
{
    return status == 0 || status == kStatusBadParameter ||
           (status >= kStatusGenICamFirst && status <= kStatusGenICamAccess);
}

std::mutex& ZELFeatureImExThread::ProjectFileMutex()
{
    // A function-local static is created once, even when several threads make the first call
    // together. Sharing one mutex makes blocks of several cameras go into the project file one
    // after another.
    static std::mutex projectFileMutex;
    return projectFileMutex;
}

// ---- The run ----------------------------------------------------------------------------------

void ZELFeatureImExThread::run()
{
    ++m_runsBegun;
    int mode = 0;
    QString pathOrText;
    {
        QMutexLocker guard(&m_taskLock);
        mode = m_mode;
        pathOrText = m_pathOrText;
    }
    {
        QMutexLocker guard(&m_taskLock);
        // Cleared at the start of a run, whatever its mode, so that LastImportFailure does not
        // report the reason of an earlier import.
        m_importFailure = ImportFailure();
    }
    bool result = false;
    switch (mode) {
    case FEATURE_IMEX_SAVE_SDK_FILE:
    case FEATURE_IMEX_SAVE_SDK_BLOCK:
        result = SaveSdkFeatureFile(mode, pathOrText);
        break;
    case FEATURE_IMEX_LOAD_SDK_FILE:
    case FEATURE_IMEX_LOAD_SDK_BLOCK:
        result = LoadSdkFeatureFile(mode, pathOrText);
        break;
    case FEATURE_IMEX_EXPORT_FILE:
    case FEATURE_IMEX_EXPORT_PROJECT:
        result = ExportFeatures(mode, pathOrText);
        break;
    case FEATURE_IMEX_IMPORT_FILE:
    case FEATURE_IMEX_IMPORT_TEXT:
        result = ImportFeatures(mode, pathOrText);
        break;
    default:
        EVLOG_AT(5, kModule, "ZELFeatureImExThread::run", "Unknown feature import/export mode %d.", mode);
        break;
    }
    // Every start ends in exactly one end signal, a stopped or unknown run included: a
    // project save counts them and must never wait for one that does not come.
    emit SigEndFeatureImExThread(mode, result && !m_stop.load());
}

// Turns a camera value into the text that WriteValue parses: 1 or 0 for a Boolean, the number
// rather than the name for an enumeration, six decimals for a float, so 2.5 becomes 2.500000. An
// unknown type returns false with kNoStatus, which would end an export, so BuildFeatureSet filters
// the types first.
bool ZELFeatureImExThread::ReadValueText(QCameraTask* task, const QString& name, const QString& type,
                                         QString* value, unsigned int* status)
{
    int sdkStatus = int(kNoStatus);
    bool ok = false;
    if (type == kTypeBoolean) {
        bool on = false;
        ok = task->GetBoolNodeValue(name, &on, &sdkStatus);
        if (ok)
            *value = on ? QStringLiteral("1") : QStringLiteral("0");
    } else if (type == kTypeInteger) {
        WOX_CC_INTVALUE record;
        ok = task->GetIntegerNodeValue(name, &record, &sdkStatus);
        if (ok)
            *value = QString::number(record.nCurValue);
    } else if (type == kTypeEnumeration) {
        WOX_CC_ENUMVALUE record;
        ok = task->GetEnumNodeValue(name, &record, &sdkStatus);
        if (ok)
            *value = QString::number(record.nCurValue);
    } else if (type == kTypeFloat) {
        WOX_CC_FLOATVALUE record;
        ok = task->GetFloatNodeValue(name, &record, &sdkStatus);
        if (ok)
            *value = QString::number(double(record.fCurValue), 'f', 6);
    } else if (type == kTypeStringReg) {
        ok = task->GetStringNodeValue(name, value, nullptr, &sdkStatus);
    }
    *status = ok ? 0u : unsigned(sdkStatus);
    return ok;
}

bool ZELFeatureImExThread::BuildFeatureSet(QCameraBasicTask* entry, QCameraTask* task, QString* text)
{
    // Works on a copy, so the lock is not held during the camera reads and SetNodeMap can be
    // called meanwhile without disturbing the loop.
    QMap<QString, QString> nodeTypes;
    {
        QMutexLocker guard(&m_taskLock);
        nodeTypes = m_nodeTypes;
    }
    QString body = FormatHead(entry->GetTLayerType(), entry->GetModelName());
    // QMap iterates in ascending key order: the features come out sorted by name.
    for (auto it = nodeTypes.constBegin(); it != nodeTypes.constEnd(); ++it) {
        // Tested before each feature, so a stop waits for no more than the read in progress. The
        // test after the loop catches a stop that came during the last read.
        if (m_stop.load())
            return false;
        const QString& name = it.key();
        const QString& type = it.value();
        if (isNeverExported(name))
            continue;
        if (type != kTypeBoolean && type != kTypeInteger && type != kTypeEnumeration && type != kTypeFloat &&
            type != kTypeStringReg)
            continue;
        QString value;
        unsigned int status = 0;
        if (ReadValueText(task, name, type, &value, &status)) {
            body += FormatFeatureElement(name, type, value);
            continue;
        }
        // A tolerated failure leaves this feature out and goes on with the next. Other statuses
        // end the export without touching *text, so the caller has no partial set to write.
        if (!IsToleratedStatus(status)) {
            EVLOG_AT(5, kModule, "ZELFeatureImExThread::BuildFeatureSet", "Reading %s failed with 0x%X; export ended.",
                     qUtf8Printable(name), status);
            return false;
        }
    }
    if (m_stop.load())
        return false;
    body += FormatTail();
    *text = body;
    return true;
}

bool ZELFeatureImExThread::ExportFeatures(int mode, const QString& target)
{
    CameraTaskHold hold(m_cameraIndex);
    if (!hold)
        return false;
    QString text;
    if (!BuildFeatureSet(hold.entry(), hold.task(), &text))
        return false;
    // Fetched while the hold still stands, because the entry is not used after release. The
    // release comes before the file is written, so a slow disk or a wait for the project lock does
    // not prolong the hold.
    const QString serialNumber = hold.entry()->GetSerialNumber();
    hold.release();

    const bool written = mode == FEATURE_IMEX_EXPORT_FILE ? writeWholeFile(target, text.toUtf8(), &m_stop)
                                                          : appendProjectBlock(target, serialNumber, text, m_stop);
    if (!written)
        EVLOG_AT(5, kModule, "ZELFeatureImExThread::ExportFeatures", "Writing %s failed.", qUtf8Printable(target));
    return written;
}

// The return value says whether the type was handled, not whether the camera took the value; that
// is in *status. A value that does not parse counts as handled with status 0, so the import goes
// on.
bool ZELFeatureImExThread::WriteValue(QCameraTask* task, const FeatureSetItem& item, unsigned int* status)
{
    int sdkStatus = int(kNoStatus);
    bool parsed = true;
    if (item.type == kTypeBoolean) {
        // A number above 0 switches the feature on: 2 means on, 0 and -1 mean off.
        const int number = item.value.trimmed().toInt(&parsed);
        if (parsed)
            task->SetBoolNodeValue(item.name, number > 0, &sdkStatus);
    } else if (item.type == kTypeInteger) {
        // toUInt takes 0 to 4294967295; texts such as -5 or 1.5 do not parse and end in the skip
        // below.
        const uint number = item.value.trimmed().toUInt(&parsed);
        if (parsed)
            task->SetIntegerNodeValue(item.name, number, &sdkStatus);
    } else if (item.type == kTypeEnumeration) {
        const uint number = item.value.trimmed().toUInt(&parsed);
        if (parsed)
            task->SetEnumNodeValue(item.name, number, &sdkStatus);
    } else if (item.type == kTypeFloat) {
        const float number = item.value.trimmed().toFloat(&parsed);
        if (parsed)
            task->SetFloatNodeValue(item.name, number, &sdkStatus);
    } else if (item.type == kTypeStringReg) {
        // Passed on without trimming, unlike the numbers, because blanks at either end can belong
        // to the string.
        task->SetStringNodeValue(item.name, item.value, &sdkStatus);
    } else {
        return false;  // not a type of this pass
    }
    if (!parsed) {
        // A value that is not a number is not sent to the camera as 0; the feature is left.
        EVLOG_AT(3, kModule, "ZELFeatureImExThread::WriteValue", "Value \"%s\" of %s is not a number; skipped.",
                 qUtf8Printable(item.value), qUtf8Printable(item.name));
        *status = 0;
        return true;
    }
    *status = unsigned(sdkStatus);
    return true;
}

// Checks that need no camera come first: reading, parsing and the presence of a model element. The
// model is compared before the first write, so a failure up to that point leaves the camera's
// features as they were. After that, values already written stay when a later one is refused.
bool ZELFeatureImExThread::ImportFeatures(int mode, const QString& source)
{
    using Failure = ImportFailure;
    QString text;
    if (mode == FEATURE_IMEX_IMPORT_FILE) {
        QByteArray bytes;
        const FileRead read = ReadWholeFile(source, kMaxFileBytes, &bytes);
        if (read == FileRead::TooLarge) {
            EVLOG_AT(5, kModule, "ZELFeatureImExThread::ImportFeatures", "Feature set %s is too large.",
                     qUtf8Printable(source));
            return FailImport(Failure(Failure::TooLarge));
        }
        if (read == FileRead::Unreadable)
            return FailImport(Failure(Failure::Unreadable));
        text = QString::fromUtf8(bytes);
    } else {
        text = source;
    }
    // Caught before parsing, so that an empty source is reported as Empty and not as an XML error.
    if (text.isEmpty())
        return FailImport(Failure(Failure::Empty));

    FeatureSetContent content;
    QString parseError;
    int errorLine = 0;
    if (!ParseFeatureSet(text, &content, &parseError, &errorLine)) {
        EVLOG_AT(5, kModule, "ZELFeatureImExThread::ImportFeatures", "Feature set is not XML (%s).",
                 qUtf8Printable(parseError));
        Failure failure{Failure::NotXml};
        failure.line = errorLine;
        failure.text = parseError.section(QStringLiteral(": "), 1);  // after "line N: "
        return FailImport(failure);
    }
    // The model element is the root's first element child, whatever its tag.
    if (!content.hasModel)
        return FailImport(Failure(Failure::NoModel));

    CameraTaskHold hold(m_cameraIndex);
    if (!hold)
        return FailImport(Failure(Failure::NoCamera));
    // The model was written as far as a feature set can hold it.
    if (hasModelElement(hold.entry()->GetTLayerType()) &&
        content.model != WritableText(hold.entry()->GetModelName())) {
        EVLOG_AT(3, kModule, "ZELFeatureImExThread::ImportFeatures", "Feature set of model \"%s\" refused.",
                 qUtf8Printable(content.model));
        Failure failure{Failure::WrongModel};
        failure.text = content.model;
        failure.cameraModel = hold.entry()->GetModelName();
        return FailImport(failure);
    }

    const QVector<FeatureSetItem>& items = content.items;

    // Booleans first (they switch features on), then enumerations (selectors and modes),
    // then the values, twice, so that a value limited by another one set later still lands.
    const QStringList passes[] = {
        {kTypeBoolean},
        {kTypeEnumeration},
        {kTypeInteger, kTypeFloat, kTypeStringReg},
        {kTypeInteger, kTypeFloat, kTypeStringReg},
    };
    for (const QStringList& types : passes) {
        // Within a pass the items keep their order in the text, which for an exported set is the
        // order of their names.
        for (const FeatureSetItem& item : items) {
            if (item.name.isEmpty() || item.type.isEmpty() || item.value.isEmpty() || !types.contains(item.type))
                continue;
            unsigned int status = 0;
            if (!WriteValue(hold.task(), item, &status))
                continue;
            // A stopped import returns without recording a failure, so LastImportFailure keeps the
            // value run gave it at the start.
            if (m_stop.load())
                return false;
            // A tolerated refusal does not end the import; a number, float or string refused this
            // way in the third pass is tried again in the fourth.
            if (!IsToleratedStatus(status)) {
                EVLOG_AT(5, kModule, "ZELFeatureImExThread::ImportFeatures",
                         "Setting %s failed with 0x%X; import ended.", qUtf8Printable(item.name), status);
                Failure failure{Failure::Refused};
                failure.text = item.name;
                failure.status = status;
                return FailImport(failure);
            }
        }
    }
    return true;
}

// Returns false in all cases, so that a caller can record the reason and leave in one statement.
bool ZELFeatureImExThread::FailImport(const ImportFailure& failure)
{
    QMutexLocker guard(&m_taskLock);
    m_importFailure = failure;
    return false;
}

ZELFeatureImExThread::ImportFailure ZELFeatureImExThread::LastImportFailure() const
{
    QMutexLocker guard(&m_taskLock);
    return m_importFailure;
}

// ---- The SDK's own feature file -------------------------------------------------------------

QString ZELFeatureImExThread::TempFilePath() const
{
    // The camera index in the name keeps the temporary files of cameras that save or load at the
    // same time apart.
    return ZELInterface::userDataPath() + QStringLiteral("/FeatureBagTempFile_") + QString::number(m_cameraIndex);
}

bool ZELFeatureImExThread::SaveSdkFeatureFile(int mode, const QString& target)
{
    CameraTaskHold hold(m_cameraIndex);
    if (!hold)
        return false;
    if (mode == FEATURE_IMEX_SAVE_SDK_FILE)
        return hold.task()->SaveFeatures(target) == 0;

    // SaveFeatures writes to a path, so for a project the set goes through a temporary file, is
    // read back and is then appended as a block. The camera is released once the file and the
    // serial number are there.
    const QString temp = TempFilePath();
    const int saved = hold.task()->SaveFeatures(temp);
    const QString serialNumber = hold.entry()->GetSerialNumber();
    hold.release();
    QByteArray bytes;
    bool read = false;
    if (saved == 0) {
        QFile file(temp);
        if (file.open(QIODevice::ReadOnly)) {
            bytes = file.readAll();
            read = file.error() == QFileDevice::NoError;
        }
    }
    // Removed whether or not saving and reading worked. The QFile above has gone out of scope by
    // now, so the file is closed.
    QFile::remove(temp);
    if (!read)
        return false;
    return appendProjectBlock(target, serialNumber, QString::fromUtf8(bytes), m_stop);
}

bool ZELFeatureImExThread::LoadSdkFeatureFile(int mode, const QString& source)
{
    CameraTaskHold hold(m_cameraIndex);
    if (!hold)
        return false;
    if (mode == FEATURE_IMEX_LOAD_SDK_FILE)
        return hold.task()->LoadFeatures(source) == 0;

    // In this mode source is the feature set's text itself, not a path, and LoadFeatures takes a
    // path, so the text is written to a temporary file first.
    const QString temp = TempFilePath();
    if (!writeWholeFile(temp, source.toUtf8()))
        return false;
    // The status is kept so that the temporary file is removed on success and failure alike before
    // returning.
    const int loaded = hold.task()->LoadFeatures(temp);
    QFile::remove(temp);
    return loaded == 0;
}
