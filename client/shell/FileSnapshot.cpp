/*
 * Holds one file's bytes from construction on and writes them back through a temporary file on
 * request.
 */
#include "FileSnapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

FileSnapshot::FileSnapshot(const QString& path)
    : m_path(path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_content = file.readAll();
    m_existed = file.error() == QFileDevice::NoError;
}

bool FileSnapshot::Restore() const
{
    if (m_path.isEmpty())
        return false;
    // When nothing was there before, a file that is already gone counts as success.
    if (!m_existed)
        return !QFileInfo::exists(m_path) || QFile::remove(m_path);
    // Only commit() replaces the target, so an early return leaves it as it was.
    QSaveFile file(m_path);  // unbuffered: a write the disk takes only in part is seen here
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(m_content) != m_content.size())
        return false;
    return file.commit();
}
