// The feature panel's tree (ZELPropertyTreeModel) built from any GenICam XML: built in
// bounded time and memory, never larger or deeper than its limits, and every row reachable
// through the model's interface.
#include "CFeatureDependency.h"
#include "CTreeItem.h"
#include "FuzzSupport.h"
#include "GenicamXml.h"
#include "ZELPropertyTreeModel.h"

#include <QVector>

namespace {

// Rows and depth of the tree, walked through the model as a view does.
void walk(const ZELPropertyTreeModel& model, int& rows, int& depth)
{
    struct Frame {
        QModelIndex parent;
        int level;
    };
    QVector<Frame> stack{{QModelIndex(), 0}};
    while (!stack.isEmpty()) {
        const Frame f = stack.takeLast();
        depth = qMax(depth, f.level);
        const int n = model.rowCount(f.parent);
        for (int r = 0; r < n; ++r) {
            const QModelIndex index = model.index(r, 0, f.parent);
            FUZZ_CHECK(index.isValid() && model.parent(index) == f.parent, QStringLiteral("row %1").arg(r));
            model.data(index, Qt::DisplayRole);
            model.data(model.index(r, 1, f.parent), Qt::DisplayRole);
            ++rows;
            stack.append({index, f.level + 1});
        }
    }
}

}  // namespace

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
    ZELPropertyTreeModel model(nullptr);
    model.BuildTree(document, nodes);
    int rows = 0;
    int depth = 0;
    walk(model, rows, depth);
    FUZZ_CHECK(rows <= ZELPropertyTreeModel::kMaxTreeItems, QString::number(rows));
    FUZZ_CHECK(depth <= ZELPropertyTreeModel::kMaxTreeDepth + 2, QString::number(depth));
    FUZZ_CHECK(model.GetItemMap().size() <= rows, QString::number(model.GetItemMap().size()));
    // Favourites as the panel restores them.
    int added = 0;
    for (CTreeItem* item : model.GetItemMap()) {
        if (added++ == 8)
            break;
        model.AddFavorite(item);
    }
    model.RemoveAllFavorites();
    model.Clear();
    return 0;
}
