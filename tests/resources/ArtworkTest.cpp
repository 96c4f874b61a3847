// Every picture path the client and the tools name must be in the artwork bundle, or a
// button, a tree node or a window shows nothing. The paths are taken from the sources
// themselves, so a new button without its picture fails here.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QResource>
#include <QSet>

namespace {

// Picture paths in string literals and in style sheets: ":/ZEL/btn/refresh.png",
// "url(:/ZEL/function btn/add_hov.png)". Paths built with %1 or '+' are left to the
// table below.
QSet<QString> namedPictures()
{
    const QRegularExpression literal(QStringLiteral(R"(:/?(ZEL[A-Za-z]*/[^"%<>()]*\.(?:png|ico)))"));
    QSet<QString> paths;
    for (const char* folder : {"client", "tools", "platform", "common"}) {
        QDirIterator it(QStringLiteral(DORV_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            auto match = literal.globalMatch(text);
            while (match.hasNext())
                paths.insert(match.next().captured(1));
        }
    }
    return paths;
}

}  // namespace

TEST(ArtworkTest, EveryNamedPictureIsInTheBundle)
{
    ASSERT_TRUE(QResource::registerResource(QStringLiteral(DORV_BUNDLE)));
    QSet<QString> paths = namedPictures();
    ASSERT_FALSE(paths.isEmpty());
    // Paths the sources assemble from parts: the caption bar's and the IP tool's button looks,
    // and the device tree's state icons.
    for (const char* base : {"ZELToolBarBtn/connect", "ZELToolBarBtn/disconnect", "ZELToolBarBtn/play",
                             "ZELToolBarBtn/stop", "ZELToolBarBtn/capture", "ZELToolBarBtn/record",
                             "ZEL/btn/forceip", "ZEL/btn/refresh"}) {
        for (const char* look : {"", "_hov", "_sel", "_dis"})
            paths.insert(QLatin1String(base) + QLatin1String(look) + QStringLiteral(".png"));
    }
    for (const char* state : {"CameraFree", "CameraInUse", "CameraNoReachable", "CameraUsed", "MulticastDisConnect",
                              "MulticastConnected", "USBDisConnect", "USBInUse", "USBConnected", "USBNoReachable",
                              "USB2DisConnect", "USB2InUse", "USB2Connected", "USB2NoReachable"})
        paths.insert(QStringLiteral("ZEL/tree/") + QLatin1String(state) + QStringLiteral(".png"));

    for (const QString& path : paths) {
        QImageReader reader(QStringLiteral(":/") + path);
        const QImage image = reader.read();
        EXPECT_FALSE(image.isNull()) << qPrintable(path) << ": " << qPrintable(reader.errorString());
    }
}

TEST(ArtworkTest, ProgramIconsAreRealIconFiles)
{
    ASSERT_TRUE(QResource::registerResource(QStringLiteral(DORV_BUNDLE)));
    for (const char* name : {"ZEL", "IPConfig", "FirmUpdator", "FeatureBag", "SystemInformation", "DriverTool",
                             "NetWork"}) {
        QImageReader reader(QStringLiteral(":/ZEL/AppIcon/") + QLatin1String(name) + QStringLiteral(".ico"));
        reader.setDecideFormatFromContent(false);
        EXPECT_EQ(reader.format(), QByteArray("ico")) << name;
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(64, 64)) << name << ": " << qPrintable(reader.errorString());
    }
}
