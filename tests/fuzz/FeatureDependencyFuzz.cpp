// The feature panel's dependency analysis (CFeatureDependency) of any GenICam XML: ends
// after a bounded number of node visits, and every update list holds the feature itself
// and no name twice.
#include "CFeatureDependency.h"
#include "FuzzSupport.h"
#include "GenicamXml.h"
#include "ZELPropertyTreeModel.h"

#include <QSet>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dorvfuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDomDocument document;
    if (!dorvfuzz::loadGenicamXml(QByteArray(reinterpret_cast<const char*>(data), int(size)), document))
        return 0;
    QMap<QString, QDomElement> nodes;
    CFeatureDependency::BuildNodeMap(document.documentElement(), nodes);
    // Every named node counts as a shown feature: the widest analysis the XML allows.
    QMap<QString, CTreeItem*> features;
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it)
        features.insert(it.key(), nullptr);
    CFeatureDependency analysis;
    analysis.SetNodeMap(nodes);
    analysis.Analyse(document, features);
    int asked = 0;
    for (auto it = nodes.constBegin(); it != nodes.constEnd() && asked < 64; ++it, ++asked) {
        const QStringList list = analysis.GetUpdateList(it.key());
        FUZZ_CHECK(list.contains(it.key()), it.key());
        FUZZ_CHECK(QSet<QString>(list.begin(), list.end()).size() == list.size(), it.key());
        analysis.IsNoCache(it.key());
    }
    return 0;
}
