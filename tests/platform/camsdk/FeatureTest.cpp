/*
 * Checks the simulated cameras through the WOX C calls, comparing what a camera's XML says about
 * its features with what the typed calls then do. fetchXml gets the description and nodeKinds
 * turns it into a map from node name to element tag; the two tests that go through the models use
 * that map to decide which nodes must exist and which call reads each one. The other tests open
 * one model and make chains of writes in which an earlier value decides the limits, availability
 * or outcome of a later call, so the order of their statements matters.
 */
#include "SimFixture.h"

#include <QDomDocument>
#include <QFile>
#include <QString>

#include <map>
#include <set>

namespace {

// The result ends at the first zero byte of the buffer, not at the length the call reports. A
// failed status is recorded but does not stop the function, so the caller still gets a string,
// possibly an empty one, and has to check what it parses from it.
std::string fetchXml(WOX_HANDLE h)
{
    // 0x300000 is 3,145,728 bytes. The zero fill is what ends the text when the string is built
    // from a bare pointer, so the XML has to be shorter than the buffer.
    std::vector<unsigned char> buffer(0x300000, 0);
    unsigned length = WOX_XML_LENGTH_UNSET;
    const int status = WOX_XML_GetGenICamXML(h, buffer.data(), static_cast<unsigned>(buffer.size()), &length);
    EXPECT_EQ(status, 0) << std::hex << status;
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}

// Element tag of every named node of the XML (enumeration entries left out).
std::map<std::string, std::string> nodeKinds(const std::string& xml)
{
    // Namespace processing is off, so tags and attributes are matched exactly as the XML writes
    // them. A parse failure is recorded without stopping; the map then comes back empty, which the
    // first test turns into a stop of its own.
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(QByteArray::fromStdString(xml), false));
    std::map<std::string, std::string> kinds;
    // Visiting the direct children of the root alone is what leaves the enumeration entries out:
    // they sit one level deeper, inside their Enumeration.
    const QDomNodeList all = doc.documentElement().childNodes();
    for (int i = 0; i < all.size(); ++i) {
        const QDomElement e = all.at(i).toElement();
        // A child that is a comment or text becomes a null element and is skipped. A name that
        // occurs twice keeps the tag of its last occurrence, so a count of 1 in the map proves
        // that a node is there, not that it is unique.
        if (!e.isNull() && e.hasAttribute("Name"))
            kinds[e.attribute("Name").toStdString()] = e.tagName().toStdString();
    }
    return kinds;
}

// Node names the client reads or writes by name.
const char* const kClientNodes[] = {
    "Width", "Height", "OffsetX", "OffsetY", "WidthMax", "HeightMax", "PixelFormat", "PixelSize", "PayloadSize",
    "RegionSelector", "BinningSelector", "DeviceScanType", "AcquisitionStart", "AcquisitionStop",
    "AcquisitionFrameRate", "AcquisitionFrameRateEnable", "ResultingFrameRate", "ExposureTime", "ExposureMode",
    "ExposureAuto", "Gain", "GainAuto", "Gamma", "GammaEnable", "GammaSelector", "Brightness", "Sharpness",
    "SharpnessEnable", "AutoFunctionAOISelector", "AutoFunctionAOIWidth", "AutoFunctionAOIHeight",
    "AutoFunctionAOIOffsetX", "AutoFunctionAOIOffsetY", "AutoFunctionAOIUsageIntensity",
    "AutoFunctionAOIUsageWhiteBalance", "TriggerSelector", "TriggerMode", "TriggerSource", "TriggerActivation",
    "TriggerDelay", "TriggerSoftware", "LineSelector", "LineMode", "LUTEnable", "LUTSelector", "LUTIndex",
    "LUTValue", "DeviceVendorName", "DeviceModelName", "DeviceVersion", "DeviceFirmwareVersion",
    "DeviceSerialNumber", "DeviceUserID", "DeviceLinkSpeed", "DeviceTemperature", "DeviceReset",
    "DeviceStreamChannelPacketSize", "TLParamsLocked", "UserSetSelector", "UserSetLoad", "UserSetSave",
    "UserSetDefault", "FileSelector", "Width_Reg"};
// Expected of each model except DV-UC2010C.
const char* const kGigENodes[] = {
    "GevMACAddress", "GevMACAddrHigh_Reg", "GevMACAddrLow_Reg", "GevCurrentIPConfigurationLLA",
    "GevCurrentIPConfigurationDHCP", "GevCurrentIPConfigurationPersistentIP", "GevCurrentIPAddress",
    "GevCurrentSubnetMask", "GevCurrentDefaultGateway", "GevPersistentIPAddress", "GevPersistentSubnetMask",
    "GevPersistentDefaultGateway", "GevSCPSPacketSize", "GevSCPD", "GevSCDA", "GevSCSP", "GevTimestampControlLatch",
    "GevTimestampValue"};
const char* const kColourNodes[] = {"Hue", "HueEnable", "Saturation", "SaturationEnable", "BalanceWhiteAuto",
                                    "BalanceRatioSelector", "BalanceRatio", "ImageCompressionMode"};
// Alternative to kFrameSpecNodes: a model is checked for one of the two groups, chosen by the
// `chunk` flag.
const char* const kChunkNodes[] = {"ChunkModeActive", "ChunkSelector", "ChunkEnable", "ChunkEnable_Reg"};
const char* const kFrameSpecNodes[] = {"FrameSpecInfo", "FrameSpecInfoSelector", "FrameSpecInfo_Reg"};
const char* const kHdrNodes[] = {"HDREnable", "HDRSelector", "HDRGain", "HDRShutter"};

// Runs the base set-up first and then picks the camera set, so the set is in place before a test
// body opens a model by name.
class FeatureTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        useCameraSet(everyModelSet());
    }

    // Returned as unsigned, which is why the expectations cast the enumerators. The start value
    // WOX_AM_Undefined keeps a call that stores nothing from looking like a real access mode.
    static unsigned mode(WOX_HANDLE h, const char* name)
    {
        WOX_XML_AccessMode m = WOX_AM_Undefined;
        EXPECT_EQ(WOX_XML_GetNodeAccessMode(h, name, &m), 0) << name;
        return m;
    }
};

}  // namespace

TEST_F(FeatureTest, everyModelServesParsableXmlWithTheClientsNodeNames)
{
    for (const std::string& model : allModels()) {
        SCOPED_TRACE(model);
        WOX_HANDLE h = openModel(model);
        ASSERT_NE(h, nullptr);
        const std::string xml = fetchXml(h);
        const auto kinds = nodeKinds(xml);
        ASSERT_FALSE(kinds.empty());
        EXPECT_EQ(kinds.count("Root"), 1u);
        std::vector<const char*> expected(std::begin(kClientNodes), std::end(kClientNodes));
        // The flags are independent, so a model can collect several groups. DV-GC2010C is checked
        // for the GigE, colour, frame-information and HDR nodes; DV-UC2010C for the colour and
        // chunk nodes and none of the GigE ones.
        const bool gige = model != "DV-UC2010C";
        const bool colour = model == "DV-GC2010C" || model == "DV-UC2010C";
        const bool chunk = model == "DV-GM1310M" || model == "DV-UC2010C";
        const bool hdr = model == "DV-GC2010C" || model == "DV-GM1310M";
        if (gige)
            expected.insert(expected.end(), std::begin(kGigENodes), std::end(kGigENodes));
        if (colour)
            expected.insert(expected.end(), std::begin(kColourNodes), std::end(kColourNodes));
        if (chunk)
            expected.insert(expected.end(), std::begin(kChunkNodes), std::end(kChunkNodes));
        else
            expected.insert(expected.end(), std::begin(kFrameSpecNodes), std::end(kFrameSpecNodes));
        if (hdr)
            expected.insert(expected.end(), std::begin(kHdrNodes), std::end(kHdrNodes));
        if (model == "DV-GL4096M")
            expected.push_back("ResultingLineRate");
        for (const char* name : expected)
            EXPECT_EQ(kinds.count(name), 1u) << name;
    }
}

// Reads every readable feature of every model with the record of its kind, writes each
// read-write one back unchanged, and checks that the access mode agrees with the outcome.
TEST_F(FeatureTest, everyFeatureOfEveryModelReadsAndWritesThroughTheCApi)
{
    for (const std::string& model : allModels()) {
        SCOPED_TRACE(model);
        WOX_HANDLE h = openModel(model);
        ASSERT_NE(h, nullptr);
        const auto kinds = nodeKinds(fetchXml(h));
        int features = 0;
        for (const auto& entry : kinds) {
            const char* name = entry.first.c_str();
            const std::string& kind = entry.second;
            // These kinds have no typed getter in the chain below, which would otherwise report
            // them as unexpected.
            if (kind == "Category" || kind == "Port" || kind == "Register" || kind == "IntConverter" ||
                kind == "StructReg")
                continue;
            SCOPED_TRACE(entry.first);
            // Taken right before the read, because the writes made for earlier features may have
            // changed what is accessible.
            const unsigned m = mode(h, name);
            const bool readable = m == WOX_AM_RO || m == WOX_AM_RW;
            // Starts as a failure, so only a getter that really ran can satisfy the check for
            // readable features below.
            int status = -1;
            if (kind == "Integer" || kind == "IntReg" || kind == "IntSwissKnife") {
                WOX_CC_INTVALUE_EX v{};
                status = WOX_CC_GetIntValueEx(h, name, &v);
                // Writing back the value just read keeps the camera's settings as they are while
                // still sending a value through the setter, which has to accept it.
                if (status == 0 && m == WOX_AM_RW) {
                    EXPECT_EQ(WOX_CC_SetIntValueEx(h, name, v.nCurValue), 0);
                    EXPECT_LE(v.nMin, v.nCurValue);
                    EXPECT_LE(v.nCurValue, v.nMax);
                }
            } else if (kind == "Float" || kind == "FloatReg" || kind == "SwissKnife") {
                WOX_CC_FLOATVALUE v{};
                status = WOX_CC_GetFloatValue(h, name, &v);
                if (status == 0 && m == WOX_AM_RW) {
                    EXPECT_EQ(WOX_CC_SetFloatValue(h, name, v.fCurValue), 0);
                }
            } else if (kind == "Enumeration") {
                WOX_CC_ENUMVALUE v{};
                status = WOX_CC_GetEnumValue(h, name, &v);
                if (status == 0) {
                    // nSupportValue is an array of which the first nSupportedNum elements count,
                    // so the search range ends there and not at the end of the array.
                    const auto begin = v.nSupportValue, end = v.nSupportValue + v.nSupportedNum;
                    EXPECT_NE(std::find(begin, end, v.nCurValue), end) << "current value is an available entry";
                    if (m == WOX_AM_RW) {
                        EXPECT_EQ(WOX_CC_SetEnumValue(h, name, v.nCurValue), 0);
                    }
                }
            } else if (kind == "Boolean") {
                bool v = false;
                status = WOX_CC_GetBoolValue(h, name, &v);
                if (status == 0 && m == WOX_AM_RW) {
                    EXPECT_EQ(WOX_CC_SetBoolValue(h, name, v), 0);
                }
            } else if (kind == "StringReg") {
                WOX_CC_STRINGVALUE v{};
                status = WOX_CC_GetStringValue(h, name, &v);
                if (status == 0) {
                    EXPECT_GT(v.nMaxLength, 0);
                    if (m == WOX_AM_RW) {
                        EXPECT_EQ(WOX_CC_SetStringValue(h, name, v.chCurValue), 0);
                    }
                }
            } else if (kind == "Command") {
                // Commands are judged by their mode alone and are not executed, so the loop
                // triggers no action on the camera. They also skip the count of features.
                EXPECT_TRUE(m == WOX_AM_WO || m == WOX_AM_NA) << m;
                continue;
            } else {
                ADD_FAILURE() << "unexpected node kind " << kind;
                continue;
            }
            // The mode and the getter have to agree in both directions: RO and RW must read, while
            // any other mode must give an error and not a value.
            if (readable) {
                EXPECT_EQ(status, 0) << std::hex << status;
                ++features;
            } else {
                EXPECT_NE(status, 0) << "mode " << m;
            }
        }
        // Guards against a pass without work: if the parsing or the kind names changed so that
        // most nodes were skipped, the loop would raise no failure by itself.
        EXPECT_GT(features, 60);
    }
}

// Goes through RW, RO, NI, NA and WO on one camera. Two writes move nodes between modes:
// TriggerMode 1 takes TriggerSoftware from NA to WO, and ExposureAuto 2 leaves ExposureTime
// read-only.
TEST_F(FeatureTest, accessModesCoverImplementedAvailableLockedAndReadOnly)
{
    WOX_HANDLE mono = openModel("DV-GM1310M");
    ASSERT_NE(mono, nullptr);
    EXPECT_EQ(mode(mono, "Width"), unsigned(WOX_AM_RW));
    EXPECT_EQ(mode(mono, "DeviceModelName"), unsigned(WOX_AM_RO));
    EXPECT_EQ(mode(mono, "PayloadSize"), unsigned(WOX_AM_RO));
    EXPECT_EQ(mode(mono, "AutoFunctionAOIUsageWhiteBalance"), unsigned(WOX_AM_NI)) << "mono sensor";
    EXPECT_EQ(mode(mono, "HDRGain"), unsigned(WOX_AM_NA));
    EXPECT_EQ(mode(mono, "TriggerSoftware"), unsigned(WOX_AM_NA));
    ASSERT_EQ(WOX_CC_SetEnumValue(mono, "TriggerMode", 1), 0);
    EXPECT_EQ(mode(mono, "TriggerSoftware"), unsigned(WOX_AM_WO));
    ASSERT_EQ(WOX_CC_SetEnumValue(mono, "ExposureAuto", 2), 0);
    EXPECT_EQ(mode(mono, "ExposureTime"), unsigned(WOX_AM_RO)) << "locked by auto exposure";
    WOX_XML_AccessMode m;
    // The calls return a signed int while the error codes are compared as unsigned, hence the cast
    // here and in the tests below.
    EXPECT_EQ(unsigned(WOX_XML_GetNodeAccessMode(mono, "NoSuchNode", &m)), WOX_E_GC_ARGUMENT);
}

// One long chain on a single handle. Each block relies on the offset, size, format or lock that
// the blocks before it left behind, so moving a block changes the expected numbers.
TEST_F(FeatureTest, writesChangeWhatDependsOnThem)
{
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    WOX_CC_INTVALUE width{}, payload{}, offsetX{};
    // The offset goes to 0 first because it limits the width: the largest width is 1920 minus
    // OffsetX, so an offset left over could make 1280 out of range.
    ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetX", 0), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "Width", 1280), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "Height", 720), 0);
    ASSERT_EQ(WOX_CC_GetIntValue(h, "PayloadSize", &payload), 0);
    EXPECT_EQ(payload.nCurValue, 1280u * 720u);
    ASSERT_EQ(WOX_CC_GetIntValue(h, "OffsetX", &offsetX), 0);
    // The limit works in both directions. A width of 1280 leaves offsets up to 640, and the offset
    // of 640 set below brings the largest width down to 1280.
    EXPECT_EQ(offsetX.nMax, 1920u - 1280u);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "PixelFormat", WOX_PIXEL_RGB8_Packed), 0);
    ASSERT_EQ(WOX_CC_GetIntValue(h, "PayloadSize", &payload), 0);
    // Three bytes a pixel instead of one: the payload goes from 921,600 to 2,764,800 bytes without
    // a write to PayloadSize itself.
    EXPECT_EQ(payload.nCurValue, 1280u * 720u * 3u);
    WOX_CC_ENUMVALUE pixelSize{};
    ASSERT_EQ(WOX_CC_GetEnumValue(h, "PixelSize", &pixelSize), 0);
    EXPECT_EQ(pixelSize.nCurValue, 24u);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "OffsetX", 640), 0);
    ASSERT_EQ(WOX_CC_GetIntValue(h, "Width", &width), 0);
    EXPECT_EQ(width.nMax, 1920u - 640u);
    EXPECT_EQ(width.nInc, 8u);

    // Limits and increments are enforced.
    EXPECT_EQ(unsigned(WOX_CC_SetIntValue(h, "Width", 1288)), WOX_E_GC_RANGE) << "beyond the max with this offset";
    // 1003 lies below the maximum of 1280 but leaves 3 when divided by the increment 8. The 1288
    // above is a multiple of 8, so each of the two writes breaks one rule.
    EXPECT_EQ(unsigned(WOX_CC_SetIntValue(h, "Width", 1003)), WOX_E_GC_RANGE) << "off the increment";
    EXPECT_EQ(unsigned(WOX_CC_SetFloatValue(h, "ExposureTime", 5.0f)), WOX_E_GC_RANGE);
    EXPECT_EQ(unsigned(WOX_CC_SetEnumValue(h, "PixelFormat", 0x12345678)), WOX_E_GC_RANGE);
    EXPECT_EQ(unsigned(WOX_CC_SetIntValue(h, "PayloadSize", 5)), WOX_E_GC_ACCESS) << "read-only";
    EXPECT_EQ(unsigned(WOX_CC_SetFloatValue(h, "Width", 5.0f)), WOX_E_GC_PROPERTY) << "wrong kind";

    // TLParamsLocked locks the transport-layer and format features while grabbing.
    ASSERT_EQ(WOX_CC_SetIntValue(h, "TLParamsLocked", 1), 0);
    EXPECT_EQ(unsigned(WOX_CC_SetIntValue(h, "Width", 640)), WOX_E_GC_ACCESS);
    EXPECT_EQ(unsigned(WOX_CC_SetEnumValue(h, "PixelFormat", WOX_PIXEL_Mono8)), WOX_E_GC_ACCESS);
    EXPECT_EQ(unsigned(WOX_CC_SetIntValue(h, "GevSCPSPacketSize", 1000)), WOX_E_GC_ACCESS);
    EXPECT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 2000.0f), 0) << "not a transport-layer feature";
    // Must be undone before the write of Width below, which repeats the one refused under the lock
    // and now has to succeed.
    ASSERT_EQ(WOX_CC_SetIntValue(h, "TLParamsLocked", 0), 0);
    EXPECT_EQ(WOX_CC_SetIntValue(h, "Width", 640), 0);

    // HDREnable makes the HDR features available; the selector picks the image.
    WOX_CC_FLOATVALUE gain{};
    EXPECT_EQ(unsigned(WOX_CC_GetFloatValue(h, "HDRGain", &gain)), WOX_E_GC_ACCESS);
    ASSERT_EQ(WOX_CC_SetBoolValue(h, "HDREnable", true), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "HDRSelector", 2), 0);
    ASSERT_EQ(WOX_CC_GetFloatValue(h, "HDRGain", &gain), 0);
    EXPECT_FLOAT_EQ(gain.fCurValue, 8.0f);
    // Changes the gain of image 2 alone. Image 3 must still read its own 12.0, and selecting 2
    // again must give back 10.5, which shows that the selector switches storage and not just a
    // label.
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "HDRGain", 10.5f), 0);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "HDRSelector", 3), 0);
    ASSERT_EQ(WOX_CC_GetFloatValue(h, "HDRGain", &gain), 0);
    EXPECT_FLOAT_EQ(gain.fCurValue, 12.0f);
    ASSERT_EQ(WOX_CC_SetIntValue(h, "HDRSelector", 2), 0);
    ASSERT_EQ(WOX_CC_GetFloatValue(h, "HDRGain", &gain), 0);
    EXPECT_FLOAT_EQ(gain.fCurValue, 10.5f);

    // Enumeration entries have their own availability.
    WOX_CC_ENUMVALUE exposureMode{};
    ASSERT_EQ(WOX_CC_GetEnumValue(h, "ExposureMode", &exposureMode), 0);
    EXPECT_EQ(exposureMode.nSupportedNum, 1u) << "TriggerWidth needs trigger mode";
    // The entry exists but is not available yet, so the error is one of access; a number that is
    // no entry, as in the PixelFormat write above, gives a range error. After TriggerMode 1 the
    // same write succeeds.
    EXPECT_EQ(unsigned(WOX_CC_SetEnumValue(h, "ExposureMode", 2)), WOX_E_GC_ACCESS);
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "TriggerMode", 1), 0);
    EXPECT_EQ(WOX_CC_SetEnumValue(h, "ExposureMode", 2), 0);

    // Bits of the embedded-information register follow their selector.
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "FrameSpecInfoSelector", "Exposure"), 0);
    ASSERT_EQ(WOX_CC_SetBoolValue(h, "FrameSpecInfo", true), 0);
    ASSERT_EQ(WOX_CC_SetEnumValueByString(h, "FrameSpecInfoSelector", "ROIPosition"), 0);
    ASSERT_EQ(WOX_CC_SetBoolValue(h, "FrameSpecInfo", true), 0);
    WOX_CC_INTVALUE mask{};
    ASSERT_EQ(WOX_CC_GetIntValue(h, "FrameSpecInfo_Reg", &mask), 0);
    // 0x104 is 0x100 plus 0x004: two bits, one for each selector entry switched on. The second
    // write must have kept the bit set by the first.
    EXPECT_EQ(mask.nCurValue, 0x104u);
}

// Covers values that need their own records: texts with a maximum length, 64-bit integers, and a
// register compared with the device list.
TEST_F(FeatureTest, stringsAndLargeIntegersUseTheirRecords)
{
    WOX_HANDLE h = openModel("DV-GC2010C");
    ASSERT_NE(h, nullptr);
    WOX_CC_STRINGVALUE s{};
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceModelName", &s), 0);
    EXPECT_STREQ(s.chCurValue, "DV-GC2010C");
    EXPECT_EQ(s.nMaxLength, 32);
    ASSERT_EQ(WOX_CC_SetStringValue(h, "DeviceUserID", "Line 3 top"), 0);
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceUserID", &s), 0);
    EXPECT_STREQ(s.chCurValue, "Line 3 top");
    // The text has 17 characters and is refused as a whole with a range error; it is not shortened
    // to fit.
    EXPECT_EQ(unsigned(WOX_CC_SetStringValue(h, "DeviceUserID", "seventeen chars!!")), WOX_E_GC_RANGE);
    // The new name shows in the device list.
    bool found = false;
    for (const CameraDeviceInfo& d : devices(WOX_GIGE_DEVICE))
        found |= std::string(d.SpecialInfo.stGigEInfo.chUserDefinedName) == "Line 3 top";
    EXPECT_TRUE(found);

    // The timestamp is latched by the command and read afterwards, so two readings can differ only
    // if the command runs again in between.
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "GevTimestampControlLatch"), 0);
    WOX_CC_INTVALUE_EX first{}, second{};
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "GevTimestampValue", &first), 0);
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "GevTimestampControlLatch"), 0);
    ASSERT_EQ(WOX_CC_GetIntValueEx(h, "GevTimestampValue", &second), 0);
    EXPECT_GT(second.nCurValue, first.nCurValue);

    WOX_CC_INTVALUE mac{};
    ASSERT_EQ(WOX_CC_GetIntValue(h, "GevMACAddrLow_Reg", &mac), 0);
    EXPECT_EQ(mac.nCurValue, deviceOfModel("DV-GC2010C").nMacAddrLow);
}

// Saves an exposure of 1234 in set 1, changes it to 777 and loads the set, which must bring back
// 1234. Loading set 0 then restores the default of 10000. The name is written after the save, so
// its survival shows that a load leaves it alone.
TEST_F(FeatureTest, userSetsSaveAndLoadTheCameraSettings)
{
    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    WOX_XML_AccessMode m;
    ASSERT_EQ(WOX_XML_GetNodeAccessMode(h, "UserSetSave", &m), 0);
    EXPECT_EQ(m, WOX_AM_NA) << "the default set cannot be overwritten";
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 1234.0f), 0);
    // The selector has to leave set 0 first: with that set selected, UserSetSave is not available.
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "UserSetSelector", 1), 0);
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "UserSetSave"), 0);
    ASSERT_EQ(WOX_CC_SetFloatValue(h, "ExposureTime", 777.0f), 0);
    ASSERT_EQ(WOX_CC_SetStringValue(h, "DeviceUserID", "kept"), 0);
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "UserSetLoad"), 0);
    WOX_CC_FLOATVALUE exposure{};
    ASSERT_EQ(WOX_CC_GetFloatValue(h, "ExposureTime", &exposure), 0);
    EXPECT_FLOAT_EQ(exposure.fCurValue, 1234.0f);
    WOX_CC_STRINGVALUE s{};
    ASSERT_EQ(WOX_CC_GetStringValue(h, "DeviceUserID", &s), 0);
    EXPECT_STREQ(s.chCurValue, "kept") << "not part of a user set";
    ASSERT_EQ(WOX_CC_SetEnumValue(h, "UserSetSelector", 0), 0);
    ASSERT_EQ(WOX_CC_SetCommandValue(h, "UserSetLoad"), 0);
    ASSERT_EQ(WOX_CC_GetFloatValue(h, "ExposureTime", &exposure), 0);
    EXPECT_FLOAT_EQ(exposure.fCurValue, 10000.0f);
}

// Three errors are told apart: a null or empty name or a null record is a bad parameter, a name
// the camera does not have is a bad argument, and an existing node of another kind is a property
// error.
TEST_F(FeatureTest, badNamesAndRecordsAreRefused)
{
    WOX_HANDLE h = openModel("DV-GM1310M");
    ASSERT_NE(h, nullptr);
    WOX_CC_INTVALUE v{};
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, nullptr, &v)), WOX_E_PARAMETER);
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "", &v)), WOX_E_PARAMETER);
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "Width", nullptr)), WOX_E_PARAMETER);
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "NoSuchFeature", &v)), WOX_E_GC_ARGUMENT);
    EXPECT_EQ(unsigned(WOX_CC_GetIntValue(h, "PixelFormat", &v)), WOX_E_GC_PROPERTY);
    EXPECT_EQ(unsigned(WOX_CC_SetCommandValue(h, "Width")), WOX_E_GC_PROPERTY);
}
