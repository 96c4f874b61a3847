#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace dorvtest {

// Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR
// at a fresh folder for the whole process (removed at exit), makes the camera SDK use
// the simulated cameras only (DORV_CAMERA_BACKENDS=sim), and puts a stand-in for the
// desktop's opener (xdg-open) first on PATH, answered by how it ends (DORV_DESKTOP_OPEN_WAIT_MS
// long), as every test starts with.
void isolateProcessEnvironment();

// Fixture: every test gets its own home, XDG and temporary folders, fresh and empty, the
// simulated cameras only and a desktop opener of its own.
class IsolatedTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString homePath() const;  // the test's HOME
    QString dataHome() const;  // XDG_DATA_HOME
    QString configHome() const;  // XDG_CONFIG_HOME
    QString tempPath(const QString& name) const;  // a path inside the test's folder

private:
    std::unique_ptr<QTemporaryDir> m_root;
};

// The stand-in for xdg-open that the environment at hand puts first on PATH ends with `status`
// from now on: 3, as where none of the desktop's programs opens what it is given, until a test
// says otherwise (0: opened).
void setDesktopOpenerStatus(int status);
// From now on it stays running once started, as xdg-open does while a browser it started runs,
// until releaseDesktopOpener: then every held one ends with `status`.
void holdDesktopOpener();
void releaseDesktopOpener(int status);
// What it was asked to open so far, in order (its arguments, one entry a call).
QStringList desktopOpenerRequests();
// Whether every desktop opener the program started has ended and been answered.
bool desktopOpenersEnded();

// While it lives, no file of the process may grow past `bytes` (writes beyond fail with
// EFBIG, SIGXFSZ is ignored): a disk that fills up in the middle of a save. Process-wide:
// for tests whose own threads are the only writers.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long long m_before = 0;
    void (*m_previousHandler)(int) = nullptr;
};

// While it lives, the calling thread has none of root's power over file permissions
// (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER leave its effective set): a folder
// without write permission refuses it as it refuses any user. For a user that power was
// never there; nothing changes. Capabilities are a thread's own: other threads keep theirs.
class WithoutFileOverride
{
public:
    WithoutFileOverride();
    ~WithoutFileOverride();
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    unsigned int m_effective[2] = {0, 0};
    bool m_changed = false;
};

// Whether the process has ended: gone, or a zombie that whoever inherited it (a program
// started detached) has not reaped yet; the system's first process may take seconds to.
bool processEnded(qint64 pid);

// Under ThreadSanitizer: reads the symbols and line tables of every library the program has
// loaded now, once for the process. ThreadSanitizer symbolizes a race's stacks before it can
// match them against the suppressions (the races inside GLib, GIO and Aravis, whose locks it
// cannot see), and the first time it reads them meanwhile, holding a lock that every thread
// that sleeps or starts a thread then waits for: the whole program stands for up to seconds
// in the middle of whatever a test times. Elsewhere it does nothing.
void loadSymbolsForRaceReports();

// What the camera SDK logged into `folder`: its daily files in date order, so a test that runs
// across midnight still reads what it logged before.
QByteArray sdkLogText(const QString& folder);
// Removes the camera SDK's daily log files from `folder`.
void removeSdkLogs(const QString& folder);

// Spins the event loop until `done` is true or `timeoutMs` passes; returns `done()`.
template <typename Pred>
bool waitUntil(Pred done, int timeoutMs = 5000);

}  // namespace dorvtest

#include "TestEnvironment.inl"
