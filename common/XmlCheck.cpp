/*
 * Pulls the text through a streaming reader token by token, keeping only a depth and a node count,
 * and returns at the first limit exceeded.
 */
#include "XmlCheck.h"

#include <QXmlStreamReader>

namespace ZELInterface {

QString checkXml(const QByteArray& xml, int maxDepth, qint64 maxNodes)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    qint64 nodes = 0;
    // Counts before comparing: with a limit of 3, the third node passes and the fourth is refused.
    const auto tooMany = [&] { return ++nodes > maxNodes; };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // The root element is depth 1, so with a limit of 64 the 65th nested start tag is
            // refused.
            if (++depth > maxDepth)
                return QStringLiteral("elements nested deeper than %1 levels (line %2)")
                    .arg(maxDepth)
                    .arg(reader.lineNumber());
            if (tooMany())
                return QStringLiteral("more than %1 nodes").arg(maxNodes);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // A DOM keeps no text made only of blanks.
            if (!reader.isWhitespace() && tooMany())
                return QStringLiteral("more than %1 nodes").arg(maxNodes);
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            if (tooMany())
                return QStringLiteral("more than %1 nodes").arg(maxNodes);
            break;
        default:
            break;
        }
    }
    // A parse error also makes atEnd() true, so only this check tells broken or truncated input
    // from a finished document.
    if (reader.hasError())
        return QStringLiteral("not well-formed XML (line %1: %2)").arg(reader.lineNumber()).arg(reader.errorString());
    return QString();
}

}  // namespace ZELInterface
