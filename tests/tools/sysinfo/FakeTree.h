#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Writes files and links of a small system tree under a test folder.
struct FakeTree
{
    QString root;

    void write(const QString& relative, const QByteArray& content) const
    {
        const QString path = root + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(content);
        }
    }
    void link(const QString& relative, const QString& target) const
    {
        const QString path = root + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile::link(target, path);
    }
};
