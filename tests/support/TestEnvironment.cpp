#include "TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace dorvtest {

namespace {

void pointEnvironmentAt(const QString& root)
{
    const QByteArray base = QDir(root).absolutePath().toUtf8();
    QDir(root).mkpath(QStringLiteral("home"));
    QDir(root).mkpath(QStringLiteral("data"));
    QDir(root).mkpath(QStringLiteral("config"));
    QDir(root).mkpath(QStringLiteral("cache"));
    QDir(root).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("HOME", base + "/home");
    qputenv("XDG_DATA_HOME", base + "/data");
    qputenv("XDG_CONFIG_HOME", base + "/config");
    qputenv("XDG_CACHE_HOME", base + "/cache");
    qputenv("XDG_RUNTIME_DIR", base + "/runtime");
}

}  // namespace

void isolateProcessEnvironment()
{
    static QTemporaryDir* processRoot = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/dorv-test-XXXXXX"));
    static struct Cleanup {
        ~Cleanup() { delete processRoot; }
    } cleanup;
    pointEnvironmentAt(processRoot->path());
}

void IsolatedTest::SetUp()
{
    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dorv-case-XXXXXX"));
    ASSERT_TRUE(m_root->isValid());
    pointEnvironmentAt(m_root->path());
}

void IsolatedTest::TearDown()
{
    isolateProcessEnvironment();
    m_root.reset();
}

QString IsolatedTest::homePath() const
{
    return m_root->path() + QStringLiteral("/home");
}

QString IsolatedTest::dataHome() const
{
    return m_root->path() + QStringLiteral("/data");
}

QString IsolatedTest::configHome() const
{
    return m_root->path() + QStringLiteral("/config");
}

QString IsolatedTest::tempPath(const QString& name) const
{
    return m_root->path() + QLatin1Char('/') + name;
}

}  // namespace dorvtest
