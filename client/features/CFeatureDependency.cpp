#include "CFeatureDependency.h"

namespace {
bool isValueNodeTag(const QString& tag)
{
    static const QStringList tags{QStringLiteral("Enumeration"), QStringLiteral("Integer"),
                                  QStringLiteral("Boolean"),     QStringLiteral("Float"),
                                  QStringLiteral("Command"),     QStringLiteral("StringReg")};
    return tags.contains(tag);
}

bool isConditionTag(const QString& tag)
{
    static const QStringList tags{QStringLiteral("pMin"),      QStringLiteral("pMax"),
                                  QStringLiteral("pInc"),      QStringLiteral("pIsLocked"),
                                  QStringLiteral("pIsImplemented"), QStringLiteral("pIsAvailable")};
    return tags.contains(tag);
}

void walkNodes(const QDomElement& parent, QMap<QString, QDomElement>& nodeMap)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("EnumEntry"))
            continue;
        const QString name = child.attribute(QStringLiteral("Name"));
        if (!name.isEmpty())
            nodeMap.insert(name, child);
        walkNodes(child, nodeMap);
    }
}

void appendUnique(QStringList& list, const QString& name)
{
    if (!list.contains(name))
        list.append(name);
}
}  // namespace

void CFeatureDependency::BuildNodeMap(const QDomElement& documentElement, QMap<QString, QDomElement>& nodeMap)
{
    nodeMap.clear();
    walkNodes(documentElement, nodeMap);
}

void CFeatureDependency::Clear()
{
    m_nodes.clear();
    m_invalidators.clear();
    m_variables.clear();
    m_valueNodes.clear();
    m_twins.clear();
    m_selectors.clear();
    m_lockedItems.clear();
    m_noCacheItems.clear();
}

void CFeatureDependency::Collect(const QString& name, QStringList& invalidators, QStringList& variables,
                                 QSet<QString>& path) const
{
    const auto found = m_nodes.constFind(name);
    if (found == m_nodes.constEnd() || found.value().isNull() || path.contains(name))
        return;
    path.insert(name);
    const QDomElement node = found.value();
    if (node.tagName() == QLatin1String("StructEntry")) {
        for (QDomElement s = node.previousSiblingElement(QStringLiteral("pInvalidator")); !s.isNull();
             s = s.previousSiblingElement(QStringLiteral("pInvalidator")))
            invalidators.append(s.text());
    }
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("pInvalidator")) {
            invalidators.append(child.text());
        } else if (tag == QLatin1String("pVariable")) {
            invalidators.append(child.text());
            variables.append(child.text());
            Collect(child.text(), invalidators, variables, path);
        } else if (tag == QLatin1String("pValue")) {
            invalidators.append(child.text());
            Collect(child.text(), invalidators, variables, path);
        } else if (isConditionTag(tag)) {
            Collect(child.text(), invalidators, variables, path);
        }
    }
    path.remove(name);
}

void CFeatureDependency::AnalyseValueNode(const QDomElement& node)
{
    const QString name = node.attribute(QStringLiteral("Name"));
    QStringList invalidators;
    QStringList variables;
    for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("pVariable")) {
            invalidators.append(child.text());
            variables.append(child.text());
        } else if (tag == QLatin1String("pValue") || isConditionTag(tag)) {
            QSet<QString> path{name};
            Collect(child.text(), invalidators, variables, path);
        }
    }
    if (!invalidators.isEmpty()) {
        m_invalidators.insert(name, invalidators);
        m_variables.insert(name, variables);
    }
}

void CFeatureDependency::BuildInvalidators(const QDomDocument& document)
{
    m_invalidators.clear();
    m_variables.clear();
    // Depth first over every element, the document element included.
    QList<QDomElement> stack;
    if (!document.documentElement().isNull())
        stack.append(document.documentElement());
    while (!stack.isEmpty()) {
        const QDomElement element = stack.takeLast();
        if (isValueNodeTag(element.tagName()))
            AnalyseValueNode(element);
        QList<QDomElement> children;
        for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            children.append(c);
        for (int i = children.size() - 1; i >= 0; --i)
            stack.append(children.at(i));
    }
}

void CFeatureDependency::BuildValueNodes(const QMap<QString, CTreeItem*>& features)
{
    m_valueNodes.clear();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        const QDomElement element = m_nodes.value(it.key());
        const QDomElement pValue = element.isNull() ? QDomElement() : element.firstChildElement(QStringLiteral("pValue"));
        if (!pValue.isNull())
            m_valueNodes.insert(it.key(), pValue.text());
    }
}

void CFeatureDependency::BuildTwins(const QMap<QString, CTreeItem*>& features)
{
    m_twins.clear();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        const QString n = it.key();
        const QDomElement element = m_nodes.value(n);
        if (element.isNull())
            continue;
        const QDomElement p = element.firstChildElement(QStringLiteral("pValue"));
        if (p.isNull())
            continue;
        const QDomElement pElement = m_nodes.value(p.text());
        if (pElement.isNull())
            continue;
        const QDomElement q = pElement.firstChildElement(QStringLiteral("pValue"));
        if (q.isNull())
            continue;
        const QString twin = q.text();
        if (features.contains(twin) && twin != n) {
            m_twins.insert(n, twin);
            m_twins.insert(twin, n);
        }
    }
}

void CFeatureDependency::BuildLockedItems(const QMap<QString, CTreeItem*>& features)
{
    m_lockedItems.clear();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        const QDomElement element = m_nodes.value(it.key());
        if (!element.isNull() && !element.firstChildElement(QStringLiteral("pIsLocked")).isNull())
            m_lockedItems.append(it.key());
    }
}

void CFeatureDependency::BuildSelectors(const QMap<QString, CTreeItem*>& features)
{
    m_selectors.clear();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        const QDomElement element = m_nodes.value(it.key());
        if (element.isNull())
            continue;
        QStringList selected;
        for (QDomElement s = element.firstChildElement(QStringLiteral("pSelected")); !s.isNull();
             s = s.nextSiblingElement(QStringLiteral("pSelected")))
            selected.append(s.text());
        if (!selected.isEmpty())
            m_selectors.insert(it.key(), selected);
    }
}

bool CFeatureDependency::NoCache(const QString& name, QSet<QString>& path) const
{
    const QDomElement element = m_nodes.value(name);
    if (element.isNull() || path.contains(name))
        return false;
    path.insert(name);
    bool result = false;
    for (QDomElement child = element.firstChildElement(); !child.isNull() && !result;
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("pValue") || tag == QLatin1String("pVariable"))
            result = NoCache(child.text(), path);
        else if (tag == QLatin1String("Cachable"))
            result = child.text() == QLatin1String("NoCache");
    }
    path.remove(name);
    return result;
}

bool CFeatureDependency::IsNoCache(const QString& name) const
{
    QSet<QString> path;
    return NoCache(name, path);
}

void CFeatureDependency::BuildNoCacheItems(const QMap<QString, CTreeItem*>& features)
{
    m_noCacheItems.clear();
    for (auto it = features.constBegin(); it != features.constEnd(); ++it) {
        if (IsNoCache(it.key()))
            m_noCacheItems.append(it.key());
    }
}

void CFeatureDependency::Analyse(const QDomDocument& document, const QMap<QString, CTreeItem*>& features)
{
    BuildInvalidators(document);
    BuildValueNodes(features);
    BuildTwins(features);
    BuildLockedItems(features);
    BuildSelectors(features);
    BuildNoCacheItems(features);
}

QStringList CFeatureDependency::GetUpdateList(const QString& name) const
{
    QStringList result;
    for (auto it = m_invalidators.constBegin(); it != m_invalidators.constEnd(); ++it) {
        const QStringList& invalidators = it.value();
        bool hit = invalidators.contains(name);
        if (!hit) {
            // A feature whose value node is among the invalidators invalidates as well.
            const QString valueNode = m_valueNodes.value(name);
            hit = !valueNode.isEmpty() && invalidators.contains(valueNode);
        }
        if (hit)
            result.append(it.key());
    }
    const int direct = result.size();
    for (int i = 0; i < direct; ++i) {
        const auto twin = m_twins.constFind(result.at(i));
        if (twin != m_twins.constEnd())
            result.append(twin.value());
    }
    const auto ownTwin = m_twins.constFind(name);
    if (ownTwin != m_twins.constEnd())
        result.append(ownTwin.value());
    for (const QString& variable : m_variables.value(name)) {
        for (auto it = m_variables.constBegin(); it != m_variables.constEnd(); ++it) {
            if (it.key() != variable && it.value().contains(variable))
                result.append(it.key());
        }
    }
    result.append(m_selectors.value(name));
    if (name == QLatin1String("AcquisitionStart") || name == QLatin1String("AcquisitionStop"))
        result << QStringLiteral("AcquisitionStop") << QStringLiteral("AcquisitionStart");
    if (name == QLatin1String("DeviceStreamChannelPacketSize") || name == QLatin1String("GevSCPSPacketSize"))
        result << QStringLiteral("GevSCPSPacketSize") << QStringLiteral("DeviceStreamChannelPacketSize");
    if (!result.contains(name))
        result.append(name);
    QStringList unique;
    for (const QString& n : result)
        appendUnique(unique, n);
    return unique;
}
