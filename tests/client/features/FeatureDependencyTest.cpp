// The dependency analysis over small GenICam documents and over the simulated cameras' own
// XML: invalidators through value nodes and struct entries, converter twins, selectors,
// shared variables, the fixed pairs, no-cache features and reference cycles.
#include "CFeatureDependency.h"
#include "CTreeItem.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QFile>
#include <QSet>

namespace {

// The tests quote these node names and rely on where the nodes stand. Width reaches Binning_Reg
// and Decimation through its register Width_Reg, Status puts one invalidator before each of its
// two entries, and LoopA and LoopB name each other as value nodes. Moving StatusClear above
// StatusA, for example, would change what the struct entry test expects.
const char kXml[] = R"(<?xml version="1.0"?>
<RegisterDescription>
  <Category Name="Root"><pFeature>Gain</pFeature></Category>
  <Integer Name="Width"><pValue>Width_Reg</pValue><pInvalidator>OwnInvalidator</pInvalidator></Integer>
  <IntReg Name="Width_Reg"><pInvalidator>Binning_Reg</pInvalidator><pInvalidator>Decimation</pInvalidator></IntReg>
  <Integer Name="BinningHorizontal"><pValue>Binning_Reg</pValue></Integer>
  <IntReg Name="Binning_Reg"/>
  <Integer Name="OwnInvalidator"/>
  <Integer Name="Decimation"/>
  <StructReg Name="Status">
    <pInvalidator>StatusReset</pInvalidator>
    <StructEntry Name="StatusA"/>
    <pInvalidator>StatusClear</pInvalidator>
    <StructEntry Name="StatusB"/>
  </StructReg>
  <Integer Name="StatusBitA"><pValue>StatusA</pValue></Integer>
  <Integer Name="StatusBitB"><pValue>StatusB</pValue></Integer>
  <Integer Name="StatusReset"/>
  <Integer Name="StatusClear"/>
  <Float Name="ExposureTime"><pValue>ExposureConverter</pValue></Float>
  <Converter Name="ExposureConverter"><pVariable>Raw</pVariable><pValue>ExposureRaw</pValue></Converter>
  <Integer Name="ExposureRaw"><pValue>ExposureRaw_Reg</pValue></Integer>
  <IntReg Name="ExposureRaw_Reg"><Cachable>NoCache</Cachable></IntReg>
  <IntSwissKnife Name="Raw"/>
  <Enumeration Name="RegionSelector"><pSelected>OffsetX</pSelected><pSelected>OffsetY</pSelected>
    <EnumEntry Name="Region0"><Value>0</Value></EnumEntry></Enumeration>
  <Integer Name="OffsetX"><pIsLocked>TLParamsLocked</pIsLocked></Integer>
  <Integer Name="OffsetY"/>
  <Integer Name="SumA"><pVariable>Shared</pVariable></Integer>
  <Integer Name="SumB"><pVariable>Shared</pVariable></Integer>
  <Integer Name="LoopA"><pValue>LoopB</pValue></Integer>
  <Integer Name="LoopB"><pValue>LoopA</pValue><Cachable>WriteThrough</Cachable></Integer>
</RegisterDescription>)";

class DependencyTest : public ::testing::Test
{
protected:
    void SetUp() override { Load(QByteArray(kXml)); }

    void Load(const QByteArray& xml)
    {
        // An ASSERT in a helper leaves the helper only. Called from SetUp, a failure here still
        // keeps the test body from running; called from a test body, the body would go on.
        ASSERT_TRUE(document.setContent(xml));
        CFeatureDependency::BuildNodeMap(document.documentElement(), nodes);
        analysis.SetNodeMap(nodes);
        // Every named node stands for a shown feature here.
        features.clear();
        // Null items are enough, because these tests look at names and not at the tree items
        // behind them.
        for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it)
            features.insert(it.key(), nullptr);
        analysis.Analyse(document, features);
    }

    QSet<QString> updates(const QString& name) const
    {
        // The list is compared with its own set before the set is returned, since the set would
        // hide a repeated name: three entries with two distinct names fail here.
        const QStringList list = analysis.GetUpdateList(name);
        EXPECT_EQ(list.size(), QSet<QString>(list.begin(), list.end()).size()) << "duplicates in the list";
        return QSet<QString>(list.begin(), list.end());
    }

    QDomDocument document;
    QMap<QString, QDomElement> nodes;
    QMap<QString, CTreeItem*> features;
    CFeatureDependency analysis;
};

TEST_F(DependencyTest, NodeMapSkipsEnumEntries)
{
    EXPECT_TRUE(nodes.contains("RegionSelector"));
    // Region0 is named inside the RegionSelector enumeration, so it is an entry of a feature and
    // not a node that others could refer to.
    EXPECT_FALSE(nodes.contains("Region0"));
    EXPECT_TRUE(nodes.contains("StatusA")) << "struct entries are named nodes";
}

TEST_F(DependencyTest, InvalidatorsOfTheValueNodeReReadTheFeature)
{
    // Width has the value node Width_Reg, and that register names Decimation as an invalidator, so
    // a change of Decimation makes Width stale.
    EXPECT_TRUE(updates("Decimation").contains("Width"));
    // A feature whose value node is named as an invalidator counts as well.
    EXPECT_TRUE(updates("BinningHorizontal").contains("Width"));
    // The feature's own pInvalidator child has no effect.
    EXPECT_FALSE(updates("OwnInvalidator").contains("Width"));
}

TEST_F(DependencyTest, StructEntriesAreInvalidatedByThePrecedingInvalidators)
{
    EXPECT_TRUE(updates("StatusReset").contains("StatusBitA"));
    EXPECT_TRUE(updates("StatusReset").contains("StatusBitB"));
    // StatusClear stands between the two entries, so it applies to StatusB, which follows it, and
    // not to StatusA. StatusReset stands before both. The features get there through their value
    // nodes StatusA and StatusB.
    EXPECT_FALSE(updates("StatusClear").contains("StatusBitA"));
    EXPECT_TRUE(updates("StatusClear").contains("StatusBitB"));
}

TEST_F(DependencyTest, ConverterPairsSelectorsVariablesAndFixedPairs)
{
    // The twin is found along ExposureTime, ExposureConverter, ExposureRaw, and the update works
    // in both directions.
    EXPECT_EQ(analysis.TwinMap().value("ExposureTime"), "ExposureRaw");
    EXPECT_TRUE(updates("ExposureTime").contains("ExposureRaw"));
    EXPECT_TRUE(updates("ExposureRaw").contains("ExposureTime"));
    EXPECT_EQ(updates("RegionSelector"), (QSet<QString>{"RegionSelector", "OffsetX", "OffsetY"}));
    // Neither feature names the other; they are linked because both read the variable Shared,
    // which has no node of its own here.
    EXPECT_TRUE(updates("SumA").contains("SumB"));
    // Neither this pair nor the packet size pair below occurs in the XML, so the analysis supplies
    // them itself. Comparing whole sets also shows that a feature is part of its own update list.
    EXPECT_EQ(updates("AcquisitionStart"), (QSet<QString>{"AcquisitionStart", "AcquisitionStop"}));
    EXPECT_EQ(updates("GevSCPSPacketSize"), (QSet<QString>{"GevSCPSPacketSize", "DeviceStreamChannelPacketSize"}));
    // An unknown name gives a list of just that name, not an empty one.
    EXPECT_EQ(analysis.GetUpdateList("NotInTheXml"), QStringList{"NotInTheXml"});
}

TEST_F(DependencyTest, LockedAndNoCacheListsAndCyclesEnd)
{
    EXPECT_TRUE(analysis.LockedItems().contains("OffsetX"));
    EXPECT_FALSE(analysis.LockedItems().contains("OffsetY"));
    // ExposureTime has no Cachable element. The answer comes from ExposureRaw_Reg, reached over
    // ExposureConverter and ExposureRaw.
    EXPECT_TRUE(analysis.IsNoCache("ExposureTime")) << "through converter and register";
    EXPECT_FALSE(analysis.IsNoCache("Width"));
    // The walk goes from LoopA to LoopB and back to LoopA, so it has to notice nodes it has
    // already met. LoopB's WriteThrough does not count as NoCache.
    EXPECT_FALSE(analysis.IsNoCache("LoopA")) << "a reference cycle ends";
    EXPECT_TRUE(analysis.NoCacheItems().contains("ExposureRaw"));
}

TEST_F(DependencyTest, SimulatedCameraXmlSavesWhatAUserSetRestores)
{
    // The directory macro has to be a string literal, as the compiler joins it with the file name.
    QFile file(QStringLiteral(DORV_CAMERA_XML_DIR "/DV-GC2010C.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Load(file.readAll());
    const QSet<QString> userSet = updates("UserSetLoad");
    EXPECT_TRUE(userSet.contains("Width"));
    EXPECT_TRUE(userSet.contains("PixelFormat"));
    // A measured temperature is not among the values a user set brings back, so loading one need
    // not re-read it.
    EXPECT_FALSE(userSet.contains("DeviceTemperature"));
    EXPECT_TRUE(updates("BinningSelector").contains("BinningHorizontal"));
    EXPECT_TRUE(analysis.IsNoCache("DeviceTemperature"));
}

}  // namespace
