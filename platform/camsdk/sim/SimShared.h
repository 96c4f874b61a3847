// What the simulated cameras share between the programs of the suite that one user runs: their
// persistent state (IP configuration, user name, firmware version, saved user sets) and who holds
// each camera open. The state is what a camera keeps in its flash: it lives in the user's data
// folder and outlasts a restart of the computer. Who holds a camera lasts only while programs run:
// its locks live in the user's runtime folder.
//   state            the cameras' records (JSON), replaced as a whole under the lock
//   state.lock       serialises the read-modify-write of the records
//   <serial>.userset<N>   a saved user set (the camera's register image)
//   <serial>.lock    (in the lock folder) open-file-description locks: byte 0 held by the program
//                    that controls the camera, byte 1 shared by every program that has it open
//                    (exclusive when opened exclusively); the kernel drops them when a program
//                    ends, however it ends.
// Builds before kept the state in the runtime folder too; the first store of the data folder
// takes a copy of what they kept there.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace wox {
namespace sim {

// One camera's persistent state as the suite's programs share it.
struct SharedCamera {
    std::string base;  // the camera's description in SimCameras.ini the state grew from
    uint32_t ip = 0, mask = 0, gateway = 0;
    uint32_t persistentIp = 0, persistentMask = 0, persistentGateway = 0;
    uint32_t ipConfig = 0;  // WOX_IP_CFG_BIT_* of the current configuration
    std::string userId;
    std::string version;
    int64_t userSetDefault = 0;
    uint64_t userSets = 0;  // counts the saves of user sets, so that others load them again
    bool operator==(const SharedCamera& o) const;
    bool operator!=(const SharedCamera& o) const { return !(*this == o); }
};

// What a camera's record and saved user sets are filed under: its serial number as the camera
// keeps it (bytes of the cameras' code page), and, where it differs, the serial as builds before
// that code page kept it (the settings file's text in UTF-8, its first 15 characters).
struct CameraKeys {
    std::string serial;
    std::string older;
};

class SharedStore
{
public:
    // The folder of the user's persistent state: "DORV/Local/SimCameraState" in the user's data
    // folder (XDG_DATA_HOME), created private to the user. Empty, with the reason in `why`,
    // when it cannot be had (a read-only or full home, a folder somebody else may enter).
    static std::string defaultFolder(std::string* why = nullptr);
    // The folder of the locks: "dorv-sim" in XDG_RUNTIME_DIR, else a private folder of the
    // user's own in the temporary folder. Empty when neither can be had safely.
    static std::string defaultLockFolder();
    // Where builds before kept the state: the lock folders above.
    static std::vector<std::string> olderFolders();

    // An empty folder keeps everything in this process; without a lock folder the locks lie
    // in the state's folder.
    explicit SharedStore(std::string folder, std::string lockFolder = std::string());
    const std::string& folder() const { return m_folder; }
    const std::string& lockFolder() const { return m_lockFolder; }

    // Once for the folder, while it holds no records: a copy of the first of `older` that does,
    // its saved user sets, then its records (the older folder stays as it was). 1 when copied,
    // 0 when there was nothing to copy (or the copy was made before), -1 (errno telling why)
    // when the copy failed: no records were written, and the next call tries again.
    int adoptOlder(const std::vector<std::string>& older);

    // The records when they changed since the last call that returned true; false otherwise.
    bool readIfChanged(std::map<std::string, SharedCamera>& records);
    // A camera's record among those read: under its serial, else under the older key.
    static const SharedCamera* recordOf(const std::map<std::string, SharedCamera>& records, const CameraKeys& keys);
    // Writes one camera's record under its serial (and drops one under the older key). False,
    // with errno telling why, when the records could not be replaced (they stay as they were).
    bool publish(const CameraKeys& keys, const SharedCamera& record);
    // Forgets every record and saved user set (the lock files stay: others may hold them).
    void clear();

    // False, with errno telling why, when the set could not be written whole (nothing of it is left).
    bool saveUserSet(const std::string& serial, int64_t set, const std::vector<unsigned char>& image);
    // A saved user set: the file of the camera's serial, else one an older build saved.
    bool loadUserSet(const CameraKeys& keys, int64_t set, std::vector<unsigned char>& image);

    // File of a camera's open locks, opened close-on-exec; -1 when there is no folder.
    int openCameraLock(const std::string& serial);

private:
    std::string pathOf(const std::string& name) const;
    std::string lockPathOf(const std::string& name) const;
    std::string fileNameOf(const std::string& serial) const;
    bool readRecords(std::map<std::string, SharedCamera>& records) const;
    bool writeFile(const std::string& name, const std::string& data) const;

    std::mutex m_lock;  // protects m_seen; serialises this process's writers
    const std::string m_folder;
    const std::string m_lockFolder;
    std::string m_seen;  // identity of the records file last read
};

// Locks of one camera held by this program. All calls return false when another program
// holds what is asked for; without a lock file (no shared folder) everything is granted.
class CameraLock
{
public:
    CameraLock() = default;
    ~CameraLock();
    CameraLock(const CameraLock&) = delete;
    CameraLock& operator=(const CameraLock&) = delete;

    void attach(int fd);  // takes the file
    void release();       // drops every lock and the file
    // What this program holds: nothing, open (shared), open exclusively; and control.
    enum class Open { None, Shared, Exclusive };
    bool hold(Open open, bool control);
    // Whether another program holds the camera in a way that stands in the way.
    bool heldElsewhere(bool control, bool exclusive) const;

private:
    bool setByte(int offset, short type);
    bool testByte(int offset, short type) const;

    int m_fd = -1;
    Open m_open = Open::None;
    bool m_control = false;
};

}  // namespace sim
}  // namespace wox
