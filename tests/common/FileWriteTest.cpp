// Replacing a file whole or not at all, also when the disk takes fewer bytes than written.
#include "FileWrite.h"
#include "TestEnvironment.h"

#include <QFile>



namespace {

class FileWrite : public dorvtest::IsolatedTest
{
protected:
    QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(FileWrite, ReplacesTheFileWhole)
{
    const QString path = tempPath("settings.ini");
    ASSERT_TRUE(ZELInterface::writeFileWhole(path, "first"));
    ASSERT_TRUE(ZELInterface::writeFileWhole(path, "second, longer"));
    EXPECT_EQ(readFile(path), "second, longer");
    QString error;
    EXPECT_FALSE(ZELInterface::writeFileWhole(tempPath("no/such/folder/x"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(FileWrite, AWriteThatFallsShortKeepsTheEarlierFile)
{
    const QString path = tempPath("curve.lut");
    ASSERT_TRUE(ZELInterface::writeFileWhole(path, "earlier"));
    // Files of this process may grow to 200 bytes only: the disk takes part of the write.
    QString error;
    bool written;
    {
        dorvtest::FileSizeLimit limit(200);
        written = ZELInterface::writeFileWhole(path, QByteArray(1000, 'x'), &error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readFile(path), "earlier");
}

}  // namespace
