#include "SimShared.h"

#include <QByteArray>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QString>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wox {
namespace sim {
namespace {

// Left in the state's folder once what the builds before kept was copied (or there was none):
// the copy is made once.
constexpr char kOlderCopied[] = "older-copied";

// A folder only this user can use: created 0700 when missing, else it must be a real folder of
// this user's that nobody else may enter.
bool privateFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 077) == 0;
}

std::string fileIdentity(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return "none";
    char text[160];
    std::snprintf(text, sizeof text, "%llu:%lld.%09ld:%lld.%09ld:%lld", (unsigned long long)st.st_ino,
                  (long long)st.st_mtim.tv_sec, st.st_mtim.tv_nsec, (long long)st.st_ctim.tv_sec, st.st_ctim.tv_nsec,
                  (long long)st.st_size);
    return text;
}

bool readWholeFile(const std::string& path, std::string& out)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    out.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return n == 0;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

// The whole-store lock, held for one read-modify-write. A program stopped while holding it
// must not stop the others for good: after two seconds they go ahead without it.
class StoreLock
{
public:
    explicit StoreLock(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            if (std::chrono::steady_clock::now() > giveUp)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~StoreLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // releases the lock
    }

private:
    int m_fd = -1;
};

// Serial numbers come from a user's file, as bytes of the cameras' code page: in file names and
// as the records' keys anything but ASCII letters, digits, '-' and '_' is spelt "%XX" (a JSON
// text holds only valid Unicode, and a key must come back as the same bytes).
std::string spelt(const std::string& serial)
{
    std::string name;
    for (unsigned char c : serial) {
        if ((c < 0x80 && std::isalnum(c)) || c == '-' || c == '_') {
            name += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            name += hex;
        }
    }
    return name;
}

// Whether a key is spelt as above. Builds before the cameras' code page wrote a serial's own
// text as its key, anything in it included; a key with a character spelling never leaves is one
// of theirs. (One made only of what spelling keeps, "%41" for instance, reads as spelt.)
bool isSpelt(const std::string& name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if ((c < 0x80 && std::isalnum(c)) || c == '-' || c == '_')
            continue;
        if (c != '%' || i + 2 >= name.size() || !std::isxdigit(static_cast<unsigned char>(name[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(name[i + 2])))
            return false;
        i += 2;
    }
    return true;
}

std::string unspelt(const std::string& name)
{
    std::string serial;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 2 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 2]))) {
            serial += static_cast<char>(std::stoi(name.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            serial += name[i];
        }
    }
    return serial;
}

QJsonObject toJson(const SharedCamera& c)
{
    QJsonObject o;
    o["base"] = QString::fromStdString(c.base);
    o["ip"] = double(c.ip);
    o["mask"] = double(c.mask);
    o["gateway"] = double(c.gateway);
    o["persistentIp"] = double(c.persistentIp);
    o["persistentMask"] = double(c.persistentMask);
    o["persistentGateway"] = double(c.persistentGateway);
    o["ipConfig"] = double(c.ipConfig);
    // The name is the camera's bytes, in whatever code page the program that wrote it used
    // (the tools write GBK): kept as hexadecimal, since a JSON text holds only valid Unicode.
    o["userIdBytes"] = QString::fromLatin1(QByteArray::fromStdString(c.userId).toHex());
    o["userId"] = QString::fromStdString(c.userId);  // for a reader of the file; lossy
    o["version"] = QString::fromStdString(c.version);
    o["userSetDefault"] = double(c.userSetDefault);
    o["userSets"] = double(c.userSets);
    return o;
}

SharedCamera fromJson(const QJsonObject& o)
{
    SharedCamera c;
    c.base = o["base"].toString().toStdString();
    c.ip = uint32_t(o["ip"].toDouble());
    c.mask = uint32_t(o["mask"].toDouble());
    c.gateway = uint32_t(o["gateway"].toDouble());
    c.persistentIp = uint32_t(o["persistentIp"].toDouble());
    c.persistentMask = uint32_t(o["persistentMask"].toDouble());
    c.persistentGateway = uint32_t(o["persistentGateway"].toDouble());
    c.ipConfig = uint32_t(o["ipConfig"].toDouble());
    if (o.contains("userIdBytes"))
        c.userId = QByteArray::fromHex(o["userIdBytes"].toString().toLatin1()).toStdString();
    else
        c.userId = o["userId"].toString().toStdString();
    c.version = o["version"].toString().toStdString();
    c.userSetDefault = int64_t(o["userSetDefault"].toDouble());
    c.userSets = uint64_t(o["userSets"].toDouble());
    return c;
}

}  // namespace

bool SharedCamera::operator==(const SharedCamera& o) const
{
    return base == o.base && ip == o.ip && mask == o.mask && gateway == o.gateway && persistentIp == o.persistentIp &&
           persistentMask == o.persistentMask && persistentGateway == o.persistentGateway && ipConfig == o.ipConfig &&
           userId == o.userId && version == o.version && userSetDefault == o.userSetDefault && userSets == o.userSets;
}

std::string SharedStore::defaultFolder(std::string* why)
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const std::string parent = QString(data + QStringLiteral("/DORV/Local")).toStdString();
    const std::string path = parent + "/SimCameraState";
    if (data.isEmpty() || !QDir().mkpath(QString::fromStdString(parent))) {
        if (why)
            *why = "the folder " + parent + " cannot be made";
        return std::string();
    }
    errno = 0;
    if (!privateFolder(path)) {
        if (why)
            *why = path + ": " +
                   (errno != 0 && errno != EEXIST ? std::strerror(errno) : "not a private folder of this user's");
        return std::string();
    }
    // A home that takes no new file (read-only, full) is found out now, not at the first save.
    const std::string probe = path + "/.probe" + std::to_string(static_cast<long>(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, "x", 1) != 1) {
        if (why)
            *why = path + ": " + std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        ::unlink(probe.c_str());
        return std::string();
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return path;
}

std::vector<std::string> SharedStore::olderFolders()
{
    std::vector<std::string> folders;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        folders.push_back(runtime.toStdString() + "/dorv-sim");
    folders.push_back(QDir::tempPath().toStdString() + "/dorv-sim-" +
                      std::to_string(static_cast<unsigned long>(::getuid())));
    return folders;
}

std::string SharedStore::defaultLockFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists()) {
        const std::string path = runtime.toStdString() + "/dorv-sim";
        return privateFolder(path) ? path : std::string();
    }
    const std::string path =
        QDir::tempPath().toStdString() + "/dorv-sim-" + std::to_string(static_cast<unsigned long>(::getuid()));
    return privateFolder(path) ? path : std::string();
}

SharedStore::SharedStore(std::string folder, std::string lockFolder)
    : m_folder(std::move(folder)), m_lockFolder(lockFolder.empty() ? m_folder : std::move(lockFolder))
{
}

std::string SharedStore::pathOf(const std::string& name) const
{
    return m_folder + "/" + name;
}

std::string SharedStore::lockPathOf(const std::string& name) const
{
    return m_lockFolder + "/" + name;
}

int SharedStore::adoptOlder(const std::vector<std::string>& older)
{
    if (m_folder.empty())
        return 0;
    std::lock_guard<std::mutex> lock(m_lock);
    StoreLock fileLock(pathOf("state.lock"));
    struct stat st;
    if (::stat(pathOf("state").c_str(), &st) == 0 || ::stat(pathOf(kOlderCopied).c_str(), &st) == 0)
        return 0;  // this folder has records of its own, or had its copy
    for (const std::string& folder : older) {
        if (folder.empty() || folder == m_folder)
            continue;
        // Only a private folder of this user's, as the older builds made it, is read at all.
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
            (st.st_mode & 077) != 0)
            continue;
        std::string records;
        if (!readWholeFile(folder + "/state", records))
            continue;
        // The user sets first, the records that count their saves last: a copy cut short leaves
        // no records, and the next program starts the copy again.
        const QDir from(QString::fromStdString(folder));
        for (const QString& name : from.entryList({QStringLiteral("*.userset*")}, QDir::Files)) {
            if (name.contains(QStringLiteral(".tmp")))
                continue;
            std::string image;
            if (!readWholeFile(from.filePath(name).toStdString(), image) || !writeFile(name.toStdString(), image))
                return -1;
        }
        if (!writeFile("state", records))
            return -1;
        writeFile(kOlderCopied, std::string());
        return 1;
    }
    // Nothing to copy: none is looked for again, even once the records are cleared.
    writeFile(kOlderCopied, std::string());
    return 0;
}

std::string SharedStore::fileNameOf(const std::string& serial) const
{
    const std::string name = spelt(serial);
    return name.empty() ? std::string("%") : name;
}

bool SharedStore::readRecords(std::map<std::string, SharedCamera>& records) const
{
    records.clear();
    std::string text;
    if (!readWholeFile(pathOf("state"), text))
        return false;
    const QJsonObject cameras =
        QJsonDocument::fromJson(QByteArray(text.data(), int(text.size()))).object()["cameras"].toObject();
    for (auto it = cameras.begin(); it != cameras.end(); ++it) {
        const std::string key = it.key().toStdString();
        records[isSpelt(key) ? unspelt(key) : key] = fromJson(it.value().toObject());
    }
    return true;
}

bool SharedStore::writeFile(const std::string& name, const std::string& data) const
{
    // Written beside the target and renamed over it: a reader sees the old file or the new one.
    const std::string target = pathOf(name);
    const std::string temporary = target + ".tmp" + std::to_string(static_cast<long>(::getpid()));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    errno = 0;
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done != data.size() && errno == 0)
        errno = ENOSPC;
    const bool ok = ::close(fd) == 0 && done == data.size();
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
        const int why = errno;
        ::unlink(temporary.c_str());
        errno = why;
        return false;
    }
    return true;
}

bool SharedStore::readIfChanged(std::map<std::string, SharedCamera>& records)
{
    if (m_folder.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    const std::string identity = fileIdentity(pathOf("state"));
    if (identity == m_seen)
        return false;
    m_seen = identity;
    readRecords(records);
    return true;
}

const SharedCamera* SharedStore::recordOf(const std::map<std::string, SharedCamera>& records, const CameraKeys& keys)
{
    auto it = records.find(keys.serial);
    if (it == records.end() && !keys.older.empty())
        it = records.find(keys.older);
    return it == records.end() ? nullptr : &it->second;
}

bool SharedStore::publish(const CameraKeys& keys, const SharedCamera& record)
{
    if (m_folder.empty())
        return true;
    std::lock_guard<std::mutex> lock(m_lock);
    StoreLock fileLock(pathOf("state.lock"));
    std::map<std::string, SharedCamera> records;
    readRecords(records);
    // The record under the key of this build from now on; one an older build filed stays no longer.
    if (!keys.older.empty() && keys.older != keys.serial)
        records.erase(keys.older);
    records[keys.serial] = record;
    QJsonObject cameras;
    for (const auto& entry : records)
        cameras[QString::fromStdString(spelt(entry.first))] = toJson(entry.second);
    QJsonObject root;
    root["cameras"] = cameras;
    return writeFile("state", QJsonDocument(root).toJson().toStdString());
}

void SharedStore::clear()
{
    if (m_folder.empty())
        return;
    std::lock_guard<std::mutex> lock(m_lock);
    StoreLock fileLock(pathOf("state.lock"));
    QDir folder(QString::fromStdString(m_folder));
    for (const QString& name : folder.entryList({QStringLiteral("state"), QStringLiteral("*.userset*")}, QDir::Files))
        folder.remove(name);
    m_seen.clear();
}

bool SharedStore::saveUserSet(const std::string& serial, int64_t set, const std::vector<unsigned char>& image)
{
    if (m_folder.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    return writeFile(fileNameOf(serial) + ".userset" + std::to_string(set),
                     std::string(reinterpret_cast<const char*>(image.data()), image.size()));
}

bool SharedStore::loadUserSet(const CameraKeys& keys, int64_t set, std::vector<unsigned char>& image)
{
    if (m_folder.empty())
        return false;
    const std::string suffix = ".userset" + std::to_string(set);
    std::string data;
    if (!readWholeFile(pathOf(fileNameOf(keys.serial) + suffix), data) &&
        (keys.older.empty() || !readWholeFile(pathOf(fileNameOf(keys.older) + suffix), data)))
        return false;
    image.assign(data.begin(), data.end());
    return true;
}

int SharedStore::openCameraLock(const std::string& serial)
{
    if (m_folder.empty())
        return -1;
    return ::open(lockPathOf(fileNameOf(serial) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

// ------------------------------------------------------------------ camera locks

CameraLock::~CameraLock()
{
    release();
}

void CameraLock::attach(int fd)
{
    release();
    m_fd = fd;
}

void CameraLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);  // the kernel drops the locks of the file description with it
    m_fd = -1;
    m_open = Open::None;
    m_control = false;
}

bool CameraLock::setByte(int offset, short type)
{
    struct flock f;
    std::memset(&f, 0, sizeof f);
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = offset;
    f.l_len = 1;
    return ::fcntl(m_fd, F_OFD_SETLK, &f) == 0;
}

bool CameraLock::testByte(int offset, short type) const
{
    struct flock f;
    std::memset(&f, 0, sizeof f);
    f.l_type = type;
    f.l_whence = SEEK_SET;
    f.l_start = offset;
    f.l_len = 1;
    if (::fcntl(m_fd, F_OFD_GETLK, &f) != 0)
        return true;
    return f.l_type == F_UNLCK;
}

bool CameraLock::hold(Open open, bool control)
{
    if (m_fd < 0) {
        m_open = open;
        m_control = control;
        return true;
    }
    const short openType = open == Open::None ? F_UNLCK : open == Open::Shared ? F_RDLCK : F_WRLCK;
    const short oldOpenType = m_open == Open::None ? F_UNLCK : m_open == Open::Shared ? F_RDLCK : F_WRLCK;
    if (control && !m_control && !setByte(0, F_WRLCK))
        return false;
    if (open != m_open && !setByte(1, openType)) {
        if (control && !m_control)
            setByte(0, F_UNLCK);
        setByte(1, oldOpenType);  // a failed conversion may have dropped the old lock
        return false;
    }
    if (!control && m_control)
        setByte(0, F_UNLCK);
    m_open = open;
    m_control = control;
    return true;
}

bool CameraLock::heldElsewhere(bool control, bool exclusive) const
{
    if (m_fd < 0)
        return false;
    if (control && !testByte(0, F_WRLCK))
        return true;
    return !testByte(1, exclusive ? F_WRLCK : F_RDLCK);
}

}  // namespace sim
}  // namespace wox
