// Multi-model firmware packages: listing, cutting one board's part, and packages that do
// not hold together.
#include "Binfold.h"
#include "TestEnvironment.h"

#include <QFile>

#include <cstring>

namespace {

// Both file helpers and the calls under test resolve names through tempPath, so one short name
// means the same file to the library and to the test.
class BinfoldTest : public dorvtest::IsolatedTest
{
protected:
    // Returned by value: the temporary lives until the end of the full expression, long enough for
    // a call that takes it as a C string.
    QByteArray path(const QString& name) { return tempPath(name).toLocal8Bit(); }
    // A file that cannot be opened reads as empty, just like an empty one, so compare the result
    // with non-empty bytes or check existence separately.
    QByteArray readFile(const QString& name)
    {
        QFile f(tempPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // WriteOnly truncates, so a shorter case leaves no tail of the one before. The file closes on
    // return, before the test opens it again.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(tempPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The images differ in length (10 and 20 bytes), so a cut with the wrong offset or size shows.
    QVector<BinfoldPart> twoParts()
    {
        return {{0x1310D, QStringLiteral("DV-GM1310M"), QByteArray("mono image")},
                {0x2010C, QStringLiteral("DV-GC2010C"), QByteArray("colour image, longer")}};
    }
};

TEST_F(BinfoldTest, ListsModelsAndCutsEachPart)
{
    ASSERT_TRUE(binfoldPack(tempPath("all.dav"), twoParts()));
    // Without an array the call returns the number of models; with one it returns how many entries
    // it filled.
    EXPECT_EQ(extract_dev_type(path("all.dav"), nullptr, 0), 2);
    BinfoldModel models[2] = {};
    ASSERT_EQ(extract_dev_type(path("all.dav"), models, 2), 2);
    EXPECT_EQ(models[0].boardType, 0x1310Du);
    EXPECT_STREQ(models[0].modelName, "DV-GM1310M");
    EXPECT_EQ(models[1].boardType, 0x2010Cu);
    BinfoldModel one[1] = {};
    EXPECT_EQ(extract_dev_type(path("all.dav"), one, 1), 1);  // never more than asked for

    // binfold returns non-zero on success, unlike the SDK style of zero for success.
    ASSERT_NE(binfold(path("all.dav"), 0x2010C, path("colour.dav")), 0);
    EXPECT_EQ(readFile("colour.dav"), QByteArray("colour image, longer"));
    ASSERT_NE(binfold(path("all.dav"), 0x1310D, path("mono.dav")), 0);
    EXPECT_EQ(readFile("mono.dav"), QByteArray("mono image"));
    EXPECT_EQ(binfold(path("all.dav"), 0x4096D, path("none.dav")), 0);
    EXPECT_FALSE(QFile::exists(tempPath("none.dav")));
    EXPECT_EQ(binfold(path("all.dav"), 0x1310D, path("no/such/folder/x.dav")), 0);
}

TEST_F(BinfoldTest, LongModelNamesKeepWholeCharacters)
{
    // 31 bytes hold ten three-byte characters and one more byte: that byte is not written.
    const QString chinese = QString::fromUtf8("\xe5\xb7\xa5").repeated(12);
    // "a" and ten characters fill 1 + 30 = 31 bytes exactly. After "ab" nine characters reach 29,
    // and a tenth would need 32.
    const struct {
        QString name;
        QString listed;
    } cases[] = {
        {chinese, chinese.left(10)},
        {QStringLiteral("a") + chinese, QStringLiteral("a") + chinese.left(10)},
        {QStringLiteral("ab") + chinese, QStringLiteral("ab") + chinese.left(9)},
        {QString(40, QLatin1Char('M')), QString(31, QLatin1Char('M'))},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(binfoldPack(tempPath("names.dav"), {{0x2010C, c.name, QByteArray("image")}}));
        BinfoldModel model = {};
        ASSERT_EQ(extract_dev_type(path("names.dav"), &model, 1), 1);
        EXPECT_EQ(QString::fromUtf8(model.modelName), c.listed);
    }
}

TEST_F(BinfoldTest, RefusesPackagesThatDoNotHoldTogether)
{
    ASSERT_TRUE(binfoldPack(tempPath("good.dav"), twoParts()));
    const QByteArray good = readFile("good.dav");
    // Works on a copy, so good stays intact for the next case. Offset 8 holds the part count; the
    // first table entry starts at 16, after the header, and its fields at 36 and 40 place the
    // part.
    auto withU32 = [&](int offset, uint32_t value) {
        QByteArray b = good;
        std::memcpy(b.data() + offset, &value, 4);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"header only", good.left(16)},
        {"bad magic", QByteArray("BINFOLD2") + good.mid(8)},
        {"no parts", withU32(8, 0)},
        {"more parts than the file holds", withU32(8, 1000)},
        {"absurd part count", withU32(8, 0xFFFFFFFF)},
        {"part beyond the end", withU32(16 + 40, 0x7FFFFFFF)},
        {"part inside the table", withU32(16 + 36, 0)},
        {"truncated", good.left(good.size() - 3)},
    };
    // Listing and cutting must each refuse the package, since a caller may cut without listing
    // first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("bad.dav", c.bytes);
        EXPECT_EQ(extract_dev_type(path("bad.dav"), nullptr, 0), 0);
        EXPECT_EQ(binfold(path("bad.dav"), 0x1310D, path("out.dav")), 0);
    }
    EXPECT_EQ(extract_dev_type(path("missing.dav"), nullptr, 0), 0);
    EXPECT_EQ(extract_dev_type(nullptr, nullptr, 0), 0);
    EXPECT_FALSE(binfoldPack(tempPath("x.dav"), {}));
}

}  // namespace
