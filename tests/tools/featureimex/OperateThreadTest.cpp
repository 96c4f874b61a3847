// The feature import/export worker on simulated cameras: which features an export writes,
// an import that sets them back, and the failures of each step.
#include "TestEnvironment.h"
#include "FeatureSim.h"
#include "LogCapture.h"
#include "QOperateThread.h"

#include <QDir>
#include <QFile>

#include <mutex>


namespace {

// Drives one feature worker through exports and imports on simulated cameras and judges it by what
// it leaves behind: the signals it sent, the file it wrote and the gain the camera holds. SetUp
// turns the worker's signals into lines of events, so a whole run reads as one list: begin, any
// failures, end. A test sets a task on the worker, calls runToEnd, and reads events only after
// that, when the thread has finished. Events pile up across runs, so a test with a second run
// clears them first.
class OperateThreadTest : public FeatureSimTest
{
protected:
    void SetUp() override
    {
        FeatureSimTest::SetUp();
        // There is no context object in these connections, so Qt calls the lambdas directly on the
        // thread that emits. The test needs no event loop to receive them, but the list needs the
        // lock.
        QObject::connect(&worker, &QOperateThread::SigBeginThread, [this](long, uint type) {
            std::lock_guard<std::mutex> lock(m_lock);
            // The type tells the tasks apart: the tests below expect 3 for an export and 2 for an
            // import.
            events << QStringLiteral("begin %1").arg(type);
        });
        QObject::connect(&worker, &QOperateThread::SigThreadInfo, [this](long, QString text, bool failed) {
            std::lock_guard<std::mutex> lock(m_lock);
            // The flag becomes the line's first word, so one comparison checks both the text and
            // whether it was reported as a failure.
            events << (failed ? QStringLiteral("fail ") : QStringLiteral("info ")) + text;
        });
        QObject::connect(&worker, &QOperateThread::SigEndThread, [this](long, uint type, QString path) {
            std::lock_guard<std::mutex> lock(m_lock);
            // The path is the one given to the task: the folder for an export, the file for an
            // import.
            events << QStringLiteral("end %1 %2").arg(type).arg(path);
        });
    }
    // Starts the worker on the task set before and blocks until its thread ends. From then on
    // nothing adds to events, which is why the tests read the list without the lock.
    void runToEnd()
    {
        worker.start();
        // The limit is 20 seconds, stretched by waitScale, so a worker that hangs fails the test
        // instead of blocking the whole run.
        ASSERT_TRUE(worker.wait(20000 * dorvtest::waitScale()));
    }
    // Gives the whole file as UTF-8 text with its line ends untouched, since the tests compare
    // "\r\n" literally. A file that cannot be opened fails the test and reads as empty text.
    QString readAll(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(f.readAll());
    }

    QOperateThread worker;
    std::mutex m_lock;  // guards events, filled on the worker's thread
    QStringList events;
};

TEST_F(OperateThreadTest, ExportThenImportRestoresUserSetFeatures)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 4);
    const QString folder = tempPath("fs");
    QDir().mkpath(folder);
    // 6.5 differs from the 1.0 set before the import, so the last check can tell a restored gain
    // from one left alone.
    setGain(mono, 6.5f);
    worker.SetExportTask(mono, folder);
    runToEnd();
    // The name is spelled out here, model, underscore, serial number, ".yvt", where other tests
    // ask exportFileName for it. This pins the format itself.
    const QString file = folder + QStringLiteral("/DV-GM1310M_%1.yvt").arg(QString::fromLatin1(serialOf(mono)));
    // Stops the test here if the export reported a failure, before the file is read.
    ASSERT_EQ(events, (QStringList{QStringLiteral("begin 3"), QStringLiteral("end 3 ") + folder}));
    const QString text = readAll(file);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n"
                                               "<DeviceModelName>DV-GM1310M</DeviceModelName>\r\n")));
    // A float is written with six decimals, so 6.5 must appear as 6.500000.
    EXPECT_TRUE(text.contains(QStringLiteral("<Name>Gain</Name>\r\n<Type>Float</Type>\r\n<Value>6.500000</Value>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Name>Width</Name>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<Name>UserSetSelector</Name>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<Name>UserSetDefault</Name>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<Name>DeviceTemperature</Name>")));  // not a user-set feature
    EXPECT_TRUE(text.endsWith(QStringLiteral("</Features>")));

    // Moves the camera away from the exported value: 6.5 can come back only through the import.
    setGain(mono, 1.0f);
    events.clear();
    worker.SetImportTask(mono, file);
    runToEnd();
    // The whole list is compared, so even one refused feature, which would add a "fail" line,
    // breaks the test.
    EXPECT_EQ(events, (QStringList{QStringLiteral("begin 2"), QStringLiteral("end 2 ") + file}))
        << events.join(QLatin1Char('|')).toStdString();
    EXPECT_FLOAT_EQ(gainOf(mono), 6.5f);
}

TEST_F(OperateThreadTest, ExportSetFollowsTheLinksToUserSetLoad)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    // Each feature tries one way to UserSetLoad. Gain gets there by Gain_Reg, and Height by pMax
    // to HeightMax and on to HeightMax_Reg, so both belong to the set. Width names UserSetLoad
    // itself, but its register Width_Reg does not, so it stays out. Loop and LoopA point at each
    // other and lead nowhere: the walk must end and leave them out.
    const QByteArray xml =
        "<RegisterDescription>"
        "<Command Name=\"UserSetLoad\"><pValue>Load_Reg</pValue></Command>"
        "<IntReg Name=\"Gain_Reg\"><pInvalidator>UserSetLoad</pInvalidator></IntReg>"
        "<Float Name=\"Gain\"><pValue>Gain_Reg</pValue></Float>"
        "<Integer Name=\"Width\"><pValue>Width_Reg</pValue><pInvalidator>UserSetLoad</pInvalidator></Integer>"
        "<IntReg Name=\"Width_Reg\"/>"
        "<Integer Name=\"Height\"><pMax>HeightMax</pMax></Integer>"
        "<Integer Name=\"HeightMax\"><pValue>HeightMax_Reg</pValue></Integer>"
        "<IntReg Name=\"HeightMax_Reg\"><pInvalidator>UserSetLoad</pInvalidator></IntReg>"
        "<Enumeration Name=\"UserSetSelector\"><pValue>Sel_Reg</pValue></Enumeration>"
        "<IntReg Name=\"Sel_Reg\"><pInvalidator>UserSetLoad</pInvalidator></IntReg>"
        "<Integer Name=\"Loop\"><pValue>LoopA</pValue></Integer>"
        "<Integer Name=\"LoopA\"><pValue>Loop</pValue></Integer>"
        "</RegisterDescription>";
    // The length is passed beside the text. The 0 is the status of the fetch, a success, and true
    // lets the camera report the length.
    ASSERT_EQ(WOXSIM_SetScriptedXml(serialOf(mono), xml.constData(), size_t(xml.size()), 0, true), 0);
    worker.SetExportTask(mono, tempPath(QString()));
    runToEnd();
    // Width names the invalidator only in itself; the selector is kept in the set but never written.
    EXPECT_EQ(worker.exportSetNames(),
              (QStringList{QStringLiteral("Gain"), QStringLiteral("Height"), QStringLiteral("HeightMax"),
                           QStringLiteral("UserSetSelector")}));
    // The set and the file are checked apart, because UserSetSelector must be in the first and
    // missing from the second.
    const QString text = readAll(tempPath(QString()) + QStringLiteral("/") + QOperateThread::exportFileName(mono));
    EXPECT_TRUE(text.contains(QStringLiteral("<Name>Gain</Name>")));
    EXPECT_FALSE(text.contains(QStringLiteral("UserSetSelector")));
}

TEST_F(OperateThreadTest, ExportWalkVisitsEachNodeOnce)
{
    // A node whose pMin and pMax name itself, and a chain whose nodes each name the next
    // three times: followed once per path, the walk would never end.
    QByteArray xml = "<RegisterDescription>"
                     "<Command Name=\"UserSetLoad\"/>"
                     "<Integer Name=\"Self\"><pMin>Self</pMin><pMax>Self</pMax><pValue>Self_Reg</pValue></Integer>"
                     "<IntReg Name=\"Self_Reg\"><pInvalidator>UserSetLoad</pInvalidator></IntReg>"
                     "<Integer Name=\"Chain\"><pValue>C0</pValue></Integer>";
    // Builds C0 to C39, each with three links to the next. That makes 3 to the power of 40, about
    // 1.2e19, paths from C0 to the end, but only 40 nodes to visit.
    for (int i = 0; i < 40; ++i) {
        // The last node, C39, links to Self_Reg, which names UserSetLoad. Chain therefore belongs
        // to the set only if the walk really gets through all 40 nodes.
        const QByteArray next = i < 39 ? "C" + QByteArray::number(i + 1) : QByteArray("Self_Reg");
        xml += "<Integer Name=\"C" + QByteArray::number(i) + "\"><pMin>" + next + "</pMin><pMax>" + next +
               "</pMax><pValue>" + next + "</pValue></Integer>";
    }
    xml += "</RegisterDescription>";
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    ASSERT_EQ(WOXSIM_SetScriptedXml(serialOf(mono), xml.constData(), size_t(xml.size()), 0, true), 0);
    worker.SetExportTask(mono, tempPath(QString()));
    runToEnd();
    const QStringList names = worker.exportSetNames();
    // Self links to itself twice and still has to be found through its pValue, so skipping a
    // visited node must not drop its other links.
    EXPECT_TRUE(names.contains(QStringLiteral("Self")));
    EXPECT_TRUE(names.contains(QStringLiteral("Chain")));
    // Each node adds its links once: no name more often than it is named in the XML.
    for (const QString& name : {QStringLiteral("Self"), QStringLiteral("Chain"), QStringLiteral("C0")}) {
        // C0 names C1 in pMin, pMax and pValue, which is where the limit of 3 comes from. Links
        // added again on a second visit would go beyond it.
        const QStringList links = worker.linksOf(name);
        for (const QString& link : links)
            EXPECT_LE(links.count(link), 3) << qPrintable(name) << " " << qPrintable(link);
    }
    // A null text gives the camera its own description back.
    WOXSIM_SetScriptedXml(serialOf(mono), nullptr, 0, 0, true);
}

TEST_F(OperateThreadTest, DescriptionNestedTooDeepIsRefusedWithTheCamera)
{
    QByteArray xml = "<RegisterDescription>";
    // The tags are opened 20000 deep and then closed in equal number, so the text is well formed
    // and only its depth can be the reason for refusing it.
    for (int i = 0; i < 20000; ++i)
        xml += "<Group>";
    for (int i = 0; i < 20000; ++i)
        xml += "</Group>";
    xml += "</RegisterDescription>";
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    // Has to exist before the first call, as both the refusal and the later export are checked
    // through it.
    dorvtest::LogCapture log;
    // Called directly, without a camera or the worker's thread, to check the refusal by itself.
    // The set must stay empty, with nothing kept from the part already read.
    EXPECT_FALSE(worker.BuildFeatureXmlMap(xml));
    EXPECT_TRUE(worker.exportSetNames().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("deeper than")));

    // The export of such a camera fails, the camera named in the log.
    ASSERT_EQ(WOXSIM_SetScriptedXml(serialOf(mono), xml.constData(), size_t(xml.size()), 0, true), 0);
    worker.SetExportTask(mono, tempPath(QString()));
    runToEnd();
    // The parser sees only the text, so the export has to add the model and serial number for the
    // log to say which camera is meant.
    EXPECT_TRUE(log.contains(QStringLiteral("GenICam XML of DV-GM1310M ") + QString::fromLatin1(serialOf(mono))));
    WOXSIM_SetScriptedXml(serialOf(mono), nullptr, 0, 0, true);
}

TEST_F(OperateThreadTest, AFailedExportWriteKeepsTheEarlierFile)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    const QString folder = tempPath("kept");
    QDir().mkpath(folder);
    const QString file = folder + QStringLiteral("/") + QOperateThread::exportFileName(mono);
    {
        // The inner block closes the file, which puts its text on disk before the export starts.
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier feature set");
    }
    // Files may grow to 200 bytes only: the export's text is longer, its write fails.
    {
        // The lines up to the model name take 99 bytes, so the limit is reached among the
        // features, with part of the text already written. The block lifts the limit again before
        // the file is read back.
        dorvtest::FileSizeLimit limit(200);
        worker.SetExportTask(mono, folder);
        runToEnd();
    }
    EXPECT_EQ(readAll(file), QStringLiteral("earlier feature set"));
}

TEST_F(OperateThreadTest, ExportThatWritesNothingIsAFailureAndKeepsTheEarlierFile)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    const QString noDescription =
        QStringLiteral("fail Failed to export features. The camera's feature description could not be read.");
    const QString cannotWrite = QStringLiteral("fail Failed to export features. Cannot write ");
    // What the export finds at its target: a usable folder, no folder, a plain file of that name,
    // or a folder on which writing breaks off.
    enum Place { Folder, NoFolder, FileForFolder, FullDisk };
    const struct {
        const char* name;
        const char* xml;  // null: the camera's own description
        unsigned fetchStatus;
        bool reportLength;
        Place place;
        // A reference, bound to noDescription or cannotWrite above. Both must be declared before
        // the table and live as long as it does.
        const QString& failure;  // prefix of the one failure line
    } cases[] = {
        {"fetch fails without a length", "", WOX_E_GC_GENERIC, false, Folder, noDescription},
        {"fetch fails with a length", "", WOX_E_GC_GENERIC, true, Folder, noDescription},
        {"description is not XML", "<RegisterDescription><Integer", 0, true, Folder, noDescription},
        {"folder does not exist", nullptr, 0, true, NoFolder, cannotWrite},
        {"a file where the folder should be", nullptr, 0, true, FileForFolder, cannotWrite},
        {"the disk fills up while writing", nullptr, 0, true, FullDisk, cannotWrite},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, out1, out2 and so on, so nothing left by one case
        // can affect the next. For NoFolder a "/missing" is added that is not created.
        const QString folder = tempPath(QStringLiteral("out%1").arg(++n)) + (c.place == NoFolder ? "/missing" : "");
        const QString file = folder + QStringLiteral("/") + QOperateThread::exportFileName(mono);
        if (c.place == Folder || c.place == FullDisk) {
            // An export made earlier into the folder must survive a failed one.
            QDir().mkpath(folder);
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier export");
        } else if (c.place == FileForFolder) {
            // Opening it for writing creates a plain file at the very path the export is given as
            // its folder.
            QFile notAFolder(folder);
            ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
        }
        events.clear();
        // The status and the length flag are set in every case, so settings from the case before
        // do not carry over.
        WOXSIM_SetScriptedXml(serialOf(mono), c.xml, c.xml ? qstrlen(c.xml) : 0, c.fetchStatus, c.reportLength);
        worker.SetExportTask(mono, folder);
        // At 64 bytes the text breaks off inside its third line, the one with the model name. The
        // limit covers the run alone, not the checks that follow.
        if (c.place == FullDisk) {
            // No file may grow past a few bytes while the export writes: as on a full disk.
            dorvtest::FileSizeLimit fullDisk(64);
            runToEnd();
        } else {
            runToEnd();
        }
        // Exactly three lines: one failure, not several, and the end signal is sent even though
        // the export failed.
        ASSERT_EQ(events.size(), 3) << events.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(events[0], QStringLiteral("begin 3"));
        EXPECT_TRUE(events[1].startsWith(c.failure)) << events[1].toStdString();
        EXPECT_EQ(events[2], QStringLiteral("end 3 ") + folder);
        if (c.place == Folder || c.place == FullDisk) {
            EXPECT_EQ(readAll(file), QStringLiteral("earlier export"));
            // Hidden files are counted too, so a leftover temporary file is found even if its name
            // starts with a dot. The one file allowed is the earlier export.
            EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file left";
        }
    }
    WOXSIM_SetScriptedXml(serialOf(mono), nullptr, 0, 0, true);
}

// The camera stops answering part way through an export (cable pulled, link down, gone from
// the network): the features read so far are no feature set. The export fails with the
// reason, and an earlier export of the camera stays as it was. A feature the camera merely
// refuses to give (not available now) leaves the rest of the set good.
TEST_F(OperateThreadTest, CameraThatStopsAnsweringDuringAnExportFailsIt)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    // One getter for each kind of value, so the answers can stop whichever kind the export happens
    // to read next.
    const char* getters[] = {"WOX_CC_GetIntValue", "WOX_CC_GetEnumValue", "WOX_CC_GetFloatValue",
                             "WOX_CC_GetBoolValue"};
    // The first four statuses mean that the camera is gone and must end the export. The last one
    // concerns a single feature, and the export goes on without it.
    const struct {
        const char* name;
        unsigned status;
        bool fails;
    } cases[] = {
        {"lost", WOX_E_PRECONDITION, true},
        {"time-out", WOX_E_GC_TIMEOUT, true},
        {"unreachable", WOX_E_BUSY, true},
        {"network error", WOX_E_NETER, true},
        {"refused: not available now", WOX_E_GC_ACCESS, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = tempPath(QStringLiteral("gone%1").arg(++n));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/") + QOperateThread::exportFileName(mono);
        {
            QFile earlier(file);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier export");
        }
        // Each kind of read answers twice, then the camera answers no more (or refuses once).
        for (const char* getter : getters) {
            // Statuses queue up for each getter and are used one per call. The two zeros let two
            // reads succeed, so the camera is lost in the middle of the export and not at its
            // start.
            WOXSIM_FailNextCall(getter, 0);
            WOXSIM_FailNextCall(getter, 0);
            // A long queue keeps the camera silent even if a read is tried again. For a refusal
            // one entry per getter is enough: at most four features are missing.
            for (int i = 0; i < (c.fails ? 1000 : 1); ++i)
                WOXSIM_FailNextCall(getter, c.status);
        }
        events.clear();
        worker.SetExportTask(mono, folder);
        runToEnd();
        // An export that gives up early leaves most of the queued failures unused. They must go
        // before the next case, which would otherwise begin with them.
        WOXSIM_Reset();
        // A lost camera adds one failure line between begin and end. A refused feature adds none.
        ASSERT_EQ(events.size(), c.fails ? 3 : 2) << events.join(QLatin1Char('|')).toStdString();
        if (c.fails) {
            EXPECT_TRUE(events[1].startsWith(QStringLiteral("fail Failed to export features. The camera stopped answering")))
                << events[1].toStdString();
            EXPECT_EQ(readAll(file), QStringLiteral("earlier export"));
        } else {
            // With at most four features refused, more than 20 entries show that the export went
            // on after the refusals.
            EXPECT_GT(readAll(file).count(QStringLiteral("<Feature>")), 20) << "the rest of the set is written";
        }
        // Taken from the end of the list, because its index is 2 after a failure and 1 without
        // one.
        EXPECT_EQ(events.last(), QStringLiteral("end 3 ") + folder);
    }
}

TEST_F(OperateThreadTest, ImportListsEveryFeatureTheCameraRefused)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    setGain(mono, 1.0f);
    const QString path = tempPath(QStringLiteral("partial.yvt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Eight entries: Gain is good, and the other seven each fail in their own way: unknown name,
    // value out of range, feature not writable, text for a number, empty value, unknown type, no
    // name.
    f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n"
            "<DeviceModelName>DV-GM1310M</DeviceModelName>\r\n"
            "<Feature><Name>Gain</Name><Type>Float</Type><Value>6.5</Value></Feature>\r\n"
            "<Feature><Name>NoSuchFeature</Name><Type>Integer</Type><Value>5</Value></Feature>\r\n"
            "<Feature><Name>Width</Name><Type>Integer</Type><Value>99999</Value></Feature>\r\n"
            "<Feature><Name>DeviceTemperature</Name><Type>Float</Type><Value>124.5</Value></Feature>\r\n"
            "<Feature><Name>ExposureTime</Name><Type>Float</Type><Value>fast</Value></Feature>\r\n"
            "<Feature><Name>Height</Name><Type>Integer</Type><Value></Value></Feature>\r\n"
            "<Feature><Name>Gamma</Name><Type>Double</Type><Value>1.2</Value></Feature>\r\n"
            "<Feature><Type>Integer</Type><Value>3</Value></Feature>\r\n"
            "</Features>");
    // Closed by hand, since f lives to the end of the test and the worker has to find the text on
    // disk.
    f.close();
    worker.SetImportTask(mono, path);
    runToEnd();
    ASSERT_EQ(events.size(), 3) << events.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(events[0], QStringLiteral("begin 2"));
    const QString failure = events[1];
    // Seven of eight shows that the import goes on after a refusal. The entry without a name is
    // counted as well and is listed by its place, counted from 1.
    EXPECT_TRUE(failure.startsWith(QStringLiteral("fail Failed to import 7 of 8 features: "))) << failure.toStdString();
    // Each with what went wrong in words; the status only beside them.
    for (const char* refused :
         {"NoSuchFeature (GenIcam: Invalid parameter. 0x80000101)", "Width (GenIcam: Parameter is out of range. 0x80000102)",
          "DeviceTemperature (GenIcam: Access permission error. 0x80000106)", "ExposureTime (not a number)",
          "Height (no value)", "Gamma (unknown type \"Double\")", "entry 8 (no name)"})
        EXPECT_TRUE(failure.contains(QLatin1String(refused))) << refused << "\n" << failure.toStdString();
    // The list must hold only what was refused, so the one feature that was set may not appear in
    // it.
    EXPECT_FALSE(failure.contains(QStringLiteral("Gain")));
    EXPECT_EQ(events[2], QStringLiteral("end 2 ") + path);
    EXPECT_FLOAT_EQ(gainOf(mono), 6.5f) << "what the camera took is kept";
}

TEST_F(OperateThreadTest, ImportFailuresStopAtTheFirstBadStep)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n");
    // The gain in the file, 9, differs from the camera's 2, so a feature set before the file was
    // found unfit would show.
    const QString gain = QStringLiteral("<Feature><Name>Gain</Name><Type>Float</Type><Value>9</Value></Feature>");
    struct Case {
        const char* name;
        // Null and empty differ here: only a null text leaves the file out, as the loop asks
        // isNull.
        QString content;  // null: no file
        QString message;
    } cases[] = {
        {"missing file", QString(), QStringLiteral("Failed to import features.Failed to open xml.")},
        {"broken xml", QStringLiteral("<Features><DeviceModelName>"), QStringLiteral("Failed to import features.Failed to load xml.")},
        {"other model", head + QStringLiteral("<DeviceModelName>DV-GC2010C</DeviceModelName>") + gain + "</Features>",
         QStringLiteral("Failed to import features. Camera models mismatch.")},
        {"no model line", head + gain + QStringLiteral("</Features>"),
         QStringLiteral("Failed to import features. Camera models mismatch.")},
        {"nothing in the root", head + QStringLiteral("</Features>"),
         QStringLiteral("Failed to import features. The file holds no feature set.")},
        {"a model and no feature", head + QStringLiteral("<DeviceModelName>DV-GM1310M</DeviceModelName></Features>"),
         QStringLiteral("Failed to import features. The file sets no feature.")},
    };
    // Set once for all the cases, because none of them may change it.
    setGain(mono, 2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tempPath(QStringLiteral("import.yvt"));
        // All cases share one path, so the file of the case before has to go first.
        QFile::remove(path);
        if (!c.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content.toUtf8());
        }
        events.clear();
        worker.SetImportTask(mono, path);
        runToEnd();
        // Comparing the whole list shows that the import stops at its first failure: one "fail"
        // line, then the end.
        EXPECT_EQ(events, (QStringList{QStringLiteral("begin 2"), QStringLiteral("fail ") + c.message,
                                       QStringLiteral("end 2 ") + path}));
        EXPECT_FLOAT_EQ(gainOf(mono), 2.0f);
    }
}

TEST_F(OperateThreadTest, CameraInUseElsewhereIsReported)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    // The camera can still be found but not opened, so both tasks fail at their first step.
    ASSERT_EQ(WOXSIM_SetInUseElsewhere(serialOf(mono), true), 0);
    worker.SetExportTask(mono, tempPath(QString()));
    runToEnd();
    EXPECT_EQ(events, (QStringList{QStringLiteral("begin 3"),
                                   QStringLiteral("fail Failed to open device.Error code: 0x80000203"),
                                   QStringLiteral("end 3 ") + tempPath(QString())}));
    events.clear();
    // This file is not created, yet the failure expected below is about the device: the camera is
    // opened before the file is looked at.
    worker.SetImportTask(mono, tempPath(QStringLiteral("x.yvt")));
    runToEnd();
    // An import reports the failed opening twice, first with the error code and then as its own
    // failure, where the export above has only the first line.
    EXPECT_EQ(events, (QStringList{QStringLiteral("begin 2"),
                                   QStringLiteral("fail Failed to open device.Error code: 0x80000203"),
                                   QStringLiteral("fail Failed to import features.Failed to open device."),
                                   QStringLiteral("end 2 ") + tempPath(QStringLiteral("x.yvt"))}));
}

}  // namespace
