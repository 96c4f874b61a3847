// GenICam descriptions as field cameras ship them, built on Aravis's fake GigE Vision camera's
// own description (its -g option serves any file): features reached through pValue/pMin/pMax/
// pInc indirections, formula and converter chains, enumerations whose entries are unavailable or
// whose value is locked, a selector, features with no display name and a tool tip beyond ASCII,
// 64-bit integer ranges, a logarithmic float without an increment, a string register, a command
// with pIsDone; and the same description with a byte order mark, a DOCTYPE, the other schema
// version, or broken. Shared by the SDK's tests and the client's.
#pragma once

#include "FakeGigeCamera.h"
#include "TestEnvironment.h"
#include "WOXCameraControl.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <vector>

namespace dorvtest {

// Registers of the fake camera no feature of its own uses (its memory is 64 KiB, all of it
// readable and writable).
constexpr unsigned kOddIndirectRegister = 0x8000;
constexpr unsigned kOddLimitRegister = 0x8004;
constexpr unsigned kOddChainRegister = 0x8008;
constexpr unsigned kOddLogRegister = 0x8010;  // 8 bytes
constexpr unsigned kOddWideRegister = 0x8018;  // 8 bytes
constexpr unsigned kOddModeRegister = 0x8020;
constexpr unsigned kOddLockRegister = 0x8024;
constexpr unsigned kOddSelectorRegister = 0x8028;
constexpr unsigned kOddSelectedRegisters = 0x8030;  // one per selector entry, 4 bytes apart
constexpr unsigned kOddTextRegister = 0x8040;       // 16 bytes
constexpr unsigned kOddCommandRegister = 0x8060;
constexpr unsigned kOddDoneRegister = 0x8064;

// The tool tip of OddIndirect: German, Greek and Japanese in UTF-8.
inline QString oddToolTip()
{
    return QString::fromUtf8("Belichtungszeit in \xC2\xB5s \xE2\x80\x94 \xCE\xB1\xCE\xB2 \xE9\x9C\xB2\xE5\x87\xBA");
}

// The odd features, in a category of their own.
inline QByteArray oddNodes()
{
    const auto intReg = [](const char* name, unsigned address, int length, const char* sign = "Unsigned") {
        return QByteArray("<IntReg Name=\"") + name + "\"><Address>0x" + QByteArray::number(address, 16) +
               "</Address><Length>" + QByteArray::number(length) +
               "</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable><Sign>" + sign +
               "</Sign><Endianess>BigEndian</Endianess></IntReg>\n";
    };
    return R"(
	<Category Name="OddFeatures">
		<pFeature>OddIndirect</pFeature>
		<pFeature>OddLimit</pFeature>
		<pFeature>OddChain</pFeature>
		<pFeature>OddLog</pFeature>
		<pFeature>OddWide</pFeature>
		<pFeature>OddMode</pFeature>
		<pFeature>OddLock</pFeature>
		<pFeature>OddSelector</pFeature>
		<pFeature>OddSelected</pFeature>
		<pFeature>OddText</pFeature>
		<pFeature>OddCommand</pFeature>
	</Category>
	<Integer Name="OddIndirect">
		<ToolTip>)" +
           oddToolTip().toUtf8() + R"(</ToolTip>
		<pValue>OddIndirectRegister</pValue>
		<pMin>OddMinimum</pMin>
		<pMax>OddLimit</pMax>
		<pInc>OddIncrement</pInc>
	</Integer>
	<IntSwissKnife Name="OddMinimum">
		<pVariable Name="L">OddLimit</pVariable>
		<Formula>(L &gt; 1000) ? 16 : 0</Formula>
	</IntSwissKnife>
	<Integer Name="OddIncrement"><Value>8</Value></Integer>
	<Integer Name="OddLimit">
		<DisplayName>Odd limit</DisplayName>
		<pValue>OddLimitRegister</pValue>
		<Min>0</Min>
		<Max>100000</Max>
	</Integer>
	<Float Name="OddChain">
		<pValue>OddChainConverter</pValue>
		<Min>0</Min>
		<Max>100</Max>
		<Unit>dB</Unit>
	</Float>
	<Converter Name="OddChainConverter">
		<pVariable Name="K">OddScale</pVariable>
		<FormulaTo>FROM * K</FormulaTo>
		<FormulaFrom>TO / K</FormulaFrom>
		<pValue>OddChainInteger</pValue>
	</Converter>
	<IntSwissKnife Name="OddScale">
		<pVariable Name="I">OddIncrement</pVariable>
		<Formula>I * 10 + 20</Formula>
	</IntSwissKnife>
	<IntConverter Name="OddChainInteger">
		<pVariable Name="OFF">OddOffset</pVariable>
		<FormulaTo>FROM + OFF</FormulaTo>
		<FormulaFrom>TO - OFF</FormulaFrom>
		<pValue>OddChainRegister</pValue>
	</IntConverter>
	<Integer Name="OddOffset"><Value>5</Value></Integer>
	<Float Name="OddLog">
		<pValue>OddLogRegister</pValue>
		<Min>0.001</Min>
		<Max>1000000</Max>
		<Representation>Logarithmic</Representation>
		<Unit>s</Unit>
	</Float>
	<FloatReg Name="OddLogRegister">
		<Address>0x8010</Address><Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
		<Cachable>NoCache</Cachable><Endianess>BigEndian</Endianess>
	</FloatReg>
	<Integer Name="OddWide">
		<pValue>OddWideRegister</pValue>
		<Min>-1099511627776</Min>
		<Max>1099511627776</Max>
		<Inc>1</Inc>
	</Integer>
	<Enumeration Name="OddMode">
		<pIsLocked>OddLock</pIsLocked>
		<EnumEntry Name="Fast"><Value>0</Value></EnumEntry>
		<EnumEntry Name="Slow"><pIsAvailable>OddNever</pIsAvailable><Value>1</Value></EnumEntry>
		<EnumEntry Name="Hidden"><pIsImplemented>OddNever</pIsImplemented><Value>2</Value></EnumEntry>
		<EnumEntry Name="Auto"><DisplayName>Automatic</DisplayName><Value>3</Value></EnumEntry>
		<pValue>OddModeRegister</pValue>
	</Enumeration>
	<Integer Name="OddNever"><Value>0</Value></Integer>
	<Integer Name="OddLock">
		<pValue>OddLockRegister</pValue>
		<Min>0</Min>
		<Max>1</Max>
	</Integer>
	<Enumeration Name="OddSelector">
		<EnumEntry Name="First"><Value>0</Value></EnumEntry>
		<EnumEntry Name="Second"><Value>1</Value></EnumEntry>
		<EnumEntry Name="Third"><Value>2</Value></EnumEntry>
		<pValue>OddSelectorRegister</pValue>
		<pSelected>OddSelected</pSelected>
	</Enumeration>
	<Integer Name="OddSelected">
		<pValue>OddSelectedRegister</pValue>
		<Min>0</Min>
		<Max>1000</Max>
	</Integer>
	<IntReg Name="OddSelectedRegister">
		<Address>0x8030</Address>
		<pIndex Offset="4">OddSelector</pIndex>
		<Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort><Cachable>NoCache</Cachable>
		<Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
	</IntReg>
	<StringReg Name="OddText">
		<Address>0x8040</Address><Length>16</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
		<Cachable>NoCache</Cachable>
	</StringReg>
	<Command Name="OddCommand">
		<pValue>OddCommandRegister</pValue>
		<CommandValue>1</CommandValue>
		<pIsDone>OddDone</pIsDone>
	</Command>
	<IntSwissKnife Name="OddDone">
		<pVariable Name="D">OddDoneRegister</pVariable>
		<Formula>D = 0</Formula>
	</IntSwissKnife>
)" + intReg("OddIndirectRegister", kOddIndirectRegister, 4) +
           intReg("OddLimitRegister", kOddLimitRegister, 4) + intReg("OddChainRegister", kOddChainRegister, 4) +
           intReg("OddWideRegister", kOddWideRegister, 8, "Signed") + intReg("OddModeRegister", kOddModeRegister, 4) +
           intReg("OddLockRegister", kOddLockRegister, 4) + intReg("OddSelectorRegister", kOddSelectorRegister, 4) +
           intReg("OddCommandRegister", kOddCommandRegister, 4) + intReg("OddDoneRegister", kOddDoneRegister, 4);
}

// Aravis's fake camera's own description, as it serves it without -g, read through the SDK
// (the fake camera started, then stopped again); empty when it cannot be read.
inline QByteArray fakeCameraDescription(FakeGigeCamera& camera)
{
    static QByteArray text;  // the same for every test of the program
    if (!text.isEmpty() || !camera.start().isEmpty())
        return text;
    WOX_HANDLE h = nullptr;
    waitUntil(
        [&] {
            std::vector<WOX_CC_DEVICE_INFO_LIST> list(1);
            if (WOX_CC_EnumDevices(WOX_GIGE_DEVICE, list.data()) != 0)
                return false;
            for (unsigned i = 0; i < list[0].nDeviceNum; ++i) {
                const CameraDeviceInfo& d = list[0].stDeviceInfo[i];
                if (d.nTLayerType == WOX_GIGE_DEVICE && std::strncmp(d.SpecialInfo.stGigEInfo.chSerialNumber, "GV01", 16) == 0)
                    return WOX_CC_CreateHandle(&h, &d) == 0;
            }
            return false;
        },
        20000);
    if (h != nullptr && WOX_CC_OpenDevice(h, WOX_ACCESS_CONTROL, 0) == 0) {
        unsigned length = 0;
        WOX_XML_GetGenICamXML(h, nullptr, 0, &length);
        QByteArray xml(int(length), '\0');
        if (length > 0 &&
            WOX_XML_GetGenICamXML(h, reinterpret_cast<unsigned char*>(xml.data()), length, &length) == 0)
            text = xml.left(int(qstrnlen(xml.constData(), uint(xml.size()))));
    }
    if (h != nullptr)
        WOX_CC_DestroyHandle(h);
    camera.stop();
    return text;
}

// The fake camera's description with the odd features added to its root category.
inline QByteArray withOddFeatures(QByteArray fake)
{
    fake.replace("<pFeature>Debug</pFeature>", "<pFeature>Debug</pFeature>\n\t\t<pFeature>OddFeatures</pFeature>");
    const int port = fake.indexOf("<Port Name=\"Device\"");
    fake.insert(port < 0 ? 0 : port, oddNodes());
    return fake;
}

// Ways the same description reaches a program, each as some camera ships it.
enum class Wrapping { Plain, ByteOrderMark, Doctype, Schema11 };

inline QByteArray wrapped(QByteArray xml, Wrapping how)
{
    switch (how) {
    case Wrapping::Plain:
        break;
    case Wrapping::ByteOrderMark:
        xml.prepend("\xEF\xBB\xBF");
        break;
    case Wrapping::Doctype: {
        const int end = xml.indexOf("?>") + 2;
        xml.insert(end, "\n<!DOCTYPE RegisterDescription SYSTEM \"GenApi_Schema_Version_1_1.dtd\">\n"
                        "<!-- a comment before the root -->");
        break;
    }
    case Wrapping::Schema11:
        xml.replace("GenApi/Version_1_0", "GenApi/Version_1_1");
        xml.replace("SchemaMinorVersion=\"0\"", "SchemaMinorVersion=\"1\"");
        break;
    }
    return xml;
}

}  // namespace dorvtest
