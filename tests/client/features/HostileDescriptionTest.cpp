// The feature panel's analysis of GenICam XML built to hurt it: references shared so that
// every path is a new walk, categories listing each other so that the tree doubles at each
// level, and nesting tens of thousands deep. Each ends after bounded work with the same
// answers as a plain walk would give, and says in the log what it cut.
#include "CFeatureDependency.h"
#include "CTreeItem.h"
#include "LogCapture.h"
#include "ZELPropertyTreeModel.h"

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QSet>
#include <QThread>

#include <functional>

namespace {

// `count` Integer nodes N0 .. N<count-1>, each naming the next `fanOut` times through the
// given reference tags; the last names a register with an invalidator and no cache.
QByteArray sharedReferences(int count, const QStringList& tags)
{
    QByteArray xml = "<RegisterDescription><Category Name=\"Root\"><pFeature>N0</pFeature></Category>";
    for (int i = 0; i < count; ++i) {
        xml += "<Integer Name=\"N" + QByteArray::number(i) + "\">";
        for (const QString& tag : tags) {
            const QByteArray next = i + 1 < count ? "N" + QByteArray::number(i + 1) : QByteArray("Reg");
            xml += "<" + tag.toLatin1() + ">" + next + "</" + tag.toLatin1() + ">";
        }
        xml += "</Integer>";
    }
    xml += "<IntReg Name=\"Reg\"><pInvalidator>Trigger</pInvalidator><Cachable>NoCache</Cachable></IntReg>"
           "<Integer Name=\"Trigger\"/></RegisterDescription>";
    return xml;
}

struct Analysed {
    QDomDocument document;
    QMap<QString, QDomElement> nodes;
    QMap<QString, CTreeItem*> features;
    CFeatureDependency analysis;

    explicit Analysed(const QByteArray& xml)
    {
        EXPECT_TRUE(document.setContent(xml));
        CFeatureDependency::BuildNodeMap(document.documentElement(), nodes);
        for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it)
            features.insert(it.key(), nullptr);
        analysis.SetNodeMap(nodes);
        analysis.Analyse(document, features);
    }
};

TEST(HostileDescription, SharedReferencesAreWalkedOncePerNode)
{
    // Walked once per path, N0's lists would grow with fanOut^count; walked once per node
    // they hold one entry per reference of the nodes reached.
    const struct {
        int count;
        QStringList tags;
    } cases[] = {
        {8, {"pValue", "pValue"}},
        {10, {"pMin", "pMax", "pValue"}},
        {12, {"pValue", "pVariable"}},
        {14, {"pValue", "pValue", "pValue", "pMin", "pMax", "pInc"}},  // 14 nodes naming the next six times
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags.join(QLatin1Char(',')).toStdString());
        Analysed a(sharedReferences(c.count, c.tags));
        const int references = c.count * c.tags.size();
        ASSERT_LE(a.analysis.Invalidators("N0").size(), references + 1);
        // The answers are those of any walk: the register's invalidator reaches every node.
        for (int i = 0; i < c.count; ++i) {
            const QString name = QStringLiteral("N%1").arg(i);
            EXPECT_TRUE(a.analysis.GetUpdateList("Trigger").contains(name)) << qPrintable(name);
            EXPECT_TRUE(a.analysis.IsNoCache(name)) << qPrintable(name);
        }
    }
}

TEST(HostileDescription, LongChainIsAnalysedWhole)
{
    // 3000 value nodes in one chain: each reaches all behind it, millions of visits if each
    // walked its own way. The update lists come whole from one walk over the graph.
    QByteArray xml = "<RegisterDescription>";
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        xml += "<Integer Name=\"C" + QByteArray::number(i) + "\"><pValue>C" + QByteArray::number(i + 1) +
               "</pValue></Integer>";
    xml += "</RegisterDescription>";
    dorvtest::LogCapture log;
    Analysed a(xml);
    EXPECT_FALSE(log.contains("the update lists are incomplete"));
    const QStringList late = a.analysis.GetUpdateList("C2999");
    for (const char* name : {"C0", "C1500", "C2997"})
        EXPECT_TRUE(late.contains(QLatin1String(name))) << name;
    a.analysis.Links().InvalidatedBy("C2999");
    EXPECT_LE(a.analysis.Links().LastQueryWork(), 2 * count);
}

// Many features whose value node shares one register with as many invalidators: stored
// per feature, the lists would hold features x invalidators names (a description of a few
// hundred kilobytes took gigabytes). The graph holds each reference once, and a query walks
// it once.
TEST(HostileDescription, ManyFeaturesOnARegisterWithManyInvalidatorsStayLinear)
{
    const int count = 3000;
    QByteArray xml = "<RegisterDescription><IntReg Name=\"Shared\">";
    for (int i = 0; i < count; ++i)
        xml += "<pInvalidator>I" + QByteArray::number(i) + "</pInvalidator>";
    xml += "</IntReg>";
    for (int i = 0; i < count; ++i) {
        xml += "<Integer Name=\"I" + QByteArray::number(i) + "\"/>";
        xml += "<Integer Name=\"F" + QByteArray::number(i) + "\"><pValue>Shared</pValue></Integer>";
    }
    xml += "</RegisterDescription>";
    const int references = 2 * count;
    Analysed a(xml);
    const int nodes = a.nodes.size();
    EXPECT_LE(a.analysis.Links().StoredEntries(), 8 * qint64(nodes + references));
    const QStringList updated = a.analysis.GetUpdateList("I1234");
    EXPECT_EQ(updated.size(), count + 1);  // every feature and the invalidator itself
    EXPECT_TRUE(updated.contains("F0"));
    EXPECT_TRUE(updated.contains("F2999"));
    EXPECT_EQ(a.analysis.Links().InvalidatedBy("I1234").size(), count);
    EXPECT_LE(a.analysis.Links().LastQueryWork(), qint64(nodes + references));
    EXPECT_EQ(a.analysis.Invalidators("F7").size(), count);
}

// Runs `work` on a thread with a small stack, as a stand-in for a stack that a description
// deep enough would exhaust on any thread.
void onSmallStack(const std::function<void()>& work)
{
    std::unique_ptr<QThread> thread(QThread::create(work));
    thread->setStackSize(256 * 1024);
    thread->start();
    ASSERT_TRUE(thread->wait(120000));
}

TEST(HostileDescription, NodeMapOfADeepDescriptionNeedsNoDeepStack)
{
    // Built in place: parsing XML this deep is what the engine refuses at the door.
    QDomDocument document;
    QDomElement parent = document.createElement(QStringLiteral("RegisterDescription"));
    document.appendChild(parent);
    const int depth = 10000;
    for (int i = 0; i < depth; ++i) {
        QDomElement child = document.createElement(i % 2 ? QStringLiteral("Group") : QStringLiteral("Integer"));
        child.setAttribute(QStringLiteral("Name"), QStringLiteral("D%1").arg(i));
        parent.appendChild(child);
        parent = child;
    }
    QMap<QString, QDomElement> nodes;
    onSmallStack([&] { CFeatureDependency::BuildNodeMap(document.documentElement(), nodes); });
    EXPECT_EQ(nodes.size(), depth);
    EXPECT_TRUE(nodes.contains(QStringLiteral("D9999")));
}

TEST(HostileDescription, CategoriesListingEachOtherGiveABoundedTreeAndALogLine)
{
    // 23 categories, each listing the next twice: one item per path would be 2^23 items.
    QByteArray xml = "<RegisterDescription><Category Name=\"Root\"><pFeature>K0</pFeature></Category>";
    for (int i = 0; i < 23; ++i) {
        const QByteArray next = "K" + QByteArray::number(i + 1);
        xml += "<Category Name=\"K" + QByteArray::number(i) + "\"><pFeature>" + next + "</pFeature><pFeature>" +
               next + "</pFeature><pFeature>Gain</pFeature></Category>";
    }
    xml += "<Category Name=\"K23\"><pFeature>K23</pFeature><pFeature>Gain</pFeature></Category>"
           "<Float Name=\"Gain\"/></RegisterDescription>";
    QDomDocument document;
    ASSERT_TRUE(document.setContent(xml));
    QMap<QString, QDomElement> nodes;
    CFeatureDependency::BuildNodeMap(document.documentElement(), nodes);
    dorvtest::LogCapture log;
    QObject owner;
    ZELPropertyTreeModel model(&owner);
    model.BuildTree(document, nodes);

    int items = 0;
    std::function<void(CTreeItem*)> count = [&](CTreeItem* item) {
        for (int i = 0; i < item->ChildCount(); ++i) {
            ++items;
            count(item->Child(i));
        }
    };
    count(model.GetRootItem());
    EXPECT_LE(items, ZELPropertyTreeModel::kMaxTreeItems);
    EXPECT_TRUE(log.contains("The feature tree was cut at")) << "what was cut is logged";
    EXPECT_EQ(model.GetItemMap().value("Gain")->GetType(), "Float") << "features keep their type";
}

TEST(HostileDescription, SelfListedAndTooDeepCategoriesAreNotExpandedAgain)
{
    QByteArray xml = "<RegisterDescription><Category Name=\"Root\"><pFeature>Self</pFeature>"
                     "<pFeature>L0</pFeature></Category>"
                     "<Category Name=\"Self\"><pFeature>Self</pFeature><pFeature>Gain</pFeature></Category>";
    const int levels = ZELPropertyTreeModel::kMaxTreeDepth + 20;
    for (int i = 0; i < levels; ++i)
        xml += "<Category Name=\"L" + QByteArray::number(i) + "\"><pFeature>L" + QByteArray::number(i + 1) +
               "</pFeature></Category>";
    xml += "<Float Name=\"Gain\"/></RegisterDescription>";
    QDomDocument document;
    ASSERT_TRUE(document.setContent(xml));
    QMap<QString, QDomElement> nodes;
    CFeatureDependency::BuildNodeMap(document.documentElement(), nodes);
    dorvtest::LogCapture log;
    QObject owner;
    ZELPropertyTreeModel model(&owner);
    model.BuildTree(document, nodes);

    CTreeItem* self = model.GetRootCategory()->Child(0);
    ASSERT_EQ(self->ChildCount(), 2);
    EXPECT_EQ(self->Child(0)->ChildCount(), 0) << "listed below itself: shown, not entered";
    EXPECT_EQ(self->Child(1)->GetType(), "Float");
    int depth = 0;
    for (CTreeItem* item = model.GetRootCategory()->Child(1); item && item->ChildCount() > 0; item = item->Child(0))
        ++depth;
    EXPECT_LE(depth, ZELPropertyTreeModel::kMaxTreeDepth);
    EXPECT_TRUE(log.contains("listed below themselves were not expanded again (first: Self)"));
    EXPECT_TRUE(log.contains(QStringLiteral("deeper than %1 levels").arg(ZELPropertyTreeModel::kMaxTreeDepth)));
}

}  // namespace
