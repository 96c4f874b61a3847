#include "XmlCheck.h"

#include <QXmlStreamReader>

namespace ZELInterface {

QString checkXml(const QByteArray& xml, int maxDepth, qint64 maxElements)
{
    QXmlStreamReader reader(xml);
    int depth = 0;
    qint64 elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return QStringLiteral("elements nested deeper than %1 levels (line %2)")
                    .arg(maxDepth)
                    .arg(reader.lineNumber());
            if (++elements > maxElements)
                return QStringLiteral("more than %1 elements").arg(maxElements);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return QStringLiteral("not well-formed XML (line %1: %2)").arg(reader.lineNumber()).arg(reader.errorString());
    return QString();
}

}  // namespace ZELInterface
