// A first, streaming look at XML from outside (a camera's GenICam description, a file a
// user picked) before a DOM is built of it. Qt's DOM builds and frees its tree by
// recursion, one call per nesting level, in time that grows with the square of the depth,
// and takes several times the text's size in memory: a text nested tens of thousands deep
// overflows the stack, and millions of tiny elements or comments exhaust memory. Checked here, such a
// text is refused with a reason instead, in time and memory linear in its size.
#pragma once

#include "DORVCommonExport.h"

#include <QByteArray>
#include <QString>

namespace ZELInterface {

// Far above any camera's GenICam XML (a few levels, some hundred thousand nodes), far below
// what hurts a DOM.
constexpr int kXmlMaxDepth = 64;
constexpr qint64 kXmlMaxNodes = 1000000;

// Empty when `xml` is well-formed XML nested at most `maxDepth` levels with at most
// `maxNodes` nodes (elements, texts, comments, processing instructions: each becomes a node
// of the DOM); otherwise why it is not, in English, for the log.
DORVCOMMON_EXPORT QString checkXml(const QByteArray& xml, int maxDepth = kXmlMaxDepth,
                                   qint64 maxNodes = kXmlMaxNodes);

}  // namespace ZELInterface
