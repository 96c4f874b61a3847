// What a file held before an operation that may fail half-way, kept in memory so that the
// file can be put back: a failed project save must not cost the user the project that was
// there before.
#pragma once

#include <QByteArray>
#include <QString>

class FileSnapshot
{
public:
    // Reads the file now; a missing or unreadable file is remembered as absent.
    explicit FileSnapshot(const QString& path);

    bool Existed() const { return m_existed; }
    // Puts the earlier content back, or removes the file when there was none before.
    // False when that cannot be done.
    bool Restore() const;

private:
    QString m_path;
    QByteArray m_content;
    bool m_existed = false;
};
