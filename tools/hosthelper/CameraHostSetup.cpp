/*
 * Puts the system settings for GigE and USB3 cameras in place and takes them out again: the socket
 * receive limit, the usbfs memory limit, a udev rule and, where the SDK needs it, the
 * packet-socket capability of the client program. apply() reads the present state once, carries
 * out one operation on that basis and gathers a line of text for each step that failed; no text
 * means success. The files it writes also note the kernel value from before, and Uninstall reads
 * that note before deleting the file. Settings are looked up under m_root, while programs come
 * from the fixed system folders.
 */
#include "CameraHostSetup.h"

#include "HostProblems.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSaveFile>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>

namespace {

constexpr char kSysctlName[] = "/etc/sysctl.d/60-dorv-gige-vision.conf";
constexpr char kUdevRuleName[] = "/etc/udev/rules.d/70-dorv-usb3-vision.rules";
constexpr char kRmemMaxName[] = "/proc/sys/net/core/rmem_max";
constexpr char kUsbfsMemoryName[] = "/sys/module/usbcore/parameters/usbfs_memory_mb";
constexpr char kClientName[] = "DORV_CAPTURE";

// These two markers are written by the content functions and searched for by previousValue().
// Changing their text would make Uninstall miss the values noted by an earlier Install.
constexpr char kRmemBefore[] = "# net.core.rmem_max before: ";
constexpr char kUsbfsBefore[] = "# usbfs_memory_mb before: ";
// 32 MiB, that is 32 * 1024 * 1024 bytes. readState() looks for exactly this line, so a file with
// another value counts as not installed.
constexpr char kSysctlSetting[] = "net.core.rmem_max = 33554432";
// Matched by the interface class of USB3 Vision (EF, subclass 05) that udev lists for the
// device, so every maker's camera is covered; the usbfs limit is raised whenever one comes.
// The plugdev group is named only where the machine has one.
constexpr char kUdevRuleStart[] =
    "ACTION==\"add|change\", SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", "
    "ENV{ID_USB_INTERFACES}==\"*:ef05??:*\", MODE=\"0660\", ";
// readState() accepts the rule with and without this part, so an installed rule is still
// recognised after the group was added to or removed from the machine.
constexpr char kUdevRulePlugdev[] = "GROUP=\"plugdev\", ";
constexpr char kUdevRuleEnd[] = "TAG+=\"uaccess\", ATTR{[module/usbcore]parameters/usbfs_memory_mb}=\"1000\"";
// udev is asked to look again at exactly the devices the rule matches.
constexpr char kUdevTriggerMatch[] = "--property-match=ID_USB_INTERFACES=*:ef05??:*";
constexpr char kGroupName[] = "/etc/group";
// The package's rule (packaging/70-dorv-usb3-vision-access.rules), installed with the programs.
// udev reads the rules of one name from the first of its folders that holds one: a file of that
// name under /etc (an empty one or a link to /dev/null, to switch the rule off) overrides it.
constexpr char kSeatRuleName[] = "70-dorv-usb3-vision-access.rules";
// Compared as a whole line, so the rule file installed with the programs has to hold exactly this
// text.
constexpr char kSeatRuleLine[] =
    "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ENV{ID_USB_INTERFACES}==\"*:ef05??:*\", TAG+=\"uaccess\"";
// In order of precedence: the search stops at the first folder that has the file, whatever the
// file holds.
const char* const kUdevRuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                                        "/usr/lib/udev/rules.d", "/lib/udev/rules.d"};

// The system's own program folders: the only places the administrator step runs programs from.
const char* const kProgramFolders[] = {"/usr/sbin", "/usr/bin", "/sbin", "/bin"};

// The first word of a capability record carries the revision in its top byte and the effective
// flag in its lowest bit.
constexpr uint32_t kCapRevisionMask = 0xFF000000u;
constexpr uint32_t kCapRevision1 = 0x01000000u;
constexpr uint32_t kCapRevision2 = 0x02000000u;
constexpr uint32_t kCapRevision3 = 0x03000000u;
constexpr uint32_t kCapFlagEffective = 0x000001u;
// A record is one 4-byte word followed by pairs of permitted and inheritable words: one pair gives
// 4 + 8 = 12 bytes, two give 4 + 16 = 20, and revision 3 adds a 4-byte user id for 24.
constexpr int kCapRevision1Bytes = 12;
constexpr int kCapRevision2Bytes = 20;
constexpr int kCapRevision3Bytes = 24;
constexpr qint64 kFileBytesLimit = 64 * 1024;  // none of our files is anywhere near this

// A file that cannot be opened reads the same as an empty one. Callers that need the difference
// have to test for the file themselves.
QByteArray readSmall(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(kFileBytesLimit) : QByteArray();
}

// Gives -1 for a missing file, for text that is no number and for a negative number, so -1 always
// stands for "unknown" and 0 stays a real value.
qint64 readNumber(const QString& path)
{
    bool ok = false;
    const qint64 value = readSmall(path).trimmed().toLongLong(&ok);
    return ok && value >= 0 ? value : -1;
}

// Compares whole lines without their outer blanks, so a setting that was commented out with "#"
// does not count as present.
bool hasLine(const QString& path, const QByteArray& line)
{
    for (const QByteArray& each : readSmall(path).split('\n'))
        if (each.trimmed() == line)
            return true;
    return false;
}

// Builds the word from its highest byte down, whatever the byte order of the machine: 01 00 00 02
// gives 0x02000001. The caller makes sure that four bytes exist from `at` on.
uint32_t littleEndianWord(const QByteArray& bytes, int at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

QByteArray udevRule(bool plugdev)
{
    return QByteArray(kUdevRuleStart) + (plugdev ? kUdevRulePlugdev : "") + kUdevRuleEnd;
}

}  // namespace

// Returns the program's exit code, -2 when the program is not installed, or -1 when it did not
// start, took over a minute or crashed. For -2 the text is already an encoded problem, which run()
// passes on as it is; otherwise it is plain output.
int CameraHostSetup::runSystemProgram(const QString& name, const QStringList& arguments, QString* errors)
{
    const QString program = CameraHostSetup::systemProgram(name);
    if (program.isEmpty()) {
        *errors = HostProblems::encode(HostProblems::kNotInstalled, {name});
        return -2;
    }
    QProcess process;
    // Error output is merged in, so the one read at the end also holds what the program complained
    // about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Nothing of the caller's environment reaches the system programs.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(60000)) {
        *errors = process.errorString();
        // The error text was taken before this, because killing the process would replace it with
        // the text of a crash. The second wait collects the ended process.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    *errors = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool CameraHostState::rmemEnough() const
{
    // An unreadable limit is -1 and so counts as too small.
    return rmemMax >= CameraHostSetup::kRmemTarget;
}

bool CameraHostState::usbfsEnough() const
{
    // For the kernel 0 means no limit at all, which is enough. An unreadable value is -1 and is
    // not.
    return usbfsMemoryMb == 0 || usbfsMemoryMb >= CameraHostSetup::kUsbfsTargetMb;
}

bool CameraHostState::gigeAnyInPlace() const
{
    // One part is enough here, since a half-done Install also leaves something for Uninstall to
    // remove.
    return sysctlFilePresent || packetCapability == Capability::Granted;
}

bool CameraHostState::usbAnyInPlace() const
{
    return udevRulePresent;
}

bool CameraHostState::usbSeatAccess() const
{
    // Either rule gives the users of the seat access: the one written by Install or the one that
    // comes with the programs.
    return udevRulePresent || !seatAccessRule.isEmpty();
}

bool CameraHostState::gigeInstalled() const
{
    // Both the value in force and the file are required: the value alone is lost at the next
    // start, and the file alone may not have been applied yet. A missing client program counts as
    // not installed.
    return rmemEnough() && sysctlFilePresent &&
           (packetCapability == Capability::Granted || packetCapability == Capability::NotNeeded);
}

bool CameraHostState::usbInstalled() const
{
    return udevRulePresent && usbfsEnough();
}

// Finds a program by its bare name in the fixed folders, never through PATH. A name with a slash
// or a leading dot is refused, so "../sysctl" gives an empty string, as does a program that is not
// there.
QString CameraHostSetup::systemProgram(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    if (!plain.match(name).hasMatch() || name.startsWith(QLatin1Char('.')))
        return QString();
    for (const char* folder : kProgramFolders) {
        const QFileInfo candidate(QLatin1String(folder) + QLatin1Char('/') + name);
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.filePath();
    }
    return QString();
}

// Decided when the program is built. Without the macro the capability is neither checked nor set,
// and readState() reports it as not needed.
bool CameraHostSetup::sdkUsesPacketSocket()
{
#ifdef DORV_SDK_PACKET_SOCKET
    return true;
#else
    return false;
#endif
}

QString CameraHostSetup::operationWord(Operation operation)
{
    switch (operation) {
    case InstallGige:
        return QStringLiteral("install-gige");
    case UninstallGige:
        return QStringLiteral("uninstall-gige");
    case InstallUsb:
        return QStringLiteral("install-usb");
    case UninstallUsb:
        return QStringLiteral("uninstall-usb");
    }
    return QString();
}

bool CameraHostSetup::operationFromWord(const QString& word, Operation* operation)
{
    // Goes through operationWord(), so the two directions cannot drift apart. A new operation has
    // to be added to this list as well, or its word is not recognised. For an unknown word
    // *operation stays untouched.
    for (Operation each : {InstallGige, UninstallGige, InstallUsb, UninstallUsb}) {
        if (word == operationWord(each)) {
            *operation = each;
            return true;
        }
    }
    return false;
}

// An empty root means the real system, and an empty client path means the capture program beside
// the running one. That default does not lie under the root. The runner and the library list are
// members that start as this class's own functions.
CameraHostSetup::CameraHostSetup(const QString& root, const QString& clientProgram)
    : m_root(QDir::cleanPath(root.isEmpty() ? QStringLiteral("/") : root)),
      m_client(clientProgram.isEmpty()
                   ? QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kClientName)
                   : clientProgram),
      m_runner(runSystemProgram),
      m_libraries(listLibraries)
{
}

QString CameraHostSetup::sysctlFile() const
{
    // With the root "/" the joined text begins with two slashes; cleanPath() makes them one. The
    // other path functions rely on the same.
    return QDir::cleanPath(m_root + QLatin1String(kSysctlName));
}

QString CameraHostSetup::udevRuleFile() const
{
    return QDir::cleanPath(m_root + QLatin1String(kUdevRuleName));
}

QString CameraHostSetup::rmemMaxFile() const
{
    return QDir::cleanPath(m_root + QLatin1String(kRmemMaxName));
}

QString CameraHostSetup::usbfsMemoryFile() const
{
    return QDir::cleanPath(m_root + QLatin1String(kUsbfsMemoryName));
}

QString CameraHostSetup::seatAccessRuleFile() const
{
    for (const char* folder : kUdevRuleFolders) {
        const QString path =
            QDir::cleanPath(m_root + QLatin1String(folder) + QLatin1Char('/') + QLatin1String(kSeatRuleName));
        // Where a link points is what udev reads: a link to /dev/null reads as empty.
        if (QFileInfo(path).isSymLink() || QFileInfo::exists(path))
            return hasLine(path, kSeatRuleLine) ? path : QString();
    }
    return QString();
}

QByteArray CameraHostSetup::seatAccessRuleLine()
{
    return kSeatRuleLine;
}

// A previous value of 0 or -1 is left out, and Uninstall then finds nothing to restore. The note
// is a comment line, which sysctl skips.
QByteArray CameraHostSetup::sysctlContent(qint64 previousRmemMax)
{
    QByteArray text =
        "# Written by the DORV CAPTURE driver installation tool; its Uninstall removes it.\n"
        "# GigE Vision camera streams: a 1 Gbit/s stream delivers up to 125 MB a second, and a socket\n"
        "# receive buffer of 32 MiB holds about a quarter of a second of it, so no frame is lost while\n"
        "# the receiving thread is held up.\n";
    if (previousRmemMax > 0)
        text += kRmemBefore + QByteArray::number(previousRmemMax) + '\n';
    return text + kSysctlSetting + '\n';
}

bool CameraHostSetup::hasPlugdevGroup() const
{
    // The colon belongs to the comparison, so that a group named "plugdev2" is not taken for it.
    for (const QByteArray& line : readSmall(QDir::cleanPath(m_root + QLatin1String(kGroupName))).split('\n'))
        if (line.startsWith("plugdev:"))
            return true;
    return false;
}

QByteArray CameraHostSetup::udevRuleContent(qint64 previousUsbfsMb, bool plugdev)
{
    QByteArray text =
        "# Written by the DORV CAPTURE driver installation tool; its Uninstall removes it.\n"
        "# USB3 Vision cameras (interface class EF, subclass 05): the users of the seat (and of the\n"
        "# plugdev group, where there is one) may open them, and the kernel's usbfs memory limit becomes\n"
        "# 1000 MB, so that the frames a camera's stream keeps queued fit (the usual 16 MB do not).\n";
    // Unlike for the receive limit, 0 is noted too, since "no limit" is a setting that Uninstall
    // has to bring back.
    if (previousUsbfsMb >= 0)
        text += kUsbfsBefore + QByteArray::number(previousUsbfsMb) + '\n';
    return text + udevRule(plugdev) + '\n';
}

// Takes one snapshot and changes nothing. Values that cannot be read come back as -1 and do not
// stop the rest.
CameraHostState CameraHostSetup::readState() const
{
    CameraHostState state;
    state.rmemMax = readNumber(rmemMaxFile());
    // "Present" means that the file holds the setting, not merely that a file of that name exists.
    state.sysctlFilePresent = hasLine(sysctlFile(), kSysctlSetting);
    state.udevRulePresent = hasLine(udevRuleFile(), udevRule(true)) || hasLine(udevRuleFile(), udevRule(false));
    state.seatAccessRule = seatAccessRuleFile();
    state.usbfsMemoryMb = readNumber(usbfsMemoryFile());
    if (!sdkUsesPacketSocket()) {
        state.packetCapability = CameraHostState::Capability::NotNeeded;
    } else if (!QFileInfo(m_client).isFile()) {
        state.packetCapability = CameraHostState::Capability::NoClient;
    } else {
        // Room for the longest known record. A longer one makes getxattr() fail, just as a missing
        // one does; both leave the record empty, which reads as Missing.
        QByteArray record(kCapRevision3Bytes, '\0');
        const ssize_t got = ::getxattr(QFile::encodeName(m_client).constData(), "security.capability",
                                       record.data(), size_t(record.size()));
        record.resize(got > 0 ? int(got) : 0);
        state.packetCapability =
            grantsNetRaw(record) ? CameraHostState::Capability::Granted : CameraHostState::Capability::Missing;
    }
    return state;
}

// Tells whether a program file with this record starts with the raw-network capability in effect.
// For example, 20 bytes beginning 01 00 00 02 are revision 2 with the effective flag, and the
// permitted word after them decides.
bool CameraHostSetup::grantsNetRaw(const QByteArray& record)
{
    // The shortest record is checked for first, because the words below are read without a range
    // check of their own.
    if (record.size() < kCapRevision1Bytes)
        return false;
    const uint32_t magic = littleEndianWord(record, 0);
    const uint32_t revision = magic & kCapRevisionMask;
    const int expected = revision == kCapRevision1   ? kCapRevision1Bytes
                         : revision == kCapRevision2 ? kCapRevision2Bytes
                         : revision == kCapRevision3 ? kCapRevision3Bytes
                                                     : -1;
    // The length has to fit the revision exactly. Without the effective flag the program would
    // start with the capability switched off, so that counts as not granted.
    if (record.size() != expected || !(magic & kCapFlagEffective))
        return false;
    // The first permitted word covers capabilities 0 to 31. CAP_NET_RAW is number 13 on Linux, so
    // its bit is 0x2000.
    const uint32_t permitted = littleEndianWord(record, int(offsetof(FileCapabilityRecord, data)));
    return (permitted >> kNetRawCapability) & 1u;
}

// True when the file and each folder above it belong to root and neither group nor others may
// write to them. The folders matter as much as the file, since whoever may write to a folder can
// put another file in its place.
bool CameraHostSetup::isAdministratorOnly(const QString& path)
{
    // Links are resolved first, so the walk follows the real location. A path that does not exist
    // gives an empty string and so false.
    QString at = QFileInfo(path).canonicalFilePath();
    if (at.isEmpty())
        return false;
    for (;;) {
        struct stat info{};
        if (::lstat(QFile::encodeName(at).constData(), &info) != 0 || info.st_uid != 0 ||
            (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
        if (at == QLatin1String("/"))
            return true;
        // Goes up one folder at a time: for /opt/app/tool the tool is checked, then /opt/app, /opt
        // and last "/", which ends the loop.
        at = QFileInfo(at).path();
    }
}

// Reads back the value noted by an Install. The first line with the marker decides, so "#
// usbfs_memory_mb before: 16" gives 16; no such line or no valid number gives -1.
qint64 CameraHostSetup::previousValue(const QString& path, const QByteArray& marker)
{
    for (const QByteArray& line : readSmall(path).split('\n')) {
        if (!line.startsWith(marker))
            continue;
        bool ok = false;
        const qint64 value = line.mid(marker.size()).trimmed().toLongLong(&ok);
        return ok && value >= 0 ? value : -1;
    }
    return -1;
}

// Runs one step and adds a line to *errors when it fails, keeping the lines already there, so that
// apply() can go on and report several failures together.
bool CameraHostSetup::run(const QString& program, const QStringList& arguments, QString* errors)
{
    QString output;
    const int code = m_runner(program, arguments, &output);
    if (code == 0)
        return true;
    // The text for -2 is already an encoded problem; encoding it again would bury it inside
    // another one.
    errors->append((code == -2 ? output
                               : HostProblems::encode(HostProblems::kRunFailed,
                                                      {program, arguments.join(QLatin1Char(' ')), output})) +
                   QLatin1Char('\n'));
    return false;
}

bool CameraHostSetup::writeFile(const QString& path, const QByteArray& content, QString* errors)
{
    // The result is not looked at here: if the folder could not be made, opening the file below
    // fails and is reported.
    QDir().mkpath(QFileInfo(path).path());
    // Written beside the target and renamed over it: the system never reads half a file.
    // Unbuffered, so that a refused write is seen before the rename.
    QSaveFile file(path);
    // The permissions are set before commit(), so the file appears under its name already readable
    // by everyone and writable by root alone. If any step fails, commit() is not reached and the
    // old file stays as it was.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(content) == content.size() &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther) &&
        file.commit())
        return true;
    errors->append(HostProblems::encode(HostProblems::kCannotWrite, {path, file.errorString()}) + QLatin1Char('\n'));
    return false;
}

bool CameraHostSetup::removeFile(const QString& path, QString* errors)
{
    QFile file(path);
    // A file that is already gone counts as removed, so Uninstall can be repeated without an
    // error.
    if (!file.exists() || file.remove())
        return true;
    errors->append(HostProblems::encode(HostProblems::kCannotRemove, {path, file.errorString()}) + QLatin1Char('\n'));
    return false;
}

bool CameraHostSetup::writeValue(const QString& path, qint64 value, QString* errors)
{
    QFile file(path);  // a kernel parameter: written in place, never replaced
    if (file.open(QIODevice::WriteOnly) && file.write(QByteArray::number(value) + '\n') > 0) {
        // write() may only have filled the buffer. The kernel's refusal of a value shows when
        // close() flushes it, so the error is looked at after closing.
        file.close();
        if (file.error() == QFileDevice::NoError)
            return true;
    }
    errors->append(HostProblems::encode(HostProblems::kCannotWrite, {path, file.errorString()}) + QLatin1Char('\n'));
    return false;
}

// Gives the reason why the client program may not get the capability, or an empty string when it
// may. The capability applies to all code that runs in the program, so its libraries have to meet
// the same ownership rule as the program itself.
QString CameraHostSetup::capabilityRefusal() const
{
    if (!QFileInfo(m_client).isFile())
        return HostProblems::encode(HostProblems::kNoClient, {m_client});
    if (!isAdministratorOnly(m_client))
        return HostProblems::encode(HostProblems::kClientNotSafe, {m_client});
    QStringList libraries;
    if (!m_libraries(m_client, &libraries))
        return HostProblems::encode(HostProblems::kLibrariesUnknown, {m_client});
    for (const QString& library : libraries)
        if (!isAdministratorOnly(library))
            return HostProblems::encode(HostProblems::kLibraryNotSafe, {m_client, library});
    return QString();
}

bool CameraHostSetup::listLibraries(const QString& program, QStringList* libraries)
{
    // The loader's own list of what it would map for the program, as the administrator starts
    // it (ldd maps the libraries and runs none of their code).
    QProcess process;
    const QString ldd = systemProgram(QStringLiteral("ldd"));
    if (ldd.isEmpty())
        return false;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/sbin:/usr/bin:/sbin:/bin"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(ldd, {program});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    // From here on the list is filled line by line and may be incomplete when false is returned,
    // so callers may use it only after true.
    libraries->clear();
    for (const QByteArray& raw : process.readAllStandardOutput().split('\n')) {
        const QByteArray line = raw.trimmed();
        // These entries are supplied by the kernel and have no file to check.
        if (line.isEmpty() || line.startsWith("linux-vdso") || line.startsWith("linux-gate"))
            continue;
        // With one library unresolved the list would not be whole, so the whole answer is refused.
        if (line.contains("not found"))
            return false;
        // "libc.so.6 => /lib/libc.so.6 (0x7f00)" gives the path after the arrow. The loader's own
        // line has no arrow and begins with its path. The address in brackets is cut off in both
        // cases.
        const int arrow = line.indexOf("=> ");
        QByteArray path = arrow >= 0 ? line.mid(arrow + 3) : line;
        path = path.left(path.indexOf(" (")).trimmed();
        // Anything else that is no absolute path, such as the text for a statically linked
        // program, is refused rather than skipped.
        if (!path.startsWith('/'))
            return false;
        libraries->append(QFile::decodeName(path));
    }
    return !libraries->isEmpty();
}

void CameraHostSetup::reloadUdev(QString* errors)
{
    // The trigger makes udev apply its rules to cameras already plugged in, so it makes sense only
    // after the rules were read again. Its "change" action is one of the two that the rule reacts
    // to.
    if (run(QStringLiteral("udevadm"), {QStringLiteral("control"), QStringLiteral("--reload")}, errors))
        run(QStringLiteral("udevadm"),
            {QStringLiteral("trigger"), QStringLiteral("--action=change"), QStringLiteral("--subsystem-match=usb"),
             QLatin1String(kUdevTriggerMatch)},
            errors);
}

// The return value depends only on whether *errors stayed empty, so a step that fails has to add
// its text there. Steps after the first write are not undone when a later one fails.
bool CameraHostSetup::apply(Operation operation, QString* errors)
{
    errors->clear();
    // Read before anything changes: the comparisons below need the values that were in force
    // before this operation.
    const CameraHostState state = readState();
    switch (operation) {
    case InstallGige: {
        // The capability is checked before anything is written: an Install that cannot be whole
        // changes nothing.
        const bool wantCapability =
            sdkUsesPacketSocket() && state.packetCapability != CameraHostState::Capability::Granted;
        const QString refusal = wantCapability ? capabilityRefusal() : QString();
        if (!refusal.isEmpty()) {
            errors->append(refusal);
            break;
        }
        // A second Install keeps the value from before the first one.
        const qint64 before = QFile::exists(sysctlFile()) ? previousValue(sysctlFile(), kRmemBefore) : state.rmemMax;
        // On a first Install with a limit of 212992 that number is noted. A second Install finds
        // the file and carries 212992 over, although 33554432 is in force by then. The file is
        // loaded only if it could be written.
        if (writeFile(sysctlFile(), sysctlContent(before), errors))
            run(QStringLiteral("sysctl"), {QStringLiteral("-p"), sysctlFile()}, errors);
        if (wantCapability)
            run(QStringLiteral("setcap"), {QStringLiteral("cap_net_raw+ep"), m_client}, errors);
        break;
    }
    case UninstallGige: {
        // Has to be read before the file is removed, as the note exists nowhere else. Without a
        // note the limit in force is left alone.
        const qint64 before = previousValue(sysctlFile(), kRmemBefore);
        if (removeFile(sysctlFile(), errors) && before > 0 && state.rmemMax != before)
            run(QStringLiteral("sysctl"), {QStringLiteral("-w"), QStringLiteral("net.core.rmem_max=%1").arg(before)},
                errors);
        // "-r" removes the file's whole capability record, not just the one set by Install.
        if (state.packetCapability == CameraHostState::Capability::Granted && isAdministratorOnly(m_client))
            run(QStringLiteral("setcap"), {QStringLiteral("-r"), m_client}, errors);
        break;
    }
    case InstallUsb: {
        // As for the receive limit, an existing file hands on its old note, so the 1000 MB set by
        // an earlier Install is not mistaken for the original value.
        const qint64 before =
            QFile::exists(udevRuleFile()) ? previousValue(udevRuleFile(), kUsbfsBefore) : state.usbfsMemoryMb;
        if (writeFile(udevRuleFile(), udevRuleContent(before, hasPlugdevGroup()), errors)) {
            // The rule raises the limit only when a camera event arrives. Writing it here as well
            // makes it count at once.
            if (!state.usbfsEnough())
                writeValue(usbfsMemoryFile(), kUsbfsTargetMb, errors);
            reloadUdev(errors);
        }
        break;
    }
    case UninstallUsb: {
        const qint64 before = previousValue(udevRuleFile(), kUsbfsBefore);
        // The old limit is written back only after the rule is gone; if the rule cannot be
        // removed, the limit stays with it.
        if (removeFile(udevRuleFile(), errors)) {
            // 0 is a noted value like any other and is restored; only -1, for no note, is passed
            // over.
            if (before >= 0 && state.usbfsMemoryMb != before)
                writeValue(usbfsMemoryFile(), before, errors);
            reloadUdev(errors);
        }
        break;
    }
    }
    *errors = errors->trimmed();
    return errors->isEmpty();
}
