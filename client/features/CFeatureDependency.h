// CFeatureDependency: what a camera's GenICam XML says about which features change with
// which. Built once when a panel binds a camera; afterwards the update list of any feature
// (the feature plus everything to re-read with it) costs a few map lookups.
#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QSet>
#include <QStringList>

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

    const QMap<QString, QStringList>& InvalidatorMap() const { return m_invalidators; }
    const QMap<QString, QStringList>& VariableMap() const { return m_variables; }
    const QMap<QString, QString>& ValueNodeMap() const { return m_valueNodes; }
    const QMap<QString, QString>& TwinMap() const { return m_twins; }
    const QMap<QString, QStringList>& SelectorMap() const { return m_selectors; }
    const QStringList& LockedItems() const { return m_lockedItems; }
    const QStringList& NoCacheItems() const { return m_noCacheItems; }

private:
    // The walks below visit each node once per value node (`visited`), so that shared
    // references and cycles cost no more than the nodes themselves, and take one of the
    // `steps` left each: a description built to explode ends the analysis early, logged.
    void AnalyseValueNode(const QDomElement& node, qint64& steps);
    void Collect(const QString& name, QStringList& invalidators, QStringList& variables, QSet<QString>& visited,
                 qint64& steps) const;
    bool NoCache(const QString& name, qint64& steps) const;

    QMap<QString, QDomElement> m_nodes;
    QMap<QString, QStringList> m_invalidators;
    QMap<QString, QStringList> m_variables;
    QMap<QString, QString> m_valueNodes;
    QMap<QString, QString> m_twins;
    QMap<QString, QStringList> m_selectors;
    QStringList m_lockedItems;
    QStringList m_noCacheItems;
};
