// The feature import/export worker on simulated cameras: which features an export writes,
// an import that sets them back, and the failures of each step.
#include "FeatureSim.h"
#include "QOperateThread.h"

#include <QDir>
#include <QFile>

#include <mutex>

namespace {

class OperateThreadTest : public FeatureSimTest
{
protected:
    void SetUp() override
    {
        FeatureSimTest::SetUp();
        QObject::connect(&worker, &QOperateThread::SigBeginThread, [this](long, uint type) {
            std::lock_guard<std::mutex> lock(m_lock);
            events << QStringLiteral("begin %1").arg(type);
        });
        QObject::connect(&worker, &QOperateThread::SigThreadInfo, [this](long, QString text, bool failed) {
            std::lock_guard<std::mutex> lock(m_lock);
            events << (failed ? QStringLiteral("fail ") : QStringLiteral("info ")) + text;
        });
        QObject::connect(&worker, &QOperateThread::SigEndThread, [this](long, uint type, QString path) {
            std::lock_guard<std::mutex> lock(m_lock);
            events << QStringLiteral("end %1 %2").arg(type).arg(path);
        });
    }
    void runToEnd()
    {
        worker.start();
        ASSERT_TRUE(worker.wait(20000 * dorvtest::waitScale()));
    }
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
    setGain(mono, 6.5f);
    worker.SetExportTask(mono, folder);
    runToEnd();
    const QString file = folder + QStringLiteral("/DV-GM1310M_%1.yvt").arg(QString::fromLatin1(serialOf(mono)));
    ASSERT_EQ(events, (QStringList{QStringLiteral("begin 3"), QStringLiteral("end 3 ") + folder}));
    const QString text = readAll(file);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n"
                                               "<DeviceModelName>DV-GM1310M</DeviceModelName>\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Name>Gain</Name>\r\n<Type>Float</Type>\r\n<Value>6.500000</Value>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Name>Width</Name>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<Name>UserSetSelector</Name>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<Name>UserSetDefault</Name>")));
    EXPECT_FALSE(text.contains(QStringLiteral("<Name>DeviceTemperature</Name>")));  // not a user-set feature
    EXPECT_TRUE(text.endsWith(QStringLiteral("</Features>")));

    setGain(mono, 1.0f);
    events.clear();
    worker.SetImportTask(mono, file);
    runToEnd();
    EXPECT_EQ(events, (QStringList{QStringLiteral("begin 2"), QStringLiteral("end 2 ") + file}));
    EXPECT_FLOAT_EQ(gainOf(mono), 6.5f);
}

TEST_F(OperateThreadTest, ExportSetFollowsTheLinksToUserSetLoad)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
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
    ASSERT_EQ(WOXSIM_SetScriptedXml(serialOf(mono), xml.constData(), size_t(xml.size()), 0, true), 0);
    worker.SetExportTask(mono, tempPath(QString()));
    runToEnd();
    // Width names the invalidator only in itself; the selector is kept in the set but never written.
    EXPECT_EQ(worker.exportSetNames(),
              (QStringList{QStringLiteral("Gain"), QStringLiteral("Height"), QStringLiteral("HeightMax"),
                           QStringLiteral("UserSetSelector")}));
    const QString text = readAll(tempPath(QString()) + QStringLiteral("/") + QOperateThread::exportFileName(mono));
    EXPECT_TRUE(text.contains(QStringLiteral("<Name>Gain</Name>")));
    EXPECT_FALSE(text.contains(QStringLiteral("UserSetSelector")));
}

TEST_F(OperateThreadTest, ExportWithoutDescriptionOrFolderEndsQuietly)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    struct Case {
        const char* name;
        bool failFetch;
        QString folder;
        bool fileExpected;
    } cases[] = {
        {"fetch fails without a length", true, tempPath(QString()), true},
        {"folder cannot be written", false, tempPath(QStringLiteral("missing/deeper")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        WOXSIM_SetScriptedXml(serialOf(mono), c.failFetch ? "" : nullptr, 0, c.failFetch ? WOX_E_GC_GENERIC : 0,
                              false);
        worker.SetExportTask(mono, c.folder);
        runToEnd();
        EXPECT_EQ(events, (QStringList{QStringLiteral("begin 3"), QStringLiteral("end 3 ") + c.folder}));
        const QString file = c.folder + QStringLiteral("/") + QOperateThread::exportFileName(mono);
        EXPECT_EQ(QFile::exists(file), c.fileExpected);
        if (c.fileExpected) {
            EXPECT_FALSE(readAll(file).contains(QStringLiteral("<Feature>")));
        }
    }
    WOXSIM_SetScriptedXml(serialOf(mono), nullptr, 0, 0, true);
}

TEST_F(OperateThreadTest, ImportFailuresStopAtTheFirstBadStep)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    const QString head = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Features>\r\n");
    const QString gain = QStringLiteral("<Feature><Name>Gain</Name><Type>Float</Type><Value>9</Value></Feature>");
    struct Case {
        const char* name;
        QString content;  // null: no file
        QString message;
    } cases[] = {
        {"missing file", QString(), QStringLiteral("Failed to import features.Failed to open xml.")},
        {"broken xml", QStringLiteral("<Features><DeviceModelName>"), QStringLiteral("Failed to import features.Failed to load xml.")},
        {"other model", head + QStringLiteral("<DeviceModelName>DV-GC2010C</DeviceModelName>") + gain + "</Features>",
         QStringLiteral("Failed to import features. Camera models mismatch.")},
        {"no model line", head + gain + QStringLiteral("</Features>"),
         QStringLiteral("Failed to import features. Camera models mismatch.")},
    };
    setGain(mono, 2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tempPath(QStringLiteral("import.yvt"));
        QFile::remove(path);
        if (!c.content.isNull()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content.toUtf8());
        }
        events.clear();
        worker.SetImportTask(mono, path);
        runToEnd();
        EXPECT_EQ(events, (QStringList{QStringLiteral("begin 2"), QStringLiteral("fail ") + c.message,
                                       QStringLiteral("end 2 ") + path}));
        EXPECT_FLOAT_EQ(gainOf(mono), 2.0f);
    }
}

TEST_F(OperateThreadTest, CameraInUseElsewhereIsReported)
{
    const StructDeviceInfo mono = camera("DV-GM1310M", 1);
    ASSERT_EQ(WOXSIM_SetInUseElsewhere(serialOf(mono), true), 0);
    worker.SetExportTask(mono, tempPath(QString()));
    runToEnd();
    EXPECT_EQ(events, (QStringList{QStringLiteral("begin 3"),
                                   QStringLiteral("fail Failed to open device.Error code: 0x80000203"),
                                   QStringLiteral("end 3 ") + tempPath(QString())}));
    events.clear();
    worker.SetImportTask(mono, tempPath(QStringLiteral("x.yvt")));
    runToEnd();
    EXPECT_EQ(events, (QStringList{QStringLiteral("begin 2"),
                                   QStringLiteral("fail Failed to open device.Error code: 0x80000203"),
                                   QStringLiteral("fail Failed to import features.Failed to open device."),
                                   QStringLiteral("end 2 ") + tempPath(QStringLiteral("x.yvt"))}));
}

}  // namespace
