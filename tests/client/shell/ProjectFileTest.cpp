// The project file reader: what the cameras' export threads write is read back block by
// block, and a broken or hostile file is refused whole, before any camera is touched.
#include "ProjectFile.h"

#include "TestEnvironment.h"
#include "ZELFeatureImExThread.h"

#include <QFile>

#include <atomic>

#include <unistd.h>

#include <gtest/gtest.h>

// The sanitizers let a test see every allocation; without one these tests are skipped.
extern "C" __attribute__((weak)) int __sanitizer_install_malloc_and_free_hooks(
    void (*onMalloc)(const volatile void*, size_t), void (*onFree)(const volatile void*));

namespace {

// Once installed, the hooks stay in place, so this flag limits the recording to the time `work`
// runs. It is atomic because the hooks are called on whichever thread allocates.
std::atomic<bool> g_watching{false};
// The largest single request seen, not a running total: requests of 100, 700 and 300 bytes leave
// 700 here.
std::atomic<size_t> g_largestAllocation{0};

// Runs inside the allocator, so it must not allocate itself, or it would call itself again; it
// touches nothing but the two atomics.
void noteAllocation(const volatile void*, size_t size)
{
    if (!g_watching.load())
        return;
    size_t seen = g_largestAllocation.load();
    // A failed exchange reloads `seen` with the current maximum. With size 500 and seen 100, if
    // another thread stores 800 first, `seen` becomes 800 and the loop ends, so a larger value is
    // not overwritten.
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
    }
}

// The hooks are installed as a pair; frees do not change the largest request, so there is nothing
// to record.
void noteFree(const volatile void*) {}

// The largest single allocation `work` makes, or 0 when allocations cannot be watched.
template <typename Work>
size_t largestAllocationOf(Work work)
{
    // The weak symbol is null without a sanitizer, so its address is tested before the call. Being
    // static, the result is kept and later calls do not install the pair a second time.
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks &&
                               __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
    if (!hooked)
        return 0;
    // Reset before the flag goes up, so an earlier measurement's maximum cannot carry over.
    g_largestAllocation = 0;
    g_watching = true;
    work();
    g_watching = false;
    return g_largestAllocation.load();
}

// A feature set as the export thread writes it.
QString featureSet(const QString& model, const QString& exposure)
{
    return ZELFeatureImExThread::FormatHead(1, model) +
           ZELFeatureImExThread::FormatFeatureElement(QStringLiteral("ExposureTime"), QStringLiteral("Float"),
                                                      exposure) +
           ZELFeatureImExThread::FormatTail();
}

// Encoded as UTF-8 because Parse takes the file's raw bytes, not a QString.
QByteArray block(const QString& serial, const QString& text)
{
    return ZELFeatureImExThread::FormatProjectBlock(serial, text).toUtf8();
}

// The client's own markers, for putting together by hand the blocks that FormatProjectBlock would
// not write.
const QByteArray kKey = QByteArray(ZELFeatureImExThread::kFeatureBagKeyMarker);
const QByteArray kData = QByteArray(ZELFeatureImExThread::kFeatureBagDataMarker);

class ProjectFileTest : public dorvtest::IsolatedTest
{
};

TEST_F(ProjectFileTest, BlocksOfTheExportThreadsReadBackInFileOrder)
{
    const QString first = featureSet(QStringLiteral("GC-1"), QStringLiteral("1000"));
    // The accented letter takes two bytes in UTF-8, so the comparison below also shows that the
    // text is decoded properly.
    const QString second = featureSet(QStringLiteral("UC-2 \u00e9"), QStringLiteral("2500.5"));
    QVector<ProjectBlock> blocks;
    // Nothing separates the two blocks: the key marker of the second is what ends the first.
    ASSERT_EQ(ProjectFile::Parse(block(QStringLiteral("SN-A"), first) + block(QStringLiteral("SN-B"), second),
                                 &blocks),
              ProjectFile::Status::Ok);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].serial, QStringLiteral("SN-A"));
    EXPECT_EQ(blocks[0].featureText, first) << "the feature text is handed on unchanged";
    EXPECT_EQ(blocks[1].serial, QStringLiteral("SN-B"));
    EXPECT_EQ(blocks[1].featureText, second);
}

TEST_F(ProjectFileTest, SerialIsTrimmedAndBlankPiecesAreSkipped)
{
    const QString text = featureSet(QStringLiteral("GC-1"), QStringLiteral("1000"));
    QVector<ProjectBlock> blocks;
    // Three pieces follow from the three key markers: the real block, one of blanks only, and an
    // empty one at the very end. Only the first yields a block.
    ASSERT_EQ(ProjectFile::Parse(block(QStringLiteral(" \r\n SN-A\t "), text) + kKey + " \r\n\t " + kKey,
                                 &blocks),
              ProjectFile::Status::Ok);
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].serial, QStringLiteral("SN-A"));
}

TEST_F(ProjectFileTest, BrokenFilesAreRefusedWhole)
{
    const QByteArray good = block(QStringLiteral("SN-A"), featureSet(QStringLiteral("GC-1"), QStringLiteral("1")));
    const QByteArray goodText = featureSet(QStringLiteral("GC-1"), QStringLiteral("1")).toUtf8();
    QByteArray newlineMarkers = good;
    // This changes the markers along with the text, so they no longer match byte for byte and the
    // expected status is Malformed, not NotFeatureSet.
    newlineMarkers.replace("\r\n", "\n");
    const struct {
        const char* name;
        // A QByteArray can hold zero bytes. The binary case passes its length, 12 with the
        // terminator, because its first byte is zero and it would otherwise count as an empty
        // file. In the cut marker case, 4 is the length of "SN-A" and 10 the bytes kept of the
        // second marker.
        QByteArray bytes;
        ProjectFile::Status status;
    } cases[] = {
        {"empty file", QByteArray(), ProjectFile::Status::NoBlock},
        {"blanks only", QByteArray(" \r\n\t\n"), ProjectFile::Status::NoBlock},
        {"not a project at all", QByteArray("<Features><Feature/></Features>"), ProjectFile::Status::Malformed},
        {"binary bytes", QByteArray("\x00\xff\xfe\x01garbage", 12), ProjectFile::Status::Malformed},
        {"markers with bare line feeds", newlineMarkers, ProjectFile::Status::Malformed},
        {"block without its second marker", kKey + "SN-A" + goodText, ProjectFile::Status::Malformed},
        {"block with two second markers", kKey + "SN-A" + kData + goodText + kData + goodText,
         ProjectFile::Status::Malformed},
        {"valid block, then a broken piece", good + kKey + "SN-B and no data", ProjectFile::Status::Malformed},
        {"missing serial", kKey + " \r\n" + kData + goodText, ProjectFile::Status::MissingSerial},
        {"overlong serial", kKey + QByteArray(65, 'S') + kData + goodText, ProjectFile::Status::MissingSerial},
        {"feature text not XML", kKey + "SN-A" + kData + "ExposureTime=1000", ProjectFile::Status::NotFeatureSet},
        {"wrong root", block(QStringLiteral("SN-A"), QStringLiteral("<Camera><Feature/></Camera>")),
         ProjectFile::Status::NotFeatureSet},
        {"empty feature text", kKey + "SN-A" + kData, ProjectFile::Status::NotFeatureSet},
        {"truncated in the XML", good.left(good.size() - 20), ProjectFile::Status::NotFeatureSet},
        {"truncated in the second marker", good.left(kKey.size() + 4 + 10), ProjectFile::Status::Malformed},
        {"second block truncated", good + good.left(good.size() / 2), ProjectFile::Status::NotFeatureSet},
    };
    for (const auto& c : cases) {
        QVector<ProjectBlock> blocks;
        // Filled beforehand so that a refusal which clears the caller's list shows as well as one
        // which appends to it.
        blocks.append({QStringLiteral("untouched"), QString()});
        EXPECT_EQ(ProjectFile::Parse(c.bytes, &blocks), c.status) << c.name;
        ASSERT_EQ(blocks.size(), 1) << c.name << ": a refused file hands out no block";
        EXPECT_EQ(blocks[0].serial, QStringLiteral("untouched")) << c.name;
    }
}

TEST_F(ProjectFileTest, ReadRefusesMissingAndOversizeFilesUnread)
{
    QVector<ProjectBlock> blocks;
    EXPECT_EQ(ProjectFile::Read(tempPath(QStringLiteral("missing.yvcfg")), &blocks),
              ProjectFile::Status::Unreadable);

    // Sparse: the size alone refuses it, nothing is read.
    QFile huge(tempPath(QStringLiteral("huge.yvcfg")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.write(block(QStringLiteral("SN-A"), featureSet(QStringLiteral("GC-1"), QStringLiteral("1")))) >
                0);
    // One byte past the limit, the smallest size that must be refused.
    ASSERT_TRUE(huge.resize(ProjectFile::kMaxBytes + 1));
    huge.close();
    EXPECT_EQ(ProjectFile::Read(huge.fileName(), &blocks), ProjectFile::Status::TooLarge);
    EXPECT_TRUE(blocks.isEmpty());

    // The same block at its natural size is accepted, so the refusal above comes from the size and
    // not the content.
    QFile normal(tempPath(QStringLiteral("normal.yvcfg")));
    ASSERT_TRUE(normal.open(QIODevice::WriteOnly));
    normal.write(block(QStringLiteral("SN-A"), featureSet(QStringLiteral("GC-1"), QStringLiteral("1"))));
    normal.close();
    EXPECT_EQ(ProjectFile::Read(normal.fileName(), &blocks), ProjectFile::Status::Ok);
    EXPECT_EQ(blocks.size(), 1);
}

TEST_F(ProjectFileTest, ReadTakesNoMoreMemoryThanTheFileHolds)
{
    // Without the hooks the measurement returns 0, which would pass the bound below without having
    // measured anything.
    if (!__sanitizer_install_malloc_and_free_hooks)
        GTEST_SKIP() << "allocations can be watched only in a sanitizer build";
    const QByteArray bytes = block(QStringLiteral("SN-A"), featureSet(QStringLiteral("GC-1"), QStringLiteral("1")));
    QFile file(tempPath(QStringLiteral("small.yvcfg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QVector<ProjectBlock> blocks;
    // Starts as a failure, so Ok can come only from the Read inside the measured call.
    ProjectFile::Status status = ProjectFile::Status::Unreadable;
    // The file is written and closed before this, so its own buffers are not counted. A buffer of
    // the full 64 MiB would exceed the 1 MiB bound 64 times over.
    const size_t largest = largestAllocationOf([&] { status = ProjectFile::Read(file.fileName(), &blocks); });
    EXPECT_EQ(status, ProjectFile::Status::Ok);
    // Not the 64 MiB limit: the file's own size, a few times over for its text.
    EXPECT_LT(largest, size_t(1) << 20);
}

TEST_F(ProjectFileTest, ReadFromADeviceWithoutSizeStopsAtTheLimit)
{
    // A pipe reports no size: it is read in pieces, and what passes the limit is refused.
    const QByteArray bytes = block(QStringLiteral("SN-A"), featureSet(QStringLiteral("GC-1"), QStringLiteral("1")));
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The block is small enough for the pipe's buffer, so the write does not wait for a reader.
    // The write end must then be closed before Read, which would otherwise never meet the end of
    // the data.
    ASSERT_EQ(::write(fds[1], bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fds[1]);
    QVector<ProjectBlock> blocks;
    // Opening this path reaches the pipe by name, so the descriptor must stay open until Read
    // returns.
    EXPECT_EQ(ProjectFile::Read(QStringLiteral("/proc/self/fd/%1").arg(fds[0]), &blocks), ProjectFile::Status::Ok);
    ::close(fds[0]);
    EXPECT_EQ(blocks.size(), 1);
}

TEST_F(ProjectFileTest, ModelsAndValuesReadBackAsTheClientWroteThem)
{
    // Blanks, line breaks and characters no XML holds in a camera's model name and values:
    // the block reads back, and the import finds the model it compares with.
    const QString models[] = {QStringLiteral("  "), QStringLiteral("GC\r\n1"),
                              QStringLiteral("GC") + QChar(0xFFFE) + QChar(0x01) + QStringLiteral("2")};
    for (const QString& model : models) {
        // In hex because the models are blank or unprintable; two blanks show as 2020.
        SCOPED_TRACE(model.toUtf8().toHex().toStdString());
        // The blank model is also used as the value; the others get a lone carriage return, which
        // an XML parser turns into a line feed unless it is written as a character reference.
        const QString text = ZELFeatureImExThread::FormatHead(1, model) +
                             ZELFeatureImExThread::FormatFeatureElement(QStringLiteral("DeviceUserID"),
                                                                        QStringLiteral("StringReg"), model.trimmed().isEmpty() ? model : QStringLiteral("\r")) +
                             ZELFeatureImExThread::FormatTail();
        QVector<ProjectBlock> blocks;
        ASSERT_EQ(ProjectFile::Parse(block(QStringLiteral("SN-A"), text), &blocks), ProjectFile::Status::Ok);
        FeatureSetContent content;
        ASSERT_TRUE(ZELFeatureImExThread::ParseFeatureSet(blocks[0].featureText, &content));
        // Compared with the writable form, since U+FFFE and U+0001 cannot stand in XML and the
        // original model cannot come back whole.
        EXPECT_EQ(content.model, ZELFeatureImExThread::WritableText(model));
        ASSERT_EQ(content.items.size(), 1);
        // Blanks and a carriage return can be carried by XML, so the value must return exactly,
        // neither trimmed nor normalised.
        EXPECT_EQ(content.items[0].value, model.trimmed().isEmpty() ? model : QStringLiteral("\r"));
    }
}

}  // namespace
