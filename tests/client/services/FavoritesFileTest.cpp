/*
 * Checks how the favourites map is written to and read from its XML file, down to the exact bytes.
 * The tests fill the shared map, save it, then clear or spoil it and load again, so that what
 * comes back can only stem from the file. Others write the file by hand to see what the loader
 * tolerates, what it refuses, and that a refused file leaves the map empty.
 */
#include "COMMONINTERFACE.h"
#include "LogCapture.h"
#include "TestEnvironment.h"

#include <QFile>
#include <QTextCodec>

using namespace COMMONINTERFACE;

namespace {

class FavoritesFile : public dorvtest::IsolatedTest
{
protected:
    void TearDown() override
    {
        // The map is shared by all tests in the process, so leftovers would leak into the next
        // one; some tests rely on starting with an empty map.
        getFavoritesMap().clear();
        dorvtest::IsolatedTest::TearDown();
    }

    // A file that cannot be opened and an empty file both give an empty array, so callers that
    // care must check for emptiness themselves.
    static QByteArray readFile()
    {
        QFile file(favoritesFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The assertion leaves only this helper; the calling test is marked as failed but runs on.
    static void writeFile(const QByteArray& bytes)
    {
        QFile file(favoritesFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    static QByteArray gb2312(const char* utf8)
    {
        return QTextCodec::codecForName("GB2312")->fromUnicode(QString::fromUtf8(utf8));
    }
};

}  // namespace

TEST_F(FavoritesFile, savedBytesAndRoundTrip)
{
    QMap<QString, QString>& favorites = getFavoritesMap();
    favorites.insert("Gain", u8"增益 & <dB>");
    favorites.insert("ExposureTime", "Exposure Time");
    favorites.insert(u8"A&B<C", u8"曝光");
    saveFavoritesXml();

    // Entries follow the key order of QMap, not the order of insertion, so "A&B<C" comes first
    // although it was added last.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Favorites>"
        "<Feature><Name>A&amp;B&lt;C</Name><DisplayName>" + gb2312(u8"曝光") + "</DisplayName></Feature>"
        "<Feature><Name>ExposureTime</Name><DisplayName>Exposure Time</DisplayName></Feature>"
        "<Feature><Name>Gain</Name><DisplayName>" + gb2312(u8"增益") + " &amp; &lt;dB&gt;</DisplayName></Feature>"
        "</Favorites>";
    EXPECT_EQ(readFile(), expected);

    const QMap<QString, QString> saved = favorites;
    favorites.clear();
    // The stale entry proves that loading replaces the map instead of adding to it.
    favorites.insert("Stale", "entry");
    loadFavoritesXml();
    EXPECT_EQ(favorites, saved);
}

TEST_F(FavoritesFile, saveTheDiskRefusesKeepsTheEarlierFile)
{
    QMap<QString, QString>& favorites = getFavoritesMap();
    favorites.insert("Gain", "Gain");
    saveFavoritesXml();
    const QByteArray earlier = readFile();
    ASSERT_FALSE(earlier.isEmpty());

    for (int i = 0; i < 20; ++i)
        favorites.insert(QStringLiteral("Feature%1").arg(i), QStringLiteral("Display name %1").arg(i));
    {
        // Sixteen spare bytes are far fewer than the twenty new entries need, so the save cannot
        // complete. The braces end the limit's lifetime before the file is read back.
        dorvtest::FileSizeLimit fullDisk(earlier.size() + 16);
        saveFavoritesXml();
    }
    EXPECT_EQ(readFile(), earlier);
}

TEST_F(FavoritesFile, emptyMapAndUnrepresentableCharacters)
{
    saveFavoritesXml();
    EXPECT_EQ(readFile(), QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Favorites></Favorites>"));
    getFavoritesMap().insert("x", "y");
    loadFavoritesXml();
    EXPECT_TRUE(getFavoritesMap().isEmpty());

    // Characters the file's code page lacks are written as character references and read
    // back as they were.
    const QMap<QString, QString> favorites = {{"Smile", QString::fromUtf8(u8"a\U0001F600b")},
                                              {"Euro", QString::fromUtf8(u8"\u20AC \uFFFD & <x>")}};
    getFavoritesMap() = favorites;
    saveFavoritesXml();
    // U+1F600 lies outside the 16-bit range and is written as its two surrogates, d83d and de00,
    // each as a reference of its own. Loading has to join them again for the final comparison to
    // hold.
    EXPECT_TRUE(readFile().contains("a&#xd83d;&#xde00;b"));
    EXPECT_TRUE(readFile().contains("&#xfffd; &amp; &lt;x&gt;"));
    getFavoritesMap().clear();
    loadFavoritesXml();
    EXPECT_EQ(getFavoritesMap(), favorites);
}

TEST_F(FavoritesFile, lenientReading)
{
    // Element names other than Name and DisplayName do not matter, nor does their order. An entry
    // without a display name, or with an empty one, is skipped. For repeats the later one wins,
    // both for a Name within an entry and for entries of the same name.
    writeFile("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Root>"
              "<Feature><Name>OnlyName</Name></Feature>"
              "<Feature><Name>EmptyDisplay</Name><DisplayName></DisplayName></Feature>"
              "<Item><Extra>1</Extra><DisplayName>First</DisplayName><Name>Twice</Name></Item>"
              "<Feature><Name>Twice</Name><DisplayName>Second</DisplayName></Feature>"
              "<Feature><Name>Old</Name><Name>New</Name><DisplayName>Later name wins</DisplayName></Feature>"
              "</Root>");
    loadFavoritesXml();
    const QMap<QString, QString> expected{{"Twice", "Second"}, {"New", "Later name wins"}};
    EXPECT_EQ(getFavoritesMap(), expected);
}

TEST_F(FavoritesFile, missingOrBrokenFileGivesNoFavouritesAndALogLine)
{
    for (const QByteArray& content : {QByteArray(), QByteArray("<Favorites><Feature>"), QByteArray("not xml")}) {
        // Only the default-constructed array is null, and it stands for the missing file.
        if (content.isNull())
            QFile::remove(favoritesFilePath());
        else
            writeFile(content);
        // With an entry already present, the check shows that a failed load also empties the map.
        getFavoritesMap().insert("x", "y");
        dorvtest::LogCapture log;
        loadFavoritesXml();
        EXPECT_TRUE(getFavoritesMap().isEmpty());
        EXPECT_TRUE(log.contains("<COMMONINTERFACE::loadFavoritesXml>,loadFavoritesXml failed."));
    }
}

TEST_F(FavoritesFile, deeplyNestedFileIsRefusedAtLoad)
{
    // Nested far deeper than any favourites file: the DOM would recurse once per level.
    const int depth = 30000;
    // The valid entry ahead of the nesting shows that a refused file is dropped as a whole, not
    // kept up to the point of failure.
    QByteArray nested = "<Favorites><Feature><Name>Gain</Name><DisplayName>Gain</DisplayName></Feature>";
    nested += QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) + "</Favorites>";
    writeFile(nested);
    getFavoritesMap().insert("x", "y");
    dorvtest::LogCapture log;
    loadFavoritesXml();
    EXPECT_TRUE(getFavoritesMap().isEmpty());
    EXPECT_TRUE(log.contains("<COMMONINTERFACE::loadFavoritesXml>,loadFavoritesXml failed."));

    // A file of ordinary depth still loads after it.
    getFavoritesMap().insert("Gain", "Gain");
    saveFavoritesXml();
    getFavoritesMap().clear();
    loadFavoritesXml();
    EXPECT_EQ(getFavoritesMap().value("Gain"), QString("Gain"));
}
