// QCameraControl against the simulated cameras: GenICam XML fetch, typed feature
// access rules, string encoding, disconnect and force IP.
#include "QCameraControl.h"

#include "QCameraTask.h"
#include "QFunction.h"
#include "SimCameraFixture.h"

#include <QDomElement>
#include <QSignalSpy>
#include <QTextCodec>

#include <functional>

using namespace enginetest;

namespace {

constexpr uint32_t kAccessControl = 3;

class CameraControlTest : public SimCameraTest
{
protected:
    // Clears the call list after the connect, so a test that compares calls() or callList() sees
    // just the SDK calls it triggers itself. The connect is checked with EXPECT because ASSERT
    // needs a function returning void; on a failed connect the control is still returned and the
    // test goes on.
    std::unique_ptr<QCameraControl> connected(const CameraDeviceInfo& info)
    {
        auto control = std::make_unique<QCameraControl>(info);
        EXPECT_EQ(control->ConnectCamera(kAccessControl), 0);
        WOXSIM_ClearCallList();
        return control;
    }
};

// The padding alone is kXmlBufferSize bytes, so with the prolog and the tags around it the
// document cannot fit that size. Because the padding is one XML comment, the DOM stays tiny and
// the node limit does not come into play.
QByteArray bigXml()
{
    QByteArray xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><RegisterDescription><!--");
    xml.append(QByteArray(int(QCameraControl::kXmlBufferSize), 'x'));
    xml.append("--></RegisterDescription>");
    return xml;
}

}  // namespace

// Each round scripts one reply into the simulated camera, connects a new control and compares the
// connect status, the number of fetches and the parsed root.
TEST_F(CameraControlTest, XmlFetchPaths)
{
    // Raw GBK bytes, matching the encoding named in the prolog of the last case. Decoding them as
    // UTF-8 before parsing would lose the characters.
    const QByteArray gbkTooltip = QTextCodec::codecForName("GBK")->fromUnicode(QStringLiteral("增益"));
    struct Case {
        const char* name;
        QByteArray xml;
        // 0 lets the simulated camera serve the document; another value is the status its XML
        // fetch fails with.
        unsigned failStatus;
        // Whether the reply tells how long the document is. The control can retry with a larger
        // buffer only if it knows that length, hence one fetch in the case without it.
        bool reportLength;
        int status;
        int fetches;
        QString root;     // empty: the document stays empty
        QString tooltip;  // ToolTip attribute of the root, when given
    };
    // The NUL case passes its length, 7 bytes of root, 1 NUL and 9 trailing bytes, 17 in all.
    // Built from the bare literal, the QByteArray would end at the NUL and the trailing text would
    // never reach the control.
    const Case cases[] = {
        {"short document, one fetch", "<RegisterDescription ToolTip=\"a\"/>", 0, true, 0, 1,
         "RegisterDescription", "a"},
        {"3 MiB or more, one retry with the reported length", bigXml(), 0, true, 0, 2, "RegisterDescription", {}},
        {"failure without a length, no retry", "<RegisterDescription/>", WOX_E_GC_GENERIC, false,
         int(WOX_E_GC_GENERIC), 1, {}, {}},
        {"text after an embedded NUL is not XML", QByteArray("<Root/>\0<Trailing", 17), 0, true, 0, 1, "Root", {}},
        {"malformed XML: status 0, empty document", "<Root><Open></Root>", 0, true, 0, 1, {}, {}},
        {"UTF-8 text keeps its characters", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root ToolTip=\"Größe\"/>", 0,
         true, 0, 1, "Root", QStringLiteral("Größe")},
        {"the document's own encoding holds", "<?xml version=\"1.0\" encoding=\"GBK\"?><Root ToolTip=\"" +
                                                  gbkTooltip + "\"/>",
         0, true, 0, 1, "Root", QStringLiteral("增益")},
    };
    const QByteArray serial = serialOf(gige);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WOXSIM_SetScriptedXml(serial.constData(), c.xml.constData(), size_t(c.xml.size()), c.failStatus,
                                        c.reportLength),
                  WOX_OK);
        QCameraControl control(gige);
        // Drops the calls of the previous round, so the fetch count below belongs to this connect
        // alone.
        WOXSIM_ClearCallList();
        EXPECT_EQ(control.ConnectCamera(kAccessControl), c.status);
        EXPECT_EQ(countCalls("WOX_XML_GetGenICamXML"), c.fetches);
        const QDomDocument* document = control.GetXmlDocument();
        if (c.root.isEmpty()) {
            // Reached both by the failed fetch and by the malformed text. Only the connect status
            // tells them apart: the fetch error is returned, whereas a parse error still gives 0.
            EXPECT_TRUE(document->documentElement().isNull());
        } else {
            EXPECT_EQ(document->documentElement().tagName(), c.root);
            if (!c.tooltip.isEmpty()) {
                EXPECT_EQ(document->documentElement().attribute("ToolTip"), c.tooltip);
            }
        }
        // Expected after the failed fetch as well: ConnectCamera returned an error there, yet the
        // disconnect must end with 0 and leave the camera free for the next round.
        EXPECT_EQ(control.DisConnectCamera(), 0);
    }
}

// Each document breaks one rule only, so the reason found in GetXmlRefusal() shows which check
// stopped it. The connect itself must still return 0.
TEST_F(CameraControlTest, DescriptionsThatWouldHurtTheDomAreRefusedWithAReason)
{
    QByteArray deep = "<RegisterDescription>";
    // The root and 100 nested groups make 101 levels against the limit of 64. The matching end
    // tags keep the text well-formed, so depth is the only ground for refusal.
    for (int i = 0; i < 100; ++i)
        deep += "<Group>";
    for (int i = 0; i < 100; ++i)
        deep += "</Group>";
    deep += "</RegisterDescription>";
    QByteArray many = "<RegisterDescription>";
    // The elements are siblings, so the depth stays at 2 and only the node count, 1000001 plus the
    // root, goes over the limit.
    many += QByteArray("<a/>").repeated(1000001);
    many += "</RegisterDescription>";
    // Holds a single element, so a limit that counted elements alone would let it through.
    // Comments have to count as nodes too.
    const QByteArray comments = "<RegisterDescription>" + QByteArray("<!---->").repeated(1000001) +
                                "</RegisterDescription>";
    const struct {
        const char* name;
        QByteArray xml;
        const char* reason;
    } cases[] = {
        {"nested 100 deep", deep, "deeper than 64 levels"},
        {"a million elements and more", many, "more than 1000000 nodes"},
        {"a million comments and more", comments, "more than 1000000 nodes"},
        {"not XML", "<RegisterDescription><Open></RegisterDescription>", "not well-formed"},
    };
    const QByteArray serial = serialOf(gige);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WOXSIM_SetScriptedXml(serial.constData(), c.xml.constData(), size_t(c.xml.size()), 0, true), WOX_OK);
        QCameraControl control(gige);
        EXPECT_EQ(control.ConnectCamera(kAccessControl), 0) << "the camera connects without its description";
        EXPECT_TRUE(control.GetXmlDocument()->documentElement().isNull());
        EXPECT_TRUE(control.GetXmlRefusal().contains(QLatin1String(c.reason))) << qPrintable(control.GetXmlRefusal());
        EXPECT_EQ(control.DisConnectCamera(), 0);
    }

    // Connected through the camera list, the camera's refusal reaches the message log under its name.
    ASSERT_EQ(WOXSIM_SetScriptedXml(serial.constData(), deep.constData(), size_t(deep.size()), 0, true), WOX_OK);
    QFunction* messages = QFunction::GetInstance();
    ASSERT_NE(messages, nullptr);
    // The spy records only signals emitted after it is built, so it has to exist before
    // connectListed() runs the connect that reports the refusal.
    QSignalSpy spy(messages, &QFunction::SigShowMessage);
    QCameraTask* task = connectListed(1, gige);
    ASSERT_NE(task, nullptr);
    const QString name = QCameraTaskList::GetInstance()->GetCamera(1)->GetCameraName();
    bool told = false;
    // Looks through every recorded message, since a connect may report other things as well.
    // Argument 1 must be the camera's name and argument 2 the text; both have to match in the same
    // message.
    for (const QList<QVariant>& message : spy)
        told = told || (message.at(1).toString() == name && message.at(2).toString().contains("GenICam XML") &&
                        message.at(2).toString().contains("deeper than 64 levels"));
    EXPECT_TRUE(told) << qPrintable(name);
    QCameraTaskList::DestroyInstance();
}

// No XML is scripted here, so the document comes from the simulated camera. A root that is not
// null shows that it parses and stays within the depth and node limits.
TEST_F(CameraControlTest, TheCameraOwnXmlDescribesItsFeatures)
{
    QCameraControl control(gige);
    ASSERT_EQ(control.ConnectCamera(kAccessControl), 0);
    EXPECT_FALSE(control.GetXmlDocument()->documentElement().isNull());
    EXPECT_EQ(control.DisConnectCamera(), 0);
}

TEST_F(CameraControlTest, TypedAccessNeedsNameRecordAndHandle)
{
    WOX_CC_INTVALUE value;
    // A marker that no call here should return. Finding it unchanged later shows that a rejected
    // call leaves the caller's status alone.
    int status = 12345;

    // Never connected, so it has no handle; name and record are valid, which leaves the handle as
    // the only cause of the refusal.
    QCameraControl closed(gige);
    EXPECT_FALSE(closed.GetIntegerNodeValue("Width", &value, &status));
    EXPECT_FALSE(closed.SetIntegerNodeValue("Width", 64, &status));
    EXPECT_EQ(status, 12345) << "no SDK call without a handle";

    auto control = connected(gige);
    EXPECT_FALSE(control->GetIntegerNodeValue("", &value, &status));
    EXPECT_FALSE(control->GetIntegerNodeValue("Width", nullptr, &status));
    EXPECT_FALSE(control->SetIntegerNodeValue("", 64, &status));
    EXPECT_FALSE(control->GetStringNodeValue("", nullptr));
    EXPECT_EQ(status, 12345);
    // Bad arguments are turned down before the SDK is reached, even though this control has an
    // open device.
    EXPECT_TRUE(callList().isEmpty());

    EXPECT_TRUE(control->GetIntegerNodeValue("Width", &value, &status));
    EXPECT_EQ(status, 0);
    EXPECT_GT(value.nCurValue, 0u);
    EXPECT_TRUE(control->GetIntegerNodeValue("Width", &value)) << "the status out-parameter is optional";
}

TEST_F(CameraControlTest, AFailureStoresTheStatusAndLogsItInHex)
{
    auto control = connected(gige);
    struct Case {
        const char* function;
        const char* node;
        // Wraps accessors with different value types in one signature, so that a single loop can
        // check them all. The SDK function named in the case must be the one the accessor ends up
        // calling, or the injected failure never takes effect.
        std::function<bool(QCameraControl&, int*)> call;
    };
    const Case cases[] = {
        {"WOX_CC_GetIntValue", "Width",
         [](QCameraControl& c, int* s) {
             WOX_CC_INTVALUE v;
             return c.GetIntegerNodeValue("Width", &v, s);
         }},
        {"WOX_CC_SetFloatValue", "Gain", [](QCameraControl& c, int* s) { return c.SetFloatNodeValue("Gain", 1.0f, s); }},
        {"WOX_CC_GetBoolValue", "ReverseX",
         [](QCameraControl& c, int* s) {
             bool v = false;
             return c.GetBoolNodeValue("ReverseX", &v, s);
         }},
        {"WOX_CC_SetCommandValue", "TriggerSoftware",
         [](QCameraControl& c, int* s) { return c.SetCommandNodeValue("TriggerSoftware", s); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // A new capture per round keeps the counts of exactly 1 below from including lines of the
        // earlier cases.
        dorvtest::LogCapture log;
        WOXSIM_FailNextCall(c.function, WOX_E_CALLORDER);
        int status = 0;
        EXPECT_FALSE(c.call(*control, &status));
        // SDK codes have the top bit set and turn negative in an int, so they are compared as
        // unsigned.
        EXPECT_EQ(unsigned(status), WOX_E_CALLORDER);
        EXPECT_EQ(log.count("Operate Feature Failed;  ErrorCode : 0x80000003"), 1);
        // The line names the feature that failed.
        EXPECT_EQ(log.count(QStringLiteral("Feature : %1").arg(c.node)), 1);
    }

    // A failed access-mode read answers 0 and keeps the status.
    dorvtest::LogCapture log;
    WOXSIM_FailNextCall("WOX_XML_GetNodeAccessMode", WOX_E_GC_ACCESS);
    int status = 0;
    EXPECT_EQ(control->GetNodeAccessMode("Width", &status), 0u);
    EXPECT_EQ(unsigned(status), WOX_E_GC_ACCESS);
    EXPECT_TRUE(log.contains("ErrorCode : 0x80000106"));
    // The injected failure was used up by the call before, so this one reaches the camera
    // normally. It also shows that the status argument may be left out.
    EXPECT_EQ(control->GetNodeAccessMode("Width"), uint32_t(WOX_AM_RW));
}

TEST(CameraControlString, AValueLongerThanTheFieldIsCutTo255GbkBytes)
{
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    struct Case {
        QString value;
        QString sent;  // what reaches the camera
    };
    // 301 bytes in GBK. The cut at 255 leaves 254 bytes after the A, which is 127 whole two-byte
    // characters.
    const QString long301 = QStringLiteral("A") + QString(150, QChar(0x4E2D));  // 1 + 150 x 2 bytes
    // The 255 y bytes sit exactly on the limit and must pass uncut. The mixed text takes 2 + 2 + 1
    // = 5 bytes and is far below it.
    const Case cases[] = {
        {long301, QStringLiteral("A") + QString(127, QChar(0x4E2D))},  // 255 bytes, on a character boundary
        {QString(300, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
        {QString(255, QLatin1Char('y')), QString(255, QLatin1Char('y'))},
        {QStringLiteral("相机1"), QStringLiteral("相机1")},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        // Static, so no camera or fixture is needed. Decoding the result again compares
        // characters, which shows damage at the cut that a check of the size would miss.
        const QByteArray bytes = QCameraControl::EncodeStringValue(c.value);
        EXPECT_LE(bytes.size(), 255);
        EXPECT_EQ(gbk->toUnicode(bytes), c.sent) << c.value.size() << " characters";
    }
}

TEST_F(CameraControlTest, StringFeaturesRoundTripInGbk)
{
    auto control = connected(gige);
    ASSERT_TRUE(control->SetStringNodeValue("DeviceUserID", QStringLiteral("相机1")));
    QString value;
    int64_t maxLength = 0;
    ASSERT_TRUE(control->GetStringNodeValue("DeviceUserID", &value, &maxLength));
    EXPECT_EQ(value, QStringLiteral("相机1"));
    EXPECT_GT(maxLength, 0);

    // A value the camera refuses leaves the out text empty.
    WOXSIM_FailNextCall("WOX_CC_GetStringValue", WOX_E_GC_ACCESS);
    // value still holds the text of the successful read, so finding it empty afterwards shows that
    // the failing call clears it.
    EXPECT_FALSE(control->GetStringNodeValue("DeviceUserID", &value));
    EXPECT_TRUE(value.isEmpty());
}

// The handle may be destroyed only after the device has closed. Were it dropped on a failed close,
// nothing would be left to repeat the close with.
TEST_F(CameraControlTest, AFailedCloseKeepsTheHandle)
{
    auto control = connected(gige);
    WOXSIM_FailNextCall("WOX_CC_CloseDevice", WOX_E_CALLORDER);
    EXPECT_EQ(unsigned(control->DisConnectCamera()), WOX_E_CALLORDER);
    EXPECT_TRUE(control->HasHandle());
    WOX_CC_INTVALUE value;
    EXPECT_TRUE(control->GetIntegerNodeValue("Width", &value)) << "the device is still open";

    EXPECT_EQ(control->DisConnectCamera(), 0);
    EXPECT_FALSE(control->HasHandle());
    // The first close fails and no destroy follows it; the feature read then works on the same
    // handle; the second close succeeds and only then is the handle destroyed.
    EXPECT_EQ(calls(), "WOX_CC_CloseDevice WOX_CC_GetIntValue WOX_CC_CloseDevice WOX_CC_DestroyHandle");
}

TEST_F(CameraControlTest, ForceIpWithAndWithoutAHandle)
{
    // Address and gateway agree in the upper 24 bits that the mask selects, so they lie in one
    // subnet.
    const uint32_t ip = 0xC0A80A0Bu, mask = 0xFFFFFF00u, gateway = 0xC0A80A01u;
    {
        // Without a handle one is made for the call; a refusal keeps it.
        QCameraControl control(gige);
        WOXSIM_FailNextCall("WOX_GIGE_ForceIpEx", WOX_E_BUSY);
        EXPECT_EQ(unsigned(control.ForceIP(ip, mask, gateway)), WOX_E_BUSY);
        EXPECT_TRUE(control.HasHandle());
        // Nothing was cleared after constructing the control, so this also requires that the
        // constructor makes no SDK call. No destroy may follow the refused call.
        EXPECT_EQ(calls(), "WOX_CC_CreateHandleWithoutLog WOX_GIGE_ForceIpEx");
    }
    {
        QCameraControl control(gige);
        WOXSIM_FailNextCall("WOX_CC_CreateHandleWithoutLog", WOX_E_RESOURCE);
        // The error from creating the handle is passed on as it is, and no half-made handle
        // remains.
        EXPECT_EQ(unsigned(control.ForceIP(ip, mask, gateway)), WOX_E_RESOURCE);
        EXPECT_FALSE(control.HasHandle());
    }
    {
        // A handle left by a failed open is used as it is.
        QCameraControl control(gige);
        // Failing the open, which comes after the handle is created, is how the control gets a
        // handle without an open device.
        WOXSIM_FailNextCall("WOX_CC_OpenDevice", WOX_E_ACCESS_DENIED);
        EXPECT_EQ(unsigned(control.ConnectCamera(kAccessControl)), WOX_E_ACCESS_DENIED);
        EXPECT_TRUE(control.HasHandle());
        WOXSIM_ClearCallList();
        WOXSIM_FailNextCall("WOX_GIGE_ForceIpEx", WOX_E_BUSY);
        EXPECT_EQ(unsigned(control.ForceIP(ip, mask, gateway)), WOX_E_BUSY);
        EXPECT_TRUE(control.HasHandle()) << "a failed force IP keeps the handle";
        // No second create call: the existing handle serves the request.
        EXPECT_EQ(calls(), "WOX_GIGE_ForceIpEx");
    }
    {
        // Success destroys the handle it used.
        QCameraControl control(gige);
        // Removes the calls of the blocks above, so the exact sequence below is that of this
        // control.
        WOXSIM_ClearCallList();
        const int status = control.ForceIP(ip, mask, gateway);
        // GTEST_SKIP returns from the whole test body, so this block has to stay last; a block
        // placed after it might not run.
        if (unsigned(status) == WOX_E_SUPPORT)
            GTEST_SKIP() << "the simulated cameras do not take a forced IP yet";
        EXPECT_EQ(status, 0);
        EXPECT_FALSE(control.HasHandle());
        EXPECT_EQ(calls(), "WOX_CC_CreateHandleWithoutLog WOX_GIGE_ForceIpEx WOX_CC_DestroyHandle");
    }
}

TEST_F(CameraControlTest, UpdateDeviceInfoClosesTheDevice)
{
    auto control = connected(gige);
    // The device is closed even though the information is the same as before. A caller has to
    // connect again afterwards.
    control->UpdateDeviceInfo(gige);
    EXPECT_FALSE(control->HasHandle());
    EXPECT_EQ(calls(), "WOX_CC_CloseDevice WOX_CC_DestroyHandle");
    // The device is free again: a new connect opens it.
    EXPECT_EQ(control->ConnectCamera(kAccessControl), 0);
}

TEST_F(CameraControlTest, FileAccessNeedsNamesAndAHandle)
{
    QCameraControl closed(gige);
    EXPECT_EQ(unsigned(closed.FileAccessRead(tempPath("local.bin"), "UserFile")), WOX_E_HANDLE);
    auto control = connected(gige);
    // An empty name gives the same WOX_E_HANDLE as a missing handle, so a caller cannot tell the
    // two apart by the code. Neither reaches the SDK.
    EXPECT_EQ(unsigned(control->FileAccessRead("", "UserFile")), WOX_E_HANDLE);
    EXPECT_EQ(unsigned(control->FileAccessWrite(tempPath("local.bin"), "")), WOX_E_HANDLE);
    EXPECT_TRUE(callList().isEmpty());
}
