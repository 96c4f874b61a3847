/*
 * Holds the client's settings in memory as one Values struct and moves them to and from
 * LocalConfig.ini. A single table ties each key of the file to a member of the struct, and both
 * Load and Save walk that table, so reading and writing cannot drift apart. GetInstance builds the
 * object and loads it before handing it out. The getters and setters work on the struct, and the
 * file is rewritten by Save, which the destructor calls, so ReleaseInstance also stores the
 * settings. The mutex m_lock guards the struct while Load replaces it or Save copies it.
 */
#include "QLocalCfg.h"

#include "Evlog.h"
#include "FileWrite.h"
#include "InstanceSlot.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <variant>

namespace {

using Member = std::variant<bool QLocalCfg::Values::*, int QLocalCfg::Values::*, double QLocalCfg::Values::*,
                            QString QLocalCfg::Values::*>;

// One key of the file: its group, its name, where it lives in memory and what it reads
// as when the file exists but lacks it.
struct Setting {
    const char* group;
    const char* key;
    // The pointer type held here also selects the conversion: Load and Save visit the variant and
    // pick the bool, int, double or text branch from it.
    Member member;
    QVariant missing;
};

using V = QLocalCfg::Values;

// Every key, in the order the file is written: group by group, then within the group.
const std::vector<Setting>& settings()
{
    // Built once, on the first call. Rows of one group must stay together, because Save starts a
    // new section whenever the group differs from the row before; a stray row would repeat a
    // section header. A new member of Values needs a row here, or it is neither read nor written.
    static const std::vector<Setting> table = {
        {"AddCamera", "IP", &V::addCameraIP, QStringLiteral("0.0.0.0")},
        {"General", "UserLevel", &V::userLevel, 0},
        {"General", "AutoScanNewDev", &V::autoScanNewDev, true},
        {"Recording", "SaveMode", &V::saveMode, 0},
        {"Recording", "OutputFolder", &V::outputFolder, QString()},
        {"Recording", "RecdingVedioFormat", &V::recdingVedioFormat, 0},
        {"Recording", "VideoQualityType", &V::videoQualityType, 0},
        {"Recording", "VideoQuality", &V::videoQuality, 40},
        {"Recording", "EnableSetFixedPlaybackSpeed", &V::enableSetFixedPlaybackSpeed, false},
        {"Recording", "FixedPlaybackSpeed", &V::fixedPlaybackSpeed, 25.0},
        {"Recording", "ImgFormat", &V::imgFormat, 1},
        {"Recording", "ImgQualityType", &V::imgQualityType, 0},
        {"Recording", "ImgQuality", &V::imgQuality, 40},
        {"Recording", "ImgSaveMode", &V::imgSaveMode, 0},
        {"Recording", "ImgSaveSpanFrames", &V::imgSaveSpanFrames, 1},
        {"Recording", "ImgSaveFixedFrames", &V::imgSaveFixedFrames, false},
        {"Recording", "ImgSaveFixedFramesNum", &V::imgSaveFixedFramesNum, 1000},
        {"Recording", "ImgSaveSpanTime", &V::imgSaveSpanTime, 1},
        {"Recording", "ImgSaveSpanTimeUnit", &V::imgSaveSpanTimeUnit, 1},
        {"Recording", "ImgSaveFixedTime", &V::imgSaveFixedTime, false},
        {"Recording", "ImgSaveFixedTimeNum", &V::imgSaveFixedTimeNum, 5},
        {"Recording", "ImgSaveFixedTimeUnit", &V::imgSaveFixedTimeUnit, 2},
        {"Recording", "ImgSavePreFileName", &V::imgSavePreFileName, QString()},
        {"Recording", "ImgSaveFileNameIndex", &V::imgSaveFileNameIndex, 0},
        {"NetWorkCfg", "AutoCheckNetwork", &V::autoCheckNetwork, true},
        {"NetWorkCfg", "AutoLostPacketConfig", &V::autoLostPacketConfig, true},
        {"Buffers", "SDKBufferSize", &V::sdkBufferSize, 1},
        {"Buffers", "ImgSaveBufferSize", &V::imgSaveBufferSize, 3},
        {"View", "ViewShowFlage", &V::viewShowFlage, 3},
        {"View", "StatusShowFlage", &V::statusShowFlage, 159},
        {"View", "FrameShowFlage", &V::frameShowFlage, 0},
        {"Common", "FirstStartClient", &V::firstStartClient, true},
        {"Common", "RenderEngine", &V::renderEngine, 1},
        {"ResendPackage", "IsChecked", &V::resendIsChecked, false},
        {"ResendPackage", "Percent", &V::resendPercent, 0},
        {"ResendPackage", "Time", &V::resendTime, 0},
        {"CrossHelperEditor", "WidthPercent", &V::crossWidthPercent, 0},
        {"CrossHelperEditor", "HeightPercent", &V::crossHeightPercent, 0},
        {"CrossHelperEditor", "XOffset", &V::crossXOffset, 0},
        {"CrossHelperEditor", "YOffset", &V::crossYOffset, 0},
        {"CrossHelperEditor", "CrossColor", &V::crossColor, QString()},
        {"CrossHelperEditor", "CrossThickness", &V::crossThickness, 0},
    };
    return table;
}

// Text as Qt's INI reader expects it: backslash escapes for quotes, backslashes and
// control characters, \x escapes for everything beyond ASCII, quotes around values
// holding a separator or an outer blank.
QByteArray iniEscaped(const QString& value)
{
    // A copy, because the value may need an extra character in front.
    QString text = value;
    // For example, "@home" is written as "@@home", and QSettings drops one @ again when reading.
    if (text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));  // a leading @ would otherwise mark a typed value
    QByteArray out;
    bool needsQuotes = false;
    // The reader takes all hex digits after \x as part of the escape, so a literal digit or a
    // letter from a to f right behind one would be swallowed. Such a character is escaped as well:
    // "é1" becomes \xe9\x31.
    bool escapeNextIfHex = false;
    for (const QChar qc : text) {
        const ushort ch = qc.unicode();
        // Unquoted, a semicolon would begin a comment and a comma would make QSettings return a
        // string list instead of one text.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        const bool isHex = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        // The flag stays set after this branch, so a whole run of hex digits is escaped, until the
        // first other character ends it: "é12g" becomes \xe9\x31\x32g.
        if (escapeNextIfHex && isHex) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
        // The reader treats \0 as the start of an octal number, so a digit behind it needs the
        // same protection as one behind \x.
        case '\0': out += "\\0"; escapeNextIfHex = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // Works on UTF-16 units, so a character beyond U+FFFF becomes two escapes, one per
            // surrogate: U+1F600 gives \xd83d\xde00. The result is pure ASCII and therefore reads
            // the same under any codec that extends ASCII.
            if (ch <= 0x1F || ch >= 0x7F) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfHex = true;
            } else {
                out += char(ch);
            }
        }
    }
    // The reader trims blanks around an unquoted value, so outer blanks survive only inside
    // quotes. This test runs on the finished text, where a tab has already become \t and needs no
    // quotes.
    if (needsQuotes || out.startsWith(' ') || out.endsWith(' ')) {
        out.prepend('"');
        out.append('"');
    }
    return out;
}

// The fallback serves only a key that is absent. Present text counts as true when it is "true" in
// any letter case or a whole number other than 0, so "TRUE" and "2" are true while "yes" is false.
bool toBool(const QVariant& value, bool fallback)
{
    if (!value.isValid())
        return fallback;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    bool ok = false;
    const long long number = text.toLongLong(&ok);
    return ok && number != 0;
}

// A key that is present but is not a whole number within int's range gives 0, not the fallback:
// VideoQuality=abc reads as 0, while a file without the key reads as 40.
int toInt(const QVariant& value, int fallback)
{
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : 0;
}

// Follows the rule of toInt: the fallback for an absent key, 0.0 for text that is no number. The
// text "nan" does parse, which is why GetFixedPlaybackSpeed tests for it.
double toDouble(const QVariant& value, double fallback)
{
    if (!value.isValid())
        return fallback;
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok ? number : 0.0;
}

// Holds the one shared object; GetInstance and ReleaseInstance are its users here.
InstanceSlot<QLocalCfg> s_localCfgSlot;

}  // namespace

// Touches no file; GetInstance calls Load as a separate step.
QLocalCfg::QLocalCfg() = default;

// Changes made since the last Save reach the disk here, so a process that ends without deleting
// the object loses them.
QLocalCfg::~QLocalCfg()
{
    Save();
}

// Load and Save both take the path from here, so they address the same file.
QString QLocalCfg::FilePath()
{
    return ZELInterface::programDataPath() + QStringLiteral("/LocalConfig.ini");
}

// The creating function is handed to the slot and gives null when construction or loading throws a
// standard exception, so callers have to be ready for a null pointer.
QLocalCfg* QLocalCfg::GetInstance()
{
    return s_localCfgSlot.get([]() -> QLocalCfg* {
        // Declared outside the try block so that the handler can delete a half-prepared object. If
        // new itself throws, this is still null and the delete does nothing.
        QLocalCfg* created = nullptr;
        try {
            created = new QLocalCfg;
            // Load returns true on each of its paths, including a missing or unreadable file, so
            // those cases still yield a usable object.
            if (!created->Load()) {
                delete created;
                return nullptr;
            }
        } catch (const std::exception&) {
            EVLOG_AT(EVLOG_ERROR, "ZEL", "QLocalCfg::GetInstance", "Load settings failed.");
            delete created;
            return nullptr;
        }
        // The object carries no events, but keep it with the application rather than with a
        // worker thread that may end first.
        if (QCoreApplication::instance())
            created->moveToThread(QCoreApplication::instance()->thread());
        return created;
    });
}

// The pointer is taken out of the slot before the delete, whose destructor writes the file.
// Pointers obtained earlier from GetInstance are invalid afterwards. With nothing in the slot,
// deleting null has no effect.
void QLocalCfg::ReleaseInstance()
{
    delete s_localCfgSlot.take();
}

// There are three outcomes: without a file the constructed values stay and an output folder is
// filled in, with an unreadable file nothing changes, and otherwise the whole struct is replaced
// by what the file says.
bool QLocalCfg::Load()
{
    const QString path = FilePath();
    if (!QFileInfo::exists(path)) {
        const QString dataFolder = ZELInterface::userDataPath() + QStringLiteral("/Data");
        QDir().mkpath(dataFolder);
        QMutexLocker locker(&m_lock);
        // A folder that is already set wins over the default one.
        if (m_values.outputFolder.isEmpty())
            m_values.outputFolder = dataFolder;
        return true;
    }

    QSettings file(path, QSettings::IniFormat);
    // Has to precede the first access to a key. Save writes pure ASCII, so the codec matters for
    // text typed into the file by hand.
    file.setIniCodec("UTF-8");
    if (file.status() == QSettings::AccessError) {
        EVLOG_AT(EVLOG_ERROR, "ZEL", "QLocalCfg::Load", "Read %s failed.", qUtf8Printable(path));
        return true;  // an unreadable file leaves the values as they are
    }
    // Filled without the lock and put in place in one assignment at the end, so the lock is not
    // held during file access and m_values never holds a half-read mixture.
    Values loaded;
    for (const Setting& s : settings()) {
        // QSettings names a key as group/key, for example "Recording/ImgFormat". Save writes a
        // plain [General] header, whose keys QSettings exposes without a group, so
        // "General/UserLevel" is found only by the second lookup, as "UserLevel".
        const QString name = QLatin1String(s.group) + QLatin1Char('/') + QLatin1String(s.key);
        QVariant raw;
        if (file.contains(name))
            raw = file.value(name);
        else if (qstrcmp(s.group, "General") == 0 && file.contains(QLatin1String(s.key)))
            raw = file.value(QLatin1String(s.key));  // a plain [General] section holds top-level keys
        // If neither lookup matched, raw is still an invalid QVariant, and that is what makes each
        // branch choose the row's missing value.
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(loaded.*member)>;
                if constexpr (std::is_same_v<T, bool>)
                    loaded.*member = toBool(raw, s.missing.toBool());
                else if constexpr (std::is_same_v<T, int>)
                    loaded.*member = toInt(raw, s.missing.toInt());
                else if constexpr (std::is_same_v<T, double>)
                    loaded.*member = toDouble(raw, s.missing.toDouble());
                else
                    loaded.*member = raw.isValid() ? raw.toString() : s.missing.toString();
            },
            s.member);
    }
    QMutexLocker locker(&m_lock);
    m_values = loaded;
    return true;
}

// Composes the complete file from the table, so keys or comments that someone added by hand do not
// survive a save.
void QLocalCfg::Save()
{
    // Copied under the lock and formatted after its release, so a slow disk does not hold up
    // threads that want a setting.
    Values snapshot;
    {
        QMutexLocker locker(&m_lock);
        snapshot = m_values;
    }
    // Only the copy changes. GetFirstStartClient keeps its answer for the rest of this run, even
    // after a save.
    snapshot.firstStartClient = false;  // every later run is no longer the first

    QByteArray text;
    const char* group = nullptr;
    for (const Setting& s : settings()) {
        // Compares the characters, since equal literals need not share an address. The output
        // begins with [AddCamera] and its IP line, then a blank line, then [General].
        if (!group || qstrcmp(group, s.group) != 0) {
            if (group)
                text += '\n';
            group = s.group;
            text += '[';
            text += group;
            text += "]\n";
        }
        // Group and key names go out unescaped, so the table must keep to plain ASCII names
        // without separators.
        text += s.key;
        text += '=';
        std::visit(
            [&](auto member) {
                using T = std::decay_t<decltype(snapshot.*member)>;
                // Each form is one that Load can read back: booleans as words, doubles with the
                // fewest digits that restore the same value (25.0 becomes 25), and only text needs
                // escaping.
                const T& value = snapshot.*member;
                if constexpr (std::is_same_v<T, bool>)
                    text += value ? "true" : "false";
                else if constexpr (std::is_same_v<T, int>)
                    text += QByteArray::number(value);
                else if constexpr (std::is_same_v<T, double>)
                    text += QString::number(value, 'g', QLocale::FloatingPointShortest).toLatin1();
                else
                    text += iniEscaped(value);
            },
            s.member);
        text += '\n';
    }

    // Written to a temporary file and renamed, so a failed write never leaves half a file.
    if (!ZELInterface::writeFileWhole(FilePath(), text)) {
        // The log line is the only sign of a failed write, as Save returns nothing to its caller.
        EVLOG_AT(EVLOG_ERROR, "ZEL", "QLocalCfg::Save", "Write %s failed.", qUtf8Printable(FilePath()));
    }
}

// Has no setter beside it: the value comes from Load, and Save stores false. Most accessors below
// just pass a member pointer to get or set, without a range check of their own; the playback speed
// and the picture prefix do more.
bool QLocalCfg::GetFirstStartClient() const { return get(&Values::firstStartClient); }
int QLocalCfg::GetRenderEngine() const { return get(&Values::renderEngine); }
void QLocalCfg::SetRenderEngine(int value) { set(&Values::renderEngine, value); }
QString QLocalCfg::GetAddCameraIP() const { return get(&Values::addCameraIP); }
void QLocalCfg::SetAddCameraIP(const QString& value) { set(&Values::addCameraIP, value); }
int QLocalCfg::GetUserLevel() const { return get(&Values::userLevel); }
void QLocalCfg::SetUserLevel(int value) { set(&Values::userLevel, value); }
bool QLocalCfg::GetAutoScanNewDev() const { return get(&Values::autoScanNewDev); }
void QLocalCfg::SetAutoScanNewDev(bool value) { set(&Values::autoScanNewDev, value); }
int QLocalCfg::GetSaveMode() const { return get(&Values::saveMode); }
void QLocalCfg::SetSaveMode(int value) { set(&Values::saveMode, value); }
QString QLocalCfg::GetOutputFolder() const { return get(&Values::outputFolder); }
void QLocalCfg::SetOutputFolder(const QString& value) { set(&Values::outputFolder, value); }
int QLocalCfg::GetRecdingVedioFormat() const { return get(&Values::recdingVedioFormat); }
void QLocalCfg::SetRecdingVedioFormat(int value) { set(&Values::recdingVedioFormat, value); }
int QLocalCfg::GetVideoQualityType() const { return get(&Values::videoQualityType); }
void QLocalCfg::SetVideoQualityType(int value) { set(&Values::videoQualityType, value); }
int QLocalCfg::GetVideoQuality() const { return get(&Values::videoQuality); }
void QLocalCfg::SetVideoQuality(int value) { set(&Values::videoQuality, value); }
bool QLocalCfg::GetEnableSetFixedPlaybackSpeed() const { return get(&Values::enableSetFixedPlaybackSpeed); }
void QLocalCfg::SetEnableSetFixedPlaybackSpeed(bool value) { set(&Values::enableSetFixedPlaybackSpeed, value); }
// Stored as a double but handed out as a whole number within the fixed limits; the cast drops the
// fraction, so 29.97 gives 29 where the limits allow it.
int QLocalCfg::GetFixedPlaybackSpeed() const
{
    // The file may hold any number; converting one beyond int's range would be undefined.
    const double speed = get(&Values::fixedPlaybackSpeed);
    // Must come before the clamp: comparisons with NaN are false, so std::clamp would return it
    // unchanged and the cast to int would be undefined.
    if (std::isnan(speed))
        return kDefaultFixedPlaybackSpeed;
    // An infinite value ends up at one of the limits here.
    return static_cast<int>(std::clamp(speed, double(kMinFixedPlaybackSpeed), double(kMaxFixedPlaybackSpeed)));
}
// Stores the number as given, and Save writes it that way; the limits apply when it is read
// through the getter.
void QLocalCfg::SetFixedPlaybackSpeed(int value) { set(&Values::fixedPlaybackSpeed, double(value)); }
int QLocalCfg::GetImgFormat() const { return get(&Values::imgFormat); }
void QLocalCfg::SetImgFormat(int value) { set(&Values::imgFormat, value); }
int QLocalCfg::GetImgQualityType() const { return get(&Values::imgQualityType); }
void QLocalCfg::SetImgQualityType(int value) { set(&Values::imgQualityType, value); }
int QLocalCfg::GetImgQuality() const { return get(&Values::imgQuality); }
void QLocalCfg::SetImgQuality(int value) { set(&Values::imgQuality, value); }
int QLocalCfg::GetImgSaveMode() const { return get(&Values::imgSaveMode); }
void QLocalCfg::SetImgSaveMode(int value) { set(&Values::imgSaveMode, value); }
int QLocalCfg::GetImgSaveSpanFrames() const { return get(&Values::imgSaveSpanFrames); }
void QLocalCfg::SetImgSaveSpanFrames(int value) { set(&Values::imgSaveSpanFrames, value); }
bool QLocalCfg::GetImgSaveFixedFrames() const { return get(&Values::imgSaveFixedFrames); }
void QLocalCfg::SetImgSaveFixedFrames(bool value) { set(&Values::imgSaveFixedFrames, value); }
int QLocalCfg::GetImgSaveFixedFramesNum() const { return get(&Values::imgSaveFixedFramesNum); }
void QLocalCfg::SetImgSaveFixedFramesNum(int value) { set(&Values::imgSaveFixedFramesNum, value); }
int QLocalCfg::GetImgSaveSpanTime() const { return get(&Values::imgSaveSpanTime); }
void QLocalCfg::SetImgSaveSpanTime(int value) { set(&Values::imgSaveSpanTime, value); }
int QLocalCfg::GetImgSaveSpanTimeUnit() const { return get(&Values::imgSaveSpanTimeUnit); }
void QLocalCfg::SetImgSaveSpanTimeUnit(int value) { set(&Values::imgSaveSpanTimeUnit, value); }
bool QLocalCfg::GetImgSaveFixedTime() const { return get(&Values::imgSaveFixedTime); }
void QLocalCfg::SetImgSaveFixedTime(bool value) { set(&Values::imgSaveFixedTime, value); }
int QLocalCfg::GetImgSaveFixedTimeNum() const { return get(&Values::imgSaveFixedTimeNum); }
void QLocalCfg::SetImgSaveFixedTimeNum(int value) { set(&Values::imgSaveFixedTimeNum, value); }
int QLocalCfg::GetImgSaveFixedTimeUnit() const { return get(&Values::imgSaveFixedTimeUnit); }
void QLocalCfg::SetImgSaveFixedTimeUnit(int value) { set(&Values::imgSaveFixedTimeUnit, value); }
// Cleans on each read, so a prefix edited by hand in the file is filtered as well as one from the
// setter.
QString QLocalCfg::GetImgSavePreFileName() const { return CleanPicturePrefix(get(&Values::imgSavePreFileName)); }

// Drops unwanted characters without a substitute, so "Shot 1-a" becomes "Shot1a", and a prefix
// made only of such characters comes back empty.
QString QLocalCfg::CleanPicturePrefix(const QString& prefix)
{
    // Keeps letters and decimal digits of any script, combining marks and the underscore. The
    // marks matter for accented letters stored as a base letter plus an accent. Being static, the
    // pattern is built once.
    static const QRegularExpression unwanted(QStringLiteral("[^\\p{L}\\p{Nd}\\p{M}_]"));
    QString clean = prefix;
    clean.remove(unwanted);
    return clean;
}
// Keeps the text unfiltered, so memory and file can hold characters that the getter leaves out.
void QLocalCfg::SetImgSavePreFileName(const QString& value) { set(&Values::imgSavePreFileName, value); }
// Only stored and returned here; nothing in this class's code below or above advances it.
int QLocalCfg::GetImgSaveFileNameIndex() const { return get(&Values::imgSaveFileNameIndex); }
void QLocalCfg::SetImgSaveFileNameIndex(int value) { set(&Values::imgSaveFileNameIndex, value); }
bool QLocalCfg::GetAutoCheckNetwork() const { return get(&Values::autoCheckNetwork); }
void QLocalCfg::SetAutoCheckNetwork(bool value) { set(&Values::autoCheckNetwork, value); }
bool QLocalCfg::GetAutoLostPacketConfig() const { return get(&Values::autoLostPacketConfig); }
void QLocalCfg::SetAutoLostPacketConfig(bool value) { set(&Values::autoLostPacketConfig, value); }
int QLocalCfg::GetSDKBufferSize() const { return get(&Values::sdkBufferSize); }
void QLocalCfg::SetSDKBufferSize(int value) { set(&Values::sdkBufferSize, value); }
int QLocalCfg::GetImgSaveBufferSize() const { return get(&Values::imgSaveBufferSize); }
void QLocalCfg::SetImgSaveBufferSize(int value) { set(&Values::imgSaveBufferSize, value); }
int QLocalCfg::GetViewShowFlage() const { return get(&Values::viewShowFlage); }
void QLocalCfg::SetViewShowFlage(int value) { set(&Values::viewShowFlage, value); }
int QLocalCfg::GetStatusShowFlage() const { return get(&Values::statusShowFlage); }
void QLocalCfg::SetStatusShowFlage(int value) { set(&Values::statusShowFlage, value); }
int QLocalCfg::GetFrameShowFlage() const { return get(&Values::frameShowFlage); }
void QLocalCfg::SetFrameShowFlage(int value) { set(&Values::frameShowFlage, value); }
bool QLocalCfg::GetResendIsChecked() const { return get(&Values::resendIsChecked); }
void QLocalCfg::SetResendIsChecked(bool value) { set(&Values::resendIsChecked, value); }
int QLocalCfg::GetResendPercent() const { return get(&Values::resendPercent); }
void QLocalCfg::SetResendPercent(int value) { set(&Values::resendPercent, value); }
int QLocalCfg::GetResendTime() const { return get(&Values::resendTime); }
void QLocalCfg::SetResendTime(int value) { set(&Values::resendTime, value); }
int QLocalCfg::GetCrossWidthPercent() const { return get(&Values::crossWidthPercent); }
void QLocalCfg::SetCrossWidthPercent(int value) { set(&Values::crossWidthPercent, value); }
int QLocalCfg::GetCrossHeightPercent() const { return get(&Values::crossHeightPercent); }
void QLocalCfg::SetCrossHeightPercent(int value) { set(&Values::crossHeightPercent, value); }
int QLocalCfg::GetCrossXOffset() const { return get(&Values::crossXOffset); }
void QLocalCfg::SetCrossXOffset(int value) { set(&Values::crossXOffset, value); }
int QLocalCfg::GetCrossYOffset() const { return get(&Values::crossYOffset); }
void QLocalCfg::SetCrossYOffset(int value) { set(&Values::crossYOffset, value); }
QString QLocalCfg::GetCrossColor() const { return get(&Values::crossColor); }
// Takes the text as it is, without checking its form; iniEscaped makes it fit for the file when
// Save runs.
void QLocalCfg::SetCrossColor(const QString& value) { set(&Values::crossColor, value); }
int QLocalCfg::GetCrossThickness() const { return get(&Values::crossThickness); }
void QLocalCfg::SetCrossThickness(int value) { set(&Values::crossThickness, value); }
