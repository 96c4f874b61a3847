/*
 * Answers which features of a description depend on which names by searching a graph of its
 * references. Build gives each non-null element an id, records edges and names per node, then
 * derives the reverse indexes from them. Mentions and Variables walk forward from one feature;
 * InvalidatedBy and SharingVariables look names up in the reverse indexes and search backward.
 * Each Build replaces the former graph. Queries are const but write m_lastWork, so one object must
 * not be queried from several threads at once.
 */
#include "GenICamLinks.h"

#include <QDomElement>

#include <algorithm>

namespace GenApi {

namespace {

bool isConditionTag(const QString& tag)
{
    return tag == QLatin1String("pMin") || tag == QLatin1String("pMax") || tag == QLatin1String("pInc") ||
           tag == QLatin1String("pIsLocked") || tag == QLatin1String("pIsImplemented") ||
           tag == QLatin1String("pIsAvailable");
}

// Comparing with the last entry is enough: Build appends ids in rising order, so repeats from one
// node are adjacent. If node 4 refers to node 7 twice, 4 is listed once under 7.
void appendOnce(QVector<int>& list, int id)
{
    if (list.isEmpty() || list.last() != id)
        list.append(id);
}

}  // namespace

void GenICamLinks::Clear()
{
    m_nodes.clear();
    m_ids.clear();
    m_followedBy.clear();
    m_enteredBy.clear();
    m_mentionedBy.clear();
    m_variableOf.clear();
    m_ownVariableOf.clear();
    m_lastWork = 0;
}

int GenICamLinks::idOf(const QString& name)
{
    const auto found = m_ids.constFind(name);
    return found == m_ids.constEnd() ? -1 : found.value();
}

void GenICamLinks::Build(const QMap<QString, QDomElement>& nodes, const QStringList& valueTags)
{
    Clear();
    m_nodes.reserve(nodes.size());
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it) {
        if (it.value().isNull())
            continue;
        // All ids are given out before any reference is resolved, since a node may refer to one
        // that comes later in the map.
        m_ids.insert(it.key(), m_nodes.size());
        Node node;
        node.name = it.key();
        node.value = valueTags.contains(it.value().tagName());
        m_nodes.append(node);
    }
    m_followedBy.resize(m_nodes.size());
    m_enteredBy.resize(m_nodes.size());
    // One pass over each node's children; every list below is as long as the references
    // the description holds.
    for (auto it = nodes.constBegin(); it != nodes.constEnd(); ++it) {
        const int id = idOf(it.key());
        if (id < 0)
            continue;
        Node& node = m_nodes[id];
        const QDomElement element = it.value();
        if (element.tagName() == QLatin1String("StructEntry")) {
            for (QDomElement s = element.previousSiblingElement(QStringLiteral("pInvalidator")); !s.isNull();
                 s = s.previousSiblingElement(QStringLiteral("pInvalidator")))
                node.mentions.append(s.text());
        }
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString tag = child.tagName();
            const QString target = child.text();
            const bool value = tag == QLatin1String("pValue");
            const bool variable = tag == QLatin1String("pVariable");
            // Mentions are kept by name, before the target is looked up, so a name without a node
            // of its own can still be asked for.
            if (tag == QLatin1String("pInvalidator") || value || variable)
                node.mentions.append(target);
            if (variable) {
                node.variables.append(target);
                if (node.value)
                    node.ownVariables.append(target);
            }
            if (!value && !variable && !isConditionTag(tag))
                continue;
            const int to = idOf(target);
            if (to < 0)
                continue;
            node.follow.append(to);
            // A feature's walk does not start at its own pVariable, though a walk arriving from
            // another node does go on through it. The name itself is covered by ownVariables.
            if (node.value && !variable)
                node.entry.append(to);
        }
    }
    for (int id = 0; id < m_nodes.size(); ++id) {
        const Node& node = m_nodes.at(id);
        for (const int to : node.follow)
            appendOnce(m_followedBy[to], id);
        for (const int to : node.entry)
            appendOnce(m_enteredBy[to], id);
        for (const QString& name : node.mentions)
            appendOnce(m_mentionedBy[name], id);
        for (const QString& name : node.variables)
            appendOnce(m_variableOf[name], id);
        for (const QString& name : node.ownVariables)
            appendOnce(m_ownVariableOf[name], id);
    }
}

qint64 GenICamLinks::StoredEntries() const
{
    qint64 entries = m_nodes.size();
    for (const Node& node : m_nodes)
        entries += node.entry.size() + node.follow.size() + node.mentions.size() + node.variables.size() +
                   node.ownVariables.size();
    for (const QVector<int>& list : m_followedBy)
        entries += list.size();
    for (const QVector<int>& list : m_enteredBy)
        entries += list.size();
    // Each key of a name index counts as one entry besides its ids: a name mentioned by 3 nodes
    // adds 4.
    for (const auto* index : {&m_mentionedBy, &m_variableOf, &m_ownVariableOf}) {
        for (const QVector<int>& list : *index)
            entries += 1 + list.size();
    }
    return entries;
}

bool GenICamLinks::IsValueNode(const QString& name) const
{
    const auto found = m_ids.constFind(name);
    return found != m_ids.constEnd() && m_nodes.at(found.value()).value;
}

QStringList GenICamLinks::Reaching(const QVector<int>& seeds, const QVector<int>& direct) const
{
    // Backwards from the nodes that mention the name: every node whose walk goes on to one
    // of them, each once; a feature whose walk starts at such a node is reached.
    m_lastWork = 0;
    QVector<char> seen(m_nodes.size(), 0);
    QVector<char> found(m_nodes.size(), 0);
    QVector<int> stack;
    for (const int id : seeds) {
        if (!seen[id]) {
            seen[id] = 1;
            stack.append(id);
        }
    }
    for (const int id : direct)
        found[id] = 1;
    // Example: feature A has pValue B, B (no feature) has pValue C, and C has pInvalidator X. For
    // X the stack starts with C, which leads to B; B marks A as found and leads to A, whose visit
    // adds nothing. That makes three visits and the answer A.
    while (!stack.isEmpty()) {
        const int id = stack.takeLast();
        ++m_lastWork;
        for (const int feature : m_enteredBy.at(id))
            found[feature] = 1;
        for (const int from : m_followedBy.at(id)) {
            // Marked when pushed, so each node is stacked once and reference cycles end.
            if (!seen[from]) {
                seen[from] = 1;
                stack.append(from);
            }
        }
    }
    QStringList names;
    for (int id = 0; id < m_nodes.size(); ++id) {
        if (found[id])
            names.append(m_nodes.at(id).name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

QStringList GenICamLinks::InvalidatedBy(const QString& name) const
{
    // The second list is passed as direct because a feature's own pVariable names count without a
    // walk. An unknown name gives two empty lists and so an empty answer.
    return Reaching(m_mentionedBy.value(name), m_ownVariableOf.value(name));
}

QStringList GenICamLinks::SharingVariables(const QStringList& names) const
{
    QVector<int> seeds;
    QVector<int> direct;
    for (const QString& name : names) {
        // The joined lists may repeat an id; Reaching drops the repeats.
        seeds += m_variableOf.value(name);
        direct += m_ownVariableOf.value(name);
    }
    return Reaching(seeds, direct);
}

QStringList GenICamLinks::Walk(const QString& valueNode, bool variablesOnly) const
{
    m_lastWork = 0;
    const auto start = m_ids.constFind(valueNode);
    if (start == m_ids.constEnd() || !m_nodes.at(start.value()).value)
        return {};
    const Node& feature = m_nodes.at(start.value());
    QStringList met = feature.ownVariables;
    QVector<char> seen(m_nodes.size(), 0);
    seen[start.value()] = 1;  // its own mentions are not its invalidators
    QVector<int> stack;
    // Pushed in reverse so that the first reference is popped first: entries 2 and 5 are stacked
    // as 5, 2, and the walk from node 2 ends before this 5 is popped.
    for (auto it = feature.entry.crbegin(); it != feature.entry.crend(); ++it)
        stack.append(*it);
    while (!stack.isEmpty()) {
        const int id = stack.takeLast();
        // A node can wait on the stack more than once, so the test comes when it is popped;
        // marking it when pushed could move it to a later place in the walk order.
        if (seen[id])
            continue;
        seen[id] = 1;
        const Node& node = m_nodes.at(id);
        met += variablesOnly ? node.variables : node.mentions;
        m_lastWork += 1 + (variablesOnly ? node.variables.size() : node.mentions.size());
        for (auto it = node.follow.crbegin(); it != node.follow.crend(); ++it)
            stack.append(*it);
    }
    return met;
}

QStringList GenICamLinks::Mentions(const QString& valueNode) const
{
    return Walk(valueNode, false);
}

QStringList GenICamLinks::Variables(const QString& valueNode) const
{
    return Walk(valueNode, true);
}

}  // namespace GenApi
