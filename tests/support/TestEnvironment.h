#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace dorvtest {

// Points HOME, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR
// at a fresh folder for the whole process (removed at exit), and makes the camera SDK use
// the simulated cameras only (DORV_CAMERA_BACKENDS=sim), as every test starts with.
void isolateProcessEnvironment();

// Fixture: every test gets its own home, XDG and temporary folders, fresh and empty, and
// the simulated cameras only.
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

// Spins the event loop until `done` is true or `timeoutMs` passes; returns `done()`.
template <typename Pred>
bool waitUntil(Pred done, int timeoutMs = 5000);

}  // namespace dorvtest

#include "TestEnvironment.inl"
