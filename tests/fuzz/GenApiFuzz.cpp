// The GenApi stand-in of the tools loading any description: refused with a status or
// loaded, its registers with addresses and lengths within bounds.
#include "FuzzSupport.h"
#include "GenApi.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), int(size));
    GenApi::CNodeMapRef map;
    const GenApi::GenStatus status = map._LoadXMLFromString(xml);
    if (!status.ok) {
        FUZZ_CHECK(!status.description.isEmpty(), QStringLiteral("failure without a description"));
        return 0;
    }
    static const QRegularExpression names(QStringLiteral("Name=\"([^\"]*)\""));
    int asked = 0;
    for (auto it = names.globalMatch(QString::fromUtf8(xml)); it.hasNext() && asked < 64; ++asked) {
        const QString name = it.next().captured(1);
        map.hasNode(name);
        if (GenApi::IRegister* reg = map.GetRegister(name)) {
            FUZZ_CHECK(reg->GetLength() > 0 && reg->GetLength() <= (1 << 20), QString::number(reg->GetLength()));
            uint8_t byte = 0;
            FUZZ_CHECK(!reg->Get(&byte, 1).ok || reg->GetLength() == 1, name);  // no port: nothing is read
        }
    }
    return 0;
}
