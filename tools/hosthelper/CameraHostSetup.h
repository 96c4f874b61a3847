// What GigE Vision and USB3 Vision cameras need from a Linux host, and how it is put in place
// and taken away again. Linux needs no camera driver of its own; "installed" means:
//
// GigE Vision: the kernel lets a socket have a receive buffer of 32 MiB (net.core.rmem_max),
//   set for good by a file under /etc/sysctl.d; and, because the camera SDK streams through a
//   packet socket when the client may open one, the client program holds that capability
//   (cap_net_raw). A 1 Gbit/s stream delivers up to 125 MB a second: 32 MiB hold about a
//   quarter of a second of it, so no frame is lost while the receiving thread is held up
//   (the kernel's usual limit of about 208 KiB holds less than 2 ms).
// USB3 Vision: a udev rule lets the users of the seat (and of the "plugdev" group) open every
//   USB3 Vision camera (by its interface class EF, subclass 05, whatever its maker), and the
//   kernel's usbfs memory limit is 1000 MB: the usual 16 MB for all USB transfers in flight
//   is less than the few frames a camera's stream keeps queued (one 20-megapixel frame alone
//   is 20 MB). The package's own rule (in udev's folder of installed rules) already gives the
//   user at the seat access; Install adds the plugdev group and the memory limit.
//
// Every path lies under a root folder, "/" for the machine itself and a folder of their own
// for the tests. The programs run are fixed here and looked up only in the system's own
// program folders, never through PATH or anything a user could write.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

// The capability record the kernel keeps in a file's "security.capability" attribute
// (little-endian): revision and flags, then permitted and inheritable sets of 32 bits each
// for capabilities 0-31 and 32-63; revision 3 adds the user id of the namespace's root.
struct FileCapabilityRecord
{
    uint32_t magicEtc;
    struct
    {
        uint32_t permitted;
        uint32_t inheritable;
    } data[2];
    uint32_t rootId;  // revision 3 only
};
static_assert(sizeof(FileCapabilityRecord) == 24, "capability record layout");
static_assert(offsetof(FileCapabilityRecord, data) == 4, "capability record layout");
static_assert(offsetof(FileCapabilityRecord, rootId) == 20, "capability record layout");

struct CameraHostState
{
    enum class Capability { Granted, Missing, NoClient, NotNeeded };

    qint64 rmemMax = -1;            // live net.core.rmem_max in bytes; -1 when unreadable
    bool sysctlFilePresent = false;  // our file under /etc/sysctl.d, with our setting
    Capability packetCapability = Capability::Missing;
    bool udevRulePresent = false;  // our rule under /etc/udev/rules.d, as we write it
    // The installed package's rule that lets the user at the seat open the cameras, as udev
    // reads it (a file of that name in an earlier folder overrides it); empty when none is in force.
    QString seatAccessRule;
    qint64 usbfsMemoryMb = -1;     // live usbfs memory limit in MB (0: none); -1 when unreadable

    bool rmemEnough() const;
    bool usbfsEnough() const;
    // Something of ours is in place (what Uninstall takes away), whole or not.
    bool gigeAnyInPlace() const;
    bool usbAnyInPlace() const;
    // The user at the seat may open the cameras: by the package's rule or by ours.
    bool usbSeatAccess() const;
    bool gigeInstalled() const;
    bool usbInstalled() const;
};

class CameraHostSetup
{
public:
    static constexpr qint64 kRmemTarget = 32 * 1024 * 1024;
    static constexpr qint64 kUsbfsTargetMb = 1000;
    static constexpr int kNetRawCapability = 13;  // CAP_NET_RAW
    // True when the camera SDK's real-camera backend streams GigE Vision through a packet
    // socket where it may (Aravis does, unless told not to).
    static bool sdkUsesPacketSocket();

    enum Operation { InstallGige = 1, UninstallGige = 2, InstallUsb = 3, UninstallUsb = 4 };
    // "install-gige", ...: the words of the administrator step's command line.
    static QString operationWord(Operation operation);
    static bool operationFromWord(const QString& word, Operation* operation);

    // Runs a fixed program with its arguments, without a shell; returns its exit code (-1
    // when it could not be run, -2 when it is not installed, with that report as the output)
    // and its output.
    using Runner = std::function<int(const QString& program, const QStringList& arguments, QString* output)>;
    // The system's own program of that name (systemProgram), with an environment of nothing
    // but the system's program folders.
    static int runSystemProgram(const QString& name, const QStringList& arguments, QString* output);

    // `clientProgram`: the client whose packet-socket capability counts; empty for the
    // "DORV_CAPTURE" beside this program.
    explicit CameraHostSetup(const QString& root = QStringLiteral("/"), const QString& clientProgram = QString());

    void setRunner(Runner runner) { m_runner = std::move(runner); }
    // Lists the shared libraries the loader maps for a program (absolute paths); false when it
    // cannot tell.
    using LibraryLister = std::function<bool(const QString& program, QStringList* libraries)>;
    void setLibraryLister(LibraryLister lister) { m_libraries = std::move(lister); }
    static bool listLibraries(const QString& program, QStringList* libraries);

    QString root() const { return m_root; }
    QString clientProgram() const { return m_client; }
    QString sysctlFile() const;
    QString udevRuleFile() const;
    QString rmemMaxFile() const;
    QString usbfsMemoryFile() const;
    // The package's seat access rule in force (under the root folder); empty when there is none.
    QString seatAccessRuleFile() const;
    // The rule line of the package's seat access rule.
    static QByteArray seatAccessRuleLine();

    // The files as Install writes them; `previous` is the live value they replace, kept in
    // the file so that Uninstall can put it back.
    static QByteArray sysctlContent(qint64 previousRmemMax);
    static QByteArray udevRuleContent(qint64 previousUsbfsMb, bool plugdev);
    // The machine has a "plugdev" group (in <root>/etc/group).
    bool hasPlugdevGroup() const;
    // Why the client may not be given the packet-socket capability (one report of
    // HostProblems), empty when it may: it and every library it loads can be changed by the
    // administrator alone.
    QString capabilityRefusal() const;

    CameraHostState readState() const;

    // One operation, as the administrator: writes or removes exactly our files, puts the
    // live values in place and has the system apply them. False with the reasons (one
    // HostProblems report a line) when any step failed; the steps that can still be done are
    // done, except that an Install whose capability would be refused changes nothing.
    bool apply(Operation operation, QString* errors);

    // The capability of the record's bytes: Granted when CAP_NET_RAW is permitted and the
    // record asks for effective capabilities.
    static bool grantsNetRaw(const QByteArray& record);
    // The system program of that plain name in the system's own program folders (/usr/sbin,
    // /usr/bin, /sbin, /bin); empty when there is none or the name is not a plain name.
    static QString systemProgram(const QString& name);
    // Only the administrator may change the file and every folder above it: giving the
    // capability to a program anybody else may replace would give it to them.
    static bool isAdministratorOnly(const QString& path);

private:
    bool run(const QString& program, const QStringList& arguments, QString* errors);
    // udev reads the rules again and looks again at the devices our rule matches.
    void reloadUdev(QString* errors);
    bool writeFile(const QString& path, const QByteArray& content, QString* errors);
    bool removeFile(const QString& path, QString* errors);
    bool writeValue(const QString& path, qint64 value, QString* errors);
    static qint64 previousValue(const QString& path, const QByteArray& marker);

    QString m_root;
    QString m_client;
    Runner m_runner;
    LibraryLister m_libraries;
};
