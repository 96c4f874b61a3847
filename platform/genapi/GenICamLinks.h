// Which features of a camera's GenICam description change with which, as a graph of the
// description's references, built in one pass over its named nodes. The walk of a value
// node (a feature) follows its pValue and condition references (pMin, pMax, pInc,
// pIsLocked, pIsImplemented, pIsAvailable) and, from every node it reaches, pValue,
// pVariable and the conditions again; each node reached contributes its "mentions": the
// names of its pInvalidator, pVariable and pValue children (a struct entry also the
// pInvalidator siblings before it). The feature's own pVariable children count as well.
//
// The answers are computed on request by one walk over the graph, never stored per
// feature: a description where many features reach one node with many invalidators would
// otherwise hold a list of all of them for each feature, in memory that grows with the
// square of its size.
#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

class QDomElement;

namespace GenApi {

class GenICamLinks
{
public:
    // `nodes`: every named node of the description (node name -> element); those whose tag
    // is one of `valueTags` are the features.
    void Build(const QMap<QString, QDomElement>& nodes, const QStringList& valueTags);
    void Clear();

    bool IsValueNode(const QString& name) const;
    // The features whose walk meets `name` among the mentions, in name order.
    QStringList InvalidatedBy(const QString& name) const;
    // The features whose walk meets any of `names` among the pVariable names, in name order.
    QStringList SharingVariables(const QStringList& names) const;
    // What the walk of the feature meets: the mentions, and of them the pVariable names
    // (in walk order, a name once for each node that mentions it).
    QStringList Mentions(const QString& valueNode) const;
    QStringList Variables(const QString& valueNode) const;

    // Node visits and list entries the last query made, and the entries the graph holds:
    // bounds for tests and benchmarks.
    qint64 LastQueryWork() const { return m_lastWork; }
    qint64 StoredEntries() const;

private:
    struct Node {
        QString name;
        bool value = false;
        QVector<int> entry;        // a feature's walk starts at these (its pValue and conditions)
        QVector<int> follow;       // reached, the walk goes on to these (pValue, pVariable, conditions)
        QStringList mentions;      // met when the node is reached
        QStringList variables;     // of them the pVariable names
        QStringList ownVariables;  // a feature's own pVariable children
    };

    int idOf(const QString& name);
    // Features with a node of `seeds` on their walk (not counting the feature itself), plus
    // `direct` ones; sorted names.
    QStringList Reaching(const QVector<int>& seeds, const QVector<int>& direct) const;
    QStringList Walk(const QString& valueNode, bool variablesOnly) const;

    QVector<Node> m_nodes;
    QHash<QString, int> m_ids;
    QVector<QVector<int>> m_followedBy;  // reverse of follow
    QVector<QVector<int>> m_enteredBy;   // reverse of entry: the features starting at a node
    QHash<QString, QVector<int>> m_mentionedBy;
    QHash<QString, QVector<int>> m_variableOf;
    QHash<QString, QVector<int>> m_ownVariableOf;
    mutable qint64 m_lastWork = 0;
};

}  // namespace GenApi
