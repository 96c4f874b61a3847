// CFeatureDependency: what a camera's GenICam XML says about which features change with
// which. Built once when a panel binds a camera, in time and memory linear in the
// description; the update list of a feature (the feature plus everything to re-read with
// it) is one walk over the description's reference graph.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QSet>
#include <QStringList>

#include "GenICamLinks.h"

class CTreeItem;

class CFeatureDependency
{
public:
    // Node name -> element of every named element below the document element, except
    // "EnumEntry" elements and everything below them.
    static void BuildNodeMap(const QDomElement& documentElement, QMap<QString, QDomElement>& nodeMap);

    // The analysis, in the order a panel runs it. `features` is the model's item map.
    void SetNodeMap(const QMap<QString, QDomElement>& nodeMap) { m_nodes = nodeMap; }
    void BuildInvalidators(const QDomDocument& document);
    void BuildValueNodes(const QMap<QString, CTreeItem*>& features);
    void BuildTwins(const QMap<QString, CTreeItem*>& features);
    void BuildLockedItems(const QMap<QString, CTreeItem*>& features);
    void BuildSelectors(const QMap<QString, CTreeItem*>& features);
    void BuildNoCacheItems(const QMap<QString, CTreeItem*>& features);
    // All of the above for a bound camera.
    void Analyse(const QDomDocument& document, const QMap<QString, CTreeItem*>& features);
    void Clear();

    QStringList GetUpdateList(const QString& name) const;
    bool IsNoCache(const QString& name) const;

    // What the walk of a value node meets (its invalidators, and of them its variables),
    // computed on request.
    QStringList Invalidators(const QString& valueNode) const { return m_links.Mentions(valueNode); }
    QStringList Variables(const QString& valueNode) const { return m_links.Variables(valueNode); }
    const GenApi::GenICamLinks& Links() const { return m_links; }
    const QMap<QString, QString>& ValueNodeMap() const { return m_valueNodes; }
    const QMap<QString, QString>& TwinMap() const { return m_twins; }
    const QMap<QString, QStringList>& SelectorMap() const { return m_selectors; }
    const QStringList& LockedItems() const { return m_lockedItems; }
    const QStringList& NoCacheItems() const { return m_noCacheItems; }

private:
    // The walk visits each node once per feature (`visited`), so that shared references
    // and cycles cost no more than the nodes themselves, and takes one of the `steps` left
    // each: a description built to explode ends the analysis early, logged.
    bool NoCache(const QString& name, qint64& steps) const;

    QMap<QString, QDomElement> m_nodes;
    GenApi::GenICamLinks m_links;
    QMap<QString, QString> m_valueNodes;
    QMap<QString, QString> m_twins;
    QMap<QString, QStringList> m_selectors;
    QStringList m_lockedItems;
    QStringList m_noCacheItems;
};
