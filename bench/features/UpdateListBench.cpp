// What a write costs the feature panel: the update list of a feature from the maps built
// once per binding, against re-analysing the camera's GenICam XML for every write. Prints
// the time of one binding analysis, of one update list, of one re-analysis and the ratio.
#include "CFeatureDependency.h"
#include "ZELPropertyTreeModel.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

#ifndef DORV_SOURCE_DIR
#define DORV_SOURCE_DIR "."
#endif

int main(int argc, char** argv)
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(DORV_SOURCE_DIR "/resources/cameras/DV-GC2010C.xml");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    QDomDocument document;
    if (!document.setContent(file.readAll())) {
        std::fprintf(stderr, "not XML: %s\n", qPrintable(path));
        return 1;
    }
    QMap<QString, QDomElement> nodes;
    CFeatureDependency::BuildNodeMap(document.documentElement(), nodes);
    QObject owner;
    ZELPropertyTreeModel model(&owner);
    model.BuildTree(document, nodes);
    const QStringList features = model.GetItemMap().keys();

    QElapsedTimer clock;
    CFeatureDependency analysis;
    clock.start();
    analysis.SetNodeMap(nodes);
    analysis.Analyse(document, model.GetItemMap());
    const double bindUs = clock.nsecsElapsed() / 1e3;

    // Per write: the update list from the maps, over every feature of the tree.
    const int rounds = 20;
    size_t names = 0;
    clock.restart();
    for (int r = 0; r < rounds; ++r)
        for (const QString& feature : features)
            names += size_t(analysis.GetUpdateList(feature).size());
    const double listUs = clock.nsecsElapsed() / 1e3 / double(rounds * features.size());

    // Reference: analysing the XML again for each write, then the same lookup.
    const int samples = 20;
    clock.restart();
    for (int i = 0; i < samples; ++i) {
        CFeatureDependency fresh;
        fresh.SetNodeMap(nodes);
        fresh.Analyse(document, model.GetItemMap());
        names += size_t(fresh.GetUpdateList(features.at(i % features.size())).size());
    }
    const double reanalyseUs = clock.nsecsElapsed() / 1e3 / samples;

    std::printf("features in the tree          %d\n", int(features.size()));
    std::printf("analysis at binding           %10.1f us\n", bindUs);
    std::printf("update list per write         %10.2f us\n", listUs);
    std::printf("re-analysis per write (ref.)  %10.1f us\n", reanalyseUs);
    std::printf("ratio reference / update list %10.0f x\n", reanalyseUs / listUs);
    std::printf("(names listed: %zu)\n", names);
    return 0;
}
