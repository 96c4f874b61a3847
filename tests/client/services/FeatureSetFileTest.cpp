// Feature-set files and project blocks against the simulated cameras: the exact text of an
// export, a round trip into a second camera of the same model, the statuses that skip a
// feature or end a run, the model check, the order of the import passes, concurrent project
// appends and the one end signal of every run.
#include "QCameraBasicTask.h"
#include "QCameraTask.h"
#include "QCameraTaskList.h"
#include "ZELFeatureImExThread.h"
#include "ZELInterface.h"

#include "../engine/SimCameraFixture.h"

#include <QDomDocument>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

using enginetest::CameraListTest;
using enginetest::callList;
using enginetest::findCamera;
using enginetest::serialOf;

namespace {

// Every named node of a GenICam document except enumeration entries, as the feature panel
// hands them to the thread.
void collectNodes(const QDomElement& parent, QMap<QString, QDomElement>& map)
{
    // The walk is depth-first in document order, a parent before its children. A name met twice
    // keeps the element met last, because QMap::insert replaces the value.
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        // Skipping the entry skips its whole subtree as well, so nothing named below an
        // enumeration entry reaches the map.
        if (c.tagName() == QLatin1String("EnumEntry"))
            continue;
        // An element without a Name attribute adds nothing itself, but the walk still goes down
        // into it, so named nodes inside plain groups are found.
        const QString name = c.attribute(QStringLiteral("Name"));
        if (!name.isEmpty())
            map.insert(name, c);
        collectNodes(c, map);
    }
}

// A file that cannot be opened gives the same empty array as an empty file. A test that must tell
// the two apart asks QFile::exists.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Static helpers around one import or export: nodesOf supplies the nodes to export, runTask
// carries a run from its task to its end signal, featureSet and feature build import texts by
// hand, and intValue and floatValue read the camera back afterwards.
class FeatureSetTest : public CameraListTest
{
protected:
    // Without a filter the whole map is returned. With one, a name that the camera's XML lacks is
    // dropped silently, so a misspelt name shortens the export instead of failing here.
    static QMap<QString, QDomElement> nodesOf(QCameraTask* task, const QStringList& only = {})
    {
        QDomDocument xml;
        task->GetGenICamXml(xml);
        QMap<QString, QDomElement> all;
        collectNodes(xml.documentElement(), all);
        if (only.isEmpty())
            return all;
        QMap<QString, QDomElement> picked;
        for (const QString& name : only)
            if (all.contains(name))
                picked.insert(name, all.value(name));
        return picked;
    }

    // Starts one run and waits for its end signal; the result, or -1 without a signal.
    static int runTask(ZELFeatureImExThread& thread, int mode, const QString& input, int* endCount = nullptr)
    {
        // The spy is connected before the start, because a short run can emit its signal at once.
        QSignalSpy spy(&thread, &ZELFeatureImExThread::SigEndFeatureImExThread);
        // The task has to be set while the thread is idle: a task given during a run is dropped,
        // as ANewTaskDuringARunIsIgnored shows.
        thread.SetTask(mode, input);
        thread.start();
        // The spy records on the run's own thread: its list is read once the run is over.
        const bool finished = dorvtest::waitUntil([&] { return thread.isFinished(); });
        // Without a time limit, this blocks until the run is really over even when waitUntil has
        // given up, so the spy is not destroyed while a run can still record into it.
        thread.wait();
        QCoreApplication::processEvents();
        // Stored ahead of the early return, so a caller that asks for the count also gets 0 when
        // no signal came.
        if (endCount)
            *endCount = spy.count();
        // A run that overstays waitUntil gives -1 even if its signal arrived during wait().
        // Callers compare with 0 or 1, so a late or silent run fails both kinds of check.
        if (!finished || spy.isEmpty())
            return -1;
        // The signal carries the mode first and the result second. EXPECT is used because a fatal
        // assertion cannot stand in a function that returns a value.
        EXPECT_EQ(spy.at(0).at(0).toInt(), mode);
        return spy.at(0).at(1).toBool() ? 1 : 0;
    }

    // The model argument is a complete DeviceModelName element with its line break, or empty to
    // leave the element out. Nothing is escaped here, so a test can build a set with a wrong or
    // missing model.
    static QString featureSet(const QString& model, const QString& features)
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n") + model + features +
               QStringLiteral("</Features>");
    }

    // Goes through the thread class's own formatter, so hand-made import texts follow its layout
    // and escaping.
    static QString feature(const QString& name, const QString& type, const QString& value)
    {
        return ZELFeatureImExThread::FormatFeatureElement(name, type, value);
    }

    static uint32_t intValue(QCameraTask* task, const char* name)
    {
        // The struct starts zeroed, so a failed read does not hand uninitialised memory to the
        // caller. The failure is reported with the node's name and the test goes on.
        WOX_CC_INTVALUE value{};
        EXPECT_TRUE(task->GetIntegerNodeValue(QString::fromLatin1(name), &value)) << name;
        return value.nCurValue;
    }

    // Callers compare the result with EXPECT_FLOAT_EQ, which allows for the last bits of a float
    // that has been through decimal text.
    static float floatValue(QCameraTask* task, const char* name)
    {
        WOX_CC_FLOATVALUE value{};
        EXPECT_TRUE(task->GetFloatNodeValue(QString::fromLatin1(name), &value)) << name;
        return value.fCurValue;
    }
};

// One value that needs both XML escaping, for the ampersand and the angle brackets, and UTF-8, for
// a character of three bytes. The last hex escape ends at the closing bracket, which is not a hex
// digit.
const QString kUserId = QString::fromUtf8("A&B<\xe4\xb8\xad>");  // "A&B<中>"

}  // namespace

// Gives one node of each exported type a known value and compares the file byte for byte, so the
// line ends, the escaping, the number formats and the missing line break after the closing tag are
// all fixed by this test.
TEST_F(FeatureSetTest, ExportWritesEachTypeInNameOrderExactly)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->SetIntegerNodeValue("Width", 1280));
    // 2.5 has an exact binary form, so its six decimals come out as 2.500000 with no rounding in
    // play.
    ASSERT_TRUE(task->SetFloatNodeValue("Gain", 2.5f));
    ASSERT_TRUE(task->SetEnumNodeValue("PixelFormat", 17301505));
    ASSERT_TRUE(task->SetBoolNodeValue("AcquisitionFrameRateEnable", true));
    ASSERT_TRUE(task->SetStringNodeValue("DeviceUserID", kUserId));

    // The constructor takes the index that open() was given, and the thread finds its camera by
    // it.
    ZELFeatureImExThread thread(1);
    // A command, a register and the two user-set nodes are never exported.
    thread.SetNodeMap(nodesOf(task, {"Width", "Width_Reg", "PixelFormat", "Gain", "AcquisitionFrameRateEnable",
                                     "DeviceUserID", "AcquisitionStart", "UserSetSelector", "UserSetDefault"}));
    const QString path = tempPath("DV-GC2010C_SIM.yvt");
    ASSERT_EQ(runTask(thread, FEATURE_IMEX_EXPORT_FILE, path), 1);

    // The features follow the key order of the QMap, not the order of the list above. The boolean
    // is written as 1 and the enumeration as its number. The markup characters are escaped, while
    // the Chinese character stays as raw UTF-8 bytes.
    const QByteArray expected = QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n"
        "<DeviceModelName>DV-GC2010C</DeviceModelName>\r\n"
        "<Feature>\r\n<Name>AcquisitionFrameRateEnable</Name>\r\n<Type>Boolean</Type>\r\n<Value>1</Value>\r\n</Feature>\r\n"
        "<Feature>\r\n<Name>DeviceUserID</Name>\r\n<Type>StringReg</Type>\r\n<Value>A&amp;B&lt;\xe4\xb8\xad&gt;</Value>\r\n</Feature>\r\n"
        "<Feature>\r\n<Name>Gain</Name>\r\n<Type>Float</Type>\r\n<Value>2.500000</Value>\r\n</Feature>\r\n"
        "<Feature>\r\n<Name>PixelFormat</Name>\r\n<Type>Enumeration</Type>\r\n<Value>17301505</Value>\r\n</Feature>\r\n"
        "<Feature>\r\n<Name>Width</Name>\r\n<Type>Integer</Type>\r\n<Value>1280</Value>\r\n</Feature>\r\n"
        "</Features>");
    EXPECT_EQ(readFile(path), expected);
}

// Calls the static formatters directly, with no camera and no run. The first argument of
// FormatHead decides whether the model element is written: 4 writes it here and 1 does in the
// parsing test below, while 8 leaves it out.
TEST_F(FeatureSetTest, AUsb3CameraWritesItsModelAndOtherTransportsNone)
{
    EXPECT_EQ(ZELFeatureImExThread::FormatHead(4, "M<1>"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n<DeviceModelName>M&lt;1&gt;</DeviceModelName>\r\n");
    EXPECT_EQ(ZELFeatureImExThread::FormatHead(8, "M"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n");
    // The serial stands on its own line between the key line and the data line, and the feature
    // text follows without escaping. A reader splits at those two lines, so a changed block would
    // no longer be found in existing projects.
    EXPECT_EQ(ZELFeatureImExThread::FormatProjectBlock("S1", "<x/>"),
              "\r\n7d93cf56-39fb-424b-94d0-1d10f6057f2f\r\nS1\r\n34be7aa9-f6a1-4a50-9edf-8205286ad0c9\r\n<x/>");
}

TEST_F(FeatureSetTest, ASetRoundTripsIntoASecondCameraOfTheSameModel)
{
    // Two colour GigE cameras of one model.
    {
        // QSettings writes its pending changes when it is destroyed, so the inner block puts the
        // new camera list on disk before the simulator is reset and enumerated.
        QSettings ini(ZELInterface::programDataPath() + "/SimCameras.ini", QSettings::IniFormat);
        ini.setValue("Cameras/Count", 2);
        ini.setValue("Camera1/Model", "GigEColor");
        ini.setValue("Camera2/Model", "GigEColor");
    }
    WOXSIM_Reset();
    auto list = std::make_unique<WOX_CC_DEVICE_INFO_LIST>();
    ASSERT_EQ(WOX_CC_EnumDevices(WOX_GIGE_DEVICE, list.get()), WOX_OK);
    // Fatal on purpose of safety for the next lines, which index entries 0 and 1 of the list.
    ASSERT_EQ(list->nDeviceNum, 2u);
    QCameraTask* source = open(1, list->stDeviceInfo[0]);
    QCameraTask* target = open(2, list->stDeviceInfo[1]);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);

    ASSERT_TRUE(source->SetIntegerNodeValue("Width", 1024));
    ASSERT_TRUE(source->SetIntegerNodeValue("Height", 768));
    ASSERT_TRUE(source->SetFloatNodeValue("Gain", 3.25f));
    ASSERT_TRUE(source->SetBoolNodeValue("GammaEnable", true));
    ASSERT_TRUE(source->SetFloatNodeValue("Gamma", 0.5f));
    ASSERT_TRUE(source->SetEnumNodeValue("PixelFormat", 17301505));
    ASSERT_TRUE(source->SetStringNodeValue("DeviceUserID", kUserId));

    ZELFeatureImExThread exporter(1);
    // The node map is not filtered, so the set holds far more than the seven features set above,
    // and the import must get through the rest without a fatal status.
    exporter.SetNodeMap(nodesOf(source));
    const QString path = tempPath("set.yvt");
    ASSERT_EQ(runTask(exporter, FEATURE_IMEX_EXPORT_FILE, path), 1);

    // The file was written by camera 1 and is read into camera 2. The import only goes ahead
    // because both report the same model name.
    ZELFeatureImExThread importer(2);
    ASSERT_EQ(runTask(importer, FEATURE_IMEX_IMPORT_FILE, path), 1);

    EXPECT_EQ(intValue(target, "Width"), 1024u);
    EXPECT_EQ(intValue(target, "Height"), 768u);
    EXPECT_FLOAT_EQ(floatValue(target, "Gain"), 3.25f);
    EXPECT_FLOAT_EQ(floatValue(target, "Gamma"), 0.5f);
    // Starts as the opposite of the expected value, so a read that left it untouched could not
    // pass.
    bool gamma = false;
    EXPECT_TRUE(target->GetBoolNodeValue("GammaEnable", &gamma));
    EXPECT_TRUE(gamma);
    WOX_CC_ENUMVALUE format{};
    EXPECT_TRUE(target->GetEnumNodeValue("PixelFormat", &format));
    EXPECT_EQ(format.nCurValue, 17301505u);
    QString userId;
    EXPECT_TRUE(target->GetStringNodeValue("DeviceUserID", &userId));
    EXPECT_EQ(userId, kUserId);

    // The same text from a project block applies the same way.
    ASSERT_TRUE(target->SetIntegerNodeValue("Width", 640));
    // The text mode takes the feature set itself as its input, not a path. The width was just
    // moved to 640, so reading 1024 afterwards shows that this import wrote it again.
    ZELFeatureImExThread blockImporter(2);
    ASSERT_EQ(runTask(blockImporter, FEATURE_IMEX_IMPORT_TEXT, QString::fromUtf8(readFile(path))), 1);
    EXPECT_EQ(intValue(target, "Width"), 1024u);
}

TEST_F(FeatureSetTest, BlankAndLineBreakValuesComeBackAsWritten)
{
    // A user name made of blanks or line breaks is restored as it was, through a feature-set
    // file and through a project block.
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    // These are values that XML handling easily changes: a parser turns a literal CR or CRLF into
    // LF, text made only of blanks may be dropped, and trimming would remove even the ideographic
    // space, which Qt counts as a space.
    const QString values[] = {
        QStringLiteral("   "),        QStringLiteral("\r"),     QStringLiteral("\r\n"), QStringLiteral(" \t "),
        QStringLiteral("a\r\nb\r"),    QStringLiteral("\n"),     QString(QChar(0x3000)),  // an ideographic space
        QStringLiteral(" x "),
    };
    int n = 0;
    for (const QString& value : values) {
        // The hex form names the case in a failure message, where the value itself would be
        // invisible.
        SCOPED_TRACE(value.toUtf8().toHex().toStdString());
        ASSERT_TRUE(task->SetStringNodeValue("DeviceUserID", value));
        ZELFeatureImExThread exporter(1);
        exporter.SetNodeMap(nodesOf(task, {"DeviceUserID"}));
        // Each value gets its own file, blank1.yvt, blank2.yvt and so on, so a failed export
        // cannot be hidden by the file of an earlier value.
        const QString path = tempPath(QStringLiteral("blank%1.yvt").arg(++n));
        ASSERT_EQ(runTask(exporter, FEATURE_IMEX_EXPORT_FILE, path), 1);

        // A different value goes in first. Without it, an import that did nothing would leave the
        // right value in the camera and pass.
        ASSERT_TRUE(task->SetStringNodeValue("DeviceUserID", "other"));
        ZELFeatureImExThread importer(1);
        ASSERT_EQ(runTask(importer, FEATURE_IMEX_IMPORT_FILE, path), 1);
        QString back;
        ASSERT_TRUE(task->GetStringNodeValue("DeviceUserID", &back));
        EXPECT_EQ(back, value) << "from the file";

        ASSERT_TRUE(task->SetStringNodeValue("DeviceUserID", "other"));
        const QString block = QString::fromUtf8(readFile(path));
        // The same importer runs a second time with another mode. That works because its first run
        // is over by now and the new task is accepted.
        ASSERT_EQ(runTask(importer, FEATURE_IMEX_IMPORT_TEXT, block), 1);
        ASSERT_TRUE(task->GetStringNodeValue("DeviceUserID", &back));
        EXPECT_EQ(back, value) << "from a project block";
    }
}

TEST_F(FeatureSetTest, TextsAreReadAsWrittenAndTextsNoXmlHoldsAreNotWritten)
{
    // The model element needs the same care as a value: blanks at both ends, a CRLF and markup
    // characters have to come back unchanged, since an import compares the model name.
    const QString model = QStringLiteral(" M\r\n&<1> \t");
    // The last value holds the sequence that would close a CDATA section early, and a spelt-out
    // ampersand entity that must come back as its five characters, not as one.
    const QVector<FeatureSetItem> items = {
        {QStringLiteral("Blank"), QStringLiteral("StringReg"), QStringLiteral("  ")},
        {QStringLiteral("Breaks"), QStringLiteral("StringReg"), QStringLiteral("\r\n\r")},
        {QStringLiteral("Empty"), QStringLiteral("StringReg"), QString()},
        {QStringLiteral("Marked"), QStringLiteral("StringReg"), QStringLiteral("a]]>b&amp;")},
    };
    // Head, items and tail are joined by hand and parsed straight back, so a failure here lies in
    // the text conversion and not in a camera or a run.
    QString text = ZELFeatureImExThread::FormatHead(1, model);
    for (const FeatureSetItem& item : items)
        text += ZELFeatureImExThread::FormatFeatureElement(item.name, item.type, item.value);
    text += ZELFeatureImExThread::FormatTail();
    FeatureSetContent content;
    QString error;
    ASSERT_TRUE(ZELFeatureImExThread::ParseFeatureSet(text, &content, &error)) << qPrintable(error);
    EXPECT_EQ(content.rootTag, "Features");
    EXPECT_EQ(content.model, model);
    // Checked before the loop, which indexes both lists. It also shows that an item with an empty
    // value stays in the parsed list, although an import later sets nothing for it.
    ASSERT_EQ(content.items.size(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        EXPECT_EQ(content.items[i].name, items[i].name);
        EXPECT_EQ(content.items[i].value, items[i].value) << qPrintable(items[i].name);
    }

    // Control characters, U+FFFE and U+FFFF and a lone surrogate cannot be in any XML text:
    // written, they would make the whole file unreadable.
    const QString bad = QStringLiteral("A") + QChar(0x01) + QChar(0xFFFE) + QChar(0xD800) + QStringLiteral("B") +
                        QChar(0xFFFF) + QStringLiteral("\t");
    // The tab is the only control character here that XML allows, so A, B and the tab stay and the
    // other four characters go. The surrogate is followed by B, which makes it a lone one.
    EXPECT_EQ(ZELFeatureImExThread::WritableText(bad), QStringLiteral("AB\t"));
    // Four UTF-8 bytes that become two surrogates in a QString. Together they form one valid
    // character, so a filter that judged each half alone would wrongly remove both.
    const QString pair = QString::fromUtf8("\xf0\x9f\x98\x80");
    EXPECT_EQ(ZELFeatureImExThread::WritableText(pair), pair);
}

// A camera string with characters no XML text can hold is kept: the file stays well-formed
// XML, and the value comes back into the camera as it was, from the file and from a project
// block. Values around it, with backslashes of their own, come back untouched.
TEST_F(FeatureSetTest, AValueXmlCannotHoldIsKeptAndComesBack)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    // The second value spells out a backslash, u and 0041 next to a real control character. It has
    // to come back as those characters, not as the letter A. In the last value 0x08 is forbidden
    // in XML 1.0, while 0x7F and the tab are allowed.
    const QString values[] = {
        QStringLiteral("Line") + QChar(0x01) + QStringLiteral("A"),
        QStringLiteral("C:\\u0041\\") + QChar(0x1F),
        QStringLiteral("C:\\u0041\\"),  // nothing to escape: written as it is
        QChar(0x7F) + QString(QChar(0x08)) + QStringLiteral("\t&<"),
    };
    int n = 0;
    for (const QString& value : values) {
        SCOPED_TRACE(value.toUtf8().toHex().toStdString());
        ASSERT_TRUE(task->SetStringNodeValue("DeviceUserID", value));
        // Reading the value back before the export tells a camera that alters the string from a
        // file conversion that does.
        QString stored;
        ASSERT_TRUE(task->GetStringNodeValue("DeviceUserID", &stored));
        ASSERT_EQ(stored, value) << "the camera keeps the value";
        // A second feature with nothing to escape, to show that the treatment of the string does
        // not spill over to its neighbour.
        ASSERT_TRUE(task->SetIntegerNodeValue("Width", 1280));
        ZELFeatureImExThread exporter(1);
        exporter.SetNodeMap(nodesOf(task, {"DeviceUserID", "Width"}));
        const QString path = tempPath(QStringLiteral("control%1.yvt").arg(++n));
        ASSERT_EQ(runTask(exporter, FEATURE_IMEX_EXPORT_FILE, path), 1);
        const QByteArray bytes = readFile(path);
        // The file is parsed twice. Plain QDomDocument shows that an ordinary XML reader can load
        // it, and ParseFeatureSet shows that the original characters are already restored in the
        // parsed items, before any import.
        QDomDocument dom;
        EXPECT_TRUE(dom.setContent(bytes)) << "well-formed XML";
        FeatureSetContent content;
        ASSERT_TRUE(ZELFeatureImExThread::ParseFeatureSet(QString::fromUtf8(bytes), &content));
        // DeviceUserID sorts before Width, which fixes the two indexes used below.
        ASSERT_EQ(content.items.size(), 2);
        EXPECT_EQ(content.items[0].name, "DeviceUserID");
        EXPECT_EQ(content.items[0].value, value);
        EXPECT_EQ(content.items[1].value, "1280");

        ZELFeatureImExThread importer(1);
        ASSERT_TRUE(task->SetStringNodeValue("DeviceUserID", "other"));
        ASSERT_EQ(runTask(importer, FEATURE_IMEX_IMPORT_FILE, path), 1);
        QString back;
        ASSERT_TRUE(task->GetStringNodeValue("DeviceUserID", &back));
        EXPECT_EQ(back, value) << "from the file";

        ASSERT_TRUE(task->SetStringNodeValue("DeviceUserID", "other"));
        ASSERT_EQ(runTask(importer, FEATURE_IMEX_IMPORT_TEXT, QString::fromUtf8(bytes)), 1);
        ASSERT_TRUE(task->GetStringNodeValue("DeviceUserID", &back));
        EXPECT_EQ(back, value) << "as a project hands it over";
    }
}

TEST_F(FeatureSetTest, ReadStatusesSkipAFeatureOrEndTheExportWithoutAFile)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    const QMap<QString, QDomElement> nodes = nodesOf(task, {"Gain", "Height", "Width"});

    // A tolerated status leaves out the one feature and the run still succeeds. Any other listed
    // status ends the run with a failed result.
    struct Case {
        unsigned status;
        bool tolerated;
    };
    // The run from 0x80000100 to 0x80000106 is listed in full and 0x80000107 is the first value
    // past it, so both ends of the range are pinned. 0x80000004 is tolerated on its own, between
    // fatal neighbours.
    const Case cases[] = {
        {0x80000004u, true}, {0x80000100u, true}, {0x80000101u, true}, {0x80000102u, true},
        {0x80000103u, true}, {0x80000104u, true}, {0x80000105u, true}, {0x80000106u, true},
        {0x80000107u, false}, {0x80000003u, false}, {0x80000008u, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.status, 16).toStdString());
        // A new path for each case, because the check that no file exists would be misled by the
        // file of an earlier, tolerated case.
        const QString path = tempPath(QStringLiteral("status%1.yvt").arg(++n));
        ZELFeatureImExThread thread(1);
        thread.SetNodeMap(nodes);
        // The first integer read in name order is "Height".
        WOXSIM_FailNextCall("WOX_CC_GetIntValue", c.status);
        // Only one call fails. Gain is read as a float and Height takes the injected status, so
        // Width, the next integer, is read normally and has to be in a tolerated export.
        const int result = runTask(thread, FEATURE_IMEX_EXPORT_FILE, path);
        EXPECT_EQ(result, c.tolerated ? 1 : 0);
        if (c.tolerated) {
            const QByteArray text = readFile(path);
            EXPECT_FALSE(text.contains("<Name>Height</Name>"));
            EXPECT_TRUE(text.contains("<Name>Gain</Name>"));
            EXPECT_TRUE(text.contains("<Name>Width</Name>"));
        } else {
            // Gain was already read when Height failed, so the absent file shows that an export
            // does not leave a partial set behind.
            EXPECT_FALSE(QFile::exists(path)) << "nothing is written";
        }
    }
}

TEST_F(FeatureSetTest, WriteStatusesAreToleratedOrEndTheImport)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    // Width is the feature whose write fails and Gain is the witness behind it, which tells
    // whether the import went on.
    const QString text = featureSet("<DeviceModelName>DV-GC2010C</DeviceModelName>\r\n",
                                    feature("Width", "Integer", "1280") + feature("Gain", "Float", "4.000000"));
    struct Case {
        unsigned status;
        bool tolerated;
    };
    const Case cases[] = {
        {0x80000004u, true}, {0x80000100u, true}, {0x80000103u, true}, {0x80000106u, true},
        {0x80000107u, false}, {0x80000000u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.status, 16).toStdString());
        // Both values are put back for each case, since a tolerated case before it has left 1280
        // and 4.0 in the camera.
        ASSERT_TRUE(task->SetIntegerNodeValue("Width", 1920));
        ASSERT_TRUE(task->SetFloatNodeValue("Gain", 1.0f));
        ZELFeatureImExThread thread(1);
        // Armed only after the set-up writes above. Armed earlier, the status would be used up by
        // the set-up of Width and the import would meet no failure.
        WOXSIM_FailNextCall("WOX_CC_SetIntValue", c.status);
        EXPECT_EQ(runTask(thread, FEATURE_IMEX_IMPORT_TEXT, text), c.tolerated ? 1 : 0);
        // Tolerated: the second integer pass sets the width after all. Fatal: the import
        // stops at the width and the gain behind it stays as it was.
        EXPECT_EQ(intValue(task, "Width"), c.tolerated ? 1280u : 1920u);
        EXPECT_FLOAT_EQ(floatValue(task, "Gain"), c.tolerated ? 4.0f : 1.0f);
    }
}

TEST_F(FeatureSetTest, AnotherModelOrAMissingModelElementSetsNothing)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    // Booleans are set first in an import, so a GammaEnable that turned true would betray a run
    // that wrote before it checked the model.
    ASSERT_TRUE(task->SetBoolNodeValue("GammaEnable", false));
    const QString features = feature("GammaEnable", "Boolean", "1") + feature("Width", "Integer", "1280");
    // The second text differs from the camera's model in letter case only, so the comparison has
    // to be case-sensitive. The fifth lacks the closing root tag, and the last is an empty text.
    const QString texts[] = {
        featureSet("<DeviceModelName>DV-GM1310M</DeviceModelName>\r\n", features),
        featureSet("<DeviceModelName>dv-gc2010c</DeviceModelName>\r\n", features),
        featureSet(QString(), features),  // the first feature is taken as the model element
        featureSet(QString(), QString()),
        QStringLiteral("<Features><DeviceModelName>DV-GC2010C</DeviceModelName>"),  // broken XML
        QString(),
    };
    for (const QString& text : texts) {
        // Cleared for each text, so that the search below sees the calls of this run alone and not
        // the set-up's own write.
        WOXSIM_ClearCallList();
        ZELFeatureImExThread thread(1);
        EXPECT_EQ(runTask(thread, FEATURE_IMEX_IMPORT_TEXT, text), 0) << qPrintable(text);
        for (const QString& call : callList())
            EXPECT_FALSE(call.startsWith("WOX_CC_Set")) << qPrintable(call);
    }
    // Starts true, so a read that left it untouched would not look like the unchanged false.
    bool gamma = true;
    EXPECT_TRUE(task->GetBoolNodeValue("GammaEnable", &gamma));
    EXPECT_FALSE(gamma);

    // A missing file gives 0 and not -1: the run fails, but it still sends its end signal.
    ZELFeatureImExThread thread(1);
    EXPECT_EQ(runTask(thread, FEATURE_IMEX_IMPORT_FILE, tempPath("missing.yvt")), 0);
}

TEST_F(FeatureSetTest, ImportSetsBooleansThenEnumerationsThenValuesTwice)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    // The entries stand in mixed order. Three of them must cause no write: the one without a name,
    // the Height without a value and the one of type Command.
    const QString text = featureSet(
        "<DeviceModelName>DV-GC2010C</DeviceModelName>\r\n",
        feature("Width", "Integer", "1280") + feature("Gain", "Float", "2.000000") +
            feature("DeviceUserID", "StringReg", "x") + feature("PixelFormat", "Enumeration", "17301505") +
            feature("GammaEnable", "Boolean", "1") + feature("", "Integer", "5") + feature("Height", "Integer", "") +
            feature("AcquisitionStart", "Command", "1"));
    // Opening the camera comes before this line, so its calls are not counted with those of the
    // import.
    WOXSIM_ClearCallList();
    ZELFeatureImExThread thread(1);
    ASSERT_EQ(runTask(thread, FEATURE_IMEX_IMPORT_TEXT, text), 1);
    QStringList sets;
    for (const QString& call : callList())
        if (call.startsWith("WOX_CC_Set"))
            sets << call;
    // One boolean and one enumeration, then Width, Gain and DeviceUserID twice over: 1 + 1 + 3 + 3
    // = 8 calls. The second pass gives a value refused in the first another chance, which the test
    // of the write statuses relies on.
    EXPECT_EQ(sets, QStringList({"WOX_CC_SetBoolValue", "WOX_CC_SetEnumValue", "WOX_CC_SetIntValue",
                                 "WOX_CC_SetFloatValue", "WOX_CC_SetStringValue", "WOX_CC_SetIntValue",
                                 "WOX_CC_SetFloatValue", "WOX_CC_SetStringValue"}));
}

TEST_F(FeatureSetTest, TwoCamerasAppendWholeBlocksToOneProjectFile)
{
    QCameraTask* first = open(1, gige);
    QCameraTask* second = open(2, usb);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Only the USB camera gets this name, so its escaped form can be looked for in the blocks of
    // that camera.
    ASSERT_TRUE(second->SetStringNodeValue("DeviceUserID", kUserId));
    const QString project = tempPath("two.yvcfg");

    ZELFeatureImExThread a(1);
    ZELFeatureImExThread b(2);
    a.SetNodeMap(nodesOf(first));
    b.SetNodeMap(nodesOf(second));
    constexpr int kRounds = 4;
    for (int round = 0; round < kRounds; ++round) {
        // New spies in each round, so the expected count is one signal per thread and round.
        QSignalSpy spyA(&a, &ZELFeatureImExThread::SigEndFeatureImExThread);
        QSignalSpy spyB(&b, &ZELFeatureImExThread::SigEndFeatureImExThread);
        // Both tasks are set before either thread starts, which lets the two appends overlap as
        // far as possible.
        a.SetTask(FEATURE_IMEX_EXPORT_PROJECT, project);
        b.SetTask(FEATURE_IMEX_EXPORT_PROJECT, project);
        a.start();
        b.start();
        // The spies record on the runs' own threads: their lists are read once the runs are over.
        ASSERT_TRUE(dorvtest::waitUntil([&] { return a.isFinished() && b.isFinished(); }));
        a.wait();
        b.wait();
        ASSERT_EQ(spyA.count(), 1);
        ASSERT_EQ(spyB.count(), 1);
        EXPECT_TRUE(spyA.at(0).at(1).toBool());
        EXPECT_TRUE(spyB.at(0).at(1).toBool());
    }

    // Read back as the project reader does: split at the key marker, then at the data marker.
    const QString text = QString::fromUtf8(readFile(project));
    QStringList blocks = text.split(QString::fromLatin1(ZELFeatureImExThread::kFeatureBagKeyMarker));
    // The file opens with a marker, so the piece before it is empty and is taken off. Since a
    // block starts with a line break, an empty piece also means that the marker constant includes
    // that line break.
    ASSERT_TRUE(blocks.takeFirst().isEmpty());
    // Two cameras with four rounds each make 8 blocks. A lost append would give fewer.
    ASSERT_EQ(blocks.size(), 2 * kRounds);
    QMap<QString, int> perSerial;
    for (const QString& block : blocks) {
        const QStringList parts = block.split(QString::fromLatin1(ZELFeatureImExThread::kFeatureBagDataMarker));
        // Appends that ran into each other would leave a piece with no data marker or with more
        // than one.
        ASSERT_EQ(parts.size(), 2);
        const QString serial = parts.at(0).trimmed();
        QDomDocument xml;
        // An XML declaration must be the very first thing in a document, so the line breaks around
        // the data are trimmed before parsing.
        ASSERT_TRUE(xml.setContent(parts.at(1).trimmed())) << "a whole feature set";
        const QString model = xml.documentElement().firstChildElement().text();
        // Serial and model have to belong to the same camera. A block with the serial of one and
        // the features of the other would parse, but fail here.
        EXPECT_EQ(model, serial == QString::fromLatin1(serialOf(gige)) ? "DV-GC2010C" : "DV-UC2010C");
        ++perSerial[serial];
        if (model == "DV-UC2010C") {
            EXPECT_TRUE(parts.at(1).contains(QString::fromUtf8("A&amp;B&lt;\xe4\xb8\xad&gt;")));
        }
    }
    // Four blocks for each serial account for all 8, so no block carries another serial.
    EXPECT_EQ(perSerial.value(QString::fromLatin1(serialOf(gige))), kRounds);
    EXPECT_EQ(perSerial.value(QString::fromLatin1(serialOf(usb))), kRounds);
}

TEST_F(FeatureSetTest, EveryStartEndsInExactlyOneSignal)
{
    // No camera, an empty node map, an unknown mode: each run still reports its end once.
    ZELFeatureImExThread missing(7);
    int endCount = 0;
    EXPECT_EQ(runTask(missing, FEATURE_IMEX_EXPORT_PROJECT, tempPath("p.yvcfg"), &endCount), 0);
    EXPECT_EQ(endCount, 1);

    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    // SetNodeMap is not called. The export counts as a success and writes just the head with the
    // model and the tail.
    ZELFeatureImExThread empty(1);
    EXPECT_EQ(runTask(empty, FEATURE_IMEX_EXPORT_FILE, tempPath("empty.yvt"), &endCount), 1);
    EXPECT_EQ(endCount, 1);
    EXPECT_EQ(readFile(tempPath("empty.yvt")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n<DeviceModelName>DV-GC2010C</DeviceModelName>\r\n"
              "</Features>");

    // The run fails, yet the thread keeps the unknown number: GetMode returns it, and runTask has
    // checked that the signal carries it too.
    ZELFeatureImExThread unknown(1);
    EXPECT_EQ(runTask(unknown, 9, QString(), &endCount), 0);
    EXPECT_EQ(endCount, 1);
    EXPECT_EQ(unknown.GetMode(), 9);
}

TEST_F(FeatureSetTest, TheSdkFeatureFileTravelsThroughAProjectBlock)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(task->SetIntegerNodeValue("Width", 1280));
    const QString project = tempPath("sdk.yvcfg");
    ZELFeatureImExThread thread(1);
    // Kept in a variable instead of being asserted, because a simulator without this file support
    // makes the test skip further down.
    const int saved = runTask(thread, FEATURE_IMEX_SAVE_SDK_BLOCK, project);
    // The name ends in the camera index. It is checked before the skip, so the clean-up is also
    // tested for a save that failed.
    const QString temp = ZELInterface::userDataPath() + "/FeatureBagTempFile_1";
    EXPECT_FALSE(QFile::exists(temp)) << "the temporary file is removed";
    if (saved != 1)
        GTEST_SKIP() << "the simulated camera keeps no SDK feature file";
    const QString text = QString::fromUtf8(readFile(project));
    // Everything after the data marker is what the load mode takes as its input. It gets the
    // block's text, not the project path.
    const QStringList parts = text.split(QString::fromLatin1(ZELFeatureImExThread::kFeatureBagDataMarker));
    ASSERT_EQ(parts.size(), 2);
    // Moves the width away from the saved 1280, so that only a load that really wrote can bring it
    // back.
    ASSERT_TRUE(task->SetIntegerNodeValue("Width", 640));
    EXPECT_EQ(runTask(thread, FEATURE_IMEX_LOAD_SDK_BLOCK, parts.at(1)), 1);
    EXPECT_EQ(intValue(task, "Width"), 1280u);
    EXPECT_FALSE(QFile::exists(temp));
}

TEST_F(FeatureSetTest, ANewTaskDuringARunIsIgnored)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    const QString project = tempPath("busy.yvcfg");
    ZELFeatureImExThread thread(1);
    thread.SetNodeMap(nodesOf(task, {"Width"}));
    QSignalSpy spy(&thread, &ZELFeatureImExThread::SigEndFeatureImExThread);
    {
        // The run waits for the project lock while the test holds it.
        std::lock_guard<std::mutex> guard(ZELFeatureImExThread::ProjectFileMutex());
        thread.SetTask(FEATURE_IMEX_EXPORT_PROJECT, project);
        thread.start();
        // start() marks the thread as running before it returns, and the held lock keeps the run
        // from finishing, so this call surely meets a live run. The first mode must still be in
        // place afterwards.
        thread.SetTask(FEATURE_IMEX_EXPORT_FILE, tempPath("other.yvt"));
        EXPECT_EQ(thread.GetMode(), FEATURE_IMEX_EXPORT_PROJECT);
    }
    // This has to stand outside the block above: with the lock still held, the run could not
    // finish and the wait would time out.
    ASSERT_TRUE(dorvtest::waitUntil([&] { return thread.isFinished(); }));
    thread.wait();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), FEATURE_IMEX_EXPORT_PROJECT);
    EXPECT_TRUE(spy.at(0).at(1).toBool());
    EXPECT_TRUE(readFile(project).contains("<Name>Width</Name>"));
    // Had the second task replaced the first, its target file would be here.
    EXPECT_FALSE(QFile::exists(tempPath("other.yvt")));
}

TEST_F(FeatureSetTest, AStoppedRunWritesNothingAndStillEndsOnce)
{
    QCameraTask* task = open(1, gige);
    ASSERT_NE(task, nullptr);
    const QString project = tempPath("stopped.yvcfg");
    ZELFeatureImExThread thread(1);
    thread.SetNodeMap(nodesOf(task));
    QSignalSpy spy(&thread, &ZELFeatureImExThread::SigEndFeatureImExThread);

    // Another thread holds the project lock for a while; the run is stopped meanwhile,
    // either in its feature loop or waiting for the lock.
    std::atomic<bool> locked{false};
    std::thread holder([&] {
        std::lock_guard<std::mutex> guard(ZELFeatureImExThread::ProjectFileMutex());
        locked = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    // Waits until the holder really owns the lock. Otherwise the run could take it first and
    // append its block before it is stopped.
    while (!locked.load())
        std::this_thread::yield();
    thread.SetTask(FEATURE_IMEX_EXPORT_PROJECT, project);
    thread.start();
    // There is no wait() of the test's own before the spy is read, so the checks below need Stop()
    // to return only when the run has ended.
    thread.Stop();
    holder.join();
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.at(0).at(1).toBool());
    // A project file that was created but holds nothing passes as well. What must not be there is
    // any part of a block.
    EXPECT_FALSE(QFile::exists(project) && QFile(project).size() > 0);

    // The thread object runs again after a stop.
    EXPECT_EQ(runTask(thread, FEATURE_IMEX_EXPORT_PROJECT, project), 1);
}
