// The feature import/export tool's export walk (QOperateThread::BuildFeatureXmlMap and the
// reference graph it asks) over any GenICam XML: ends after a bounded number of node visits, and no
// link list names a node twice more than the description's references allow.
#include "FuzzSupport.h"
#include "QOperateThread.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dorvfuzz::startApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QOperateThread* worker = new QOperateThread;
    const QByteArray xml(reinterpret_cast<const char*>(data), int(size));
    if (!worker->BuildFeatureXmlMap(xml))
        return 0;
    // Each followed reference adds at most one name: the lists are bounded by the text.
    const int references = xml.count("<p");
    for (const QString& name : worker->exportSetNames())
        FUZZ_CHECK(worker->linksOf(name).size() <= references, name);
    return 0;
}
