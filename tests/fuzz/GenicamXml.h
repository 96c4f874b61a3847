// The client's reading of a camera's GenICam XML, shared by the targets of the feature
// panel: the check of its shape, then the DOM, as the camera engine loads it at a connect.
#pragma once

#include "XmlCheck.h"

#include <QByteArray>
#include <QDomDocument>

namespace dorvfuzz {

// False when the engine would refuse the description (the panel then stays empty).
inline bool loadGenicamXml(const QByteArray& xml, QDomDocument& document)
{
    return ZELInterface::checkXml(xml).isEmpty() && document.setContent(xml, false);
}

}  // namespace dorvfuzz
