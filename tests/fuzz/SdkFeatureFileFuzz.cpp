// The camera SDK's own feature files (what WOX_CC_FeatureSave writes and WOX_CC_FeatureLoad
// reads, the import/export tool's "SDK file"): any file loads into a simulated camera with
// a status, and the features a camera saves load back to save the same file again.
#include "FuzzSupport.h"
#include "WOXCameraControl.h"
#include "WOXSim.h"

#include <QFile>

#include <cstring>
#include <memory>

namespace {

WOX_HANDLE colourCamera()
{
    auto list = std::make_unique<WOX_CC_DEVICE_INFO_LIST>();
    std::memset(list.get(), 0, sizeof *list);
    if (WOX_CC_EnumDevices(WOX_GIGE_DEVICE, list.get()) != WOX_OK)
        return nullptr;
    for (uint32_t i = 0; i < list->nDeviceNum && i < WOX_MAX_DEVICE_NUM; ++i) {
        const CameraDeviceInfo& info = list->stDeviceInfo[i];
        if (std::strncmp(info.SpecialInfo.stGigEInfo.chModelName, "DV-GC2010C", 32) != 0)
            continue;
        WOX_HANDLE handle = nullptr;
        if (WOX_CC_CreateHandle(&handle, &info) == WOX_OK && WOX_CC_OpenDevice(handle, WOX_ACCESS_EXCLUSIVE, 0) == WOX_OK)
            return handle;
    }
    return nullptr;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dorvfuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static WOX_HANDLE camera = colourCamera();
    FUZZ_CHECK(camera != nullptr, QStringLiteral("no simulated colour camera"));
    const QString input = dorvfuzz::scratchFolder() + QStringLiteral("/input.txt");
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    WOX_CC_FeatureLoad(camera, QFile::encodeName(input).constData());

    // What the camera holds now, saved, loaded and saved again, is the same file. (A value
    // left beyond a limit that another feature moved, which the simulated camera allows,
    // is refused on loading: then nothing is compared.)
    const QByteArray first = QFile::encodeName(dorvfuzz::scratchFolder() + QStringLiteral("/first.txt"));
    const QByteArray second = QFile::encodeName(dorvfuzz::scratchFolder() + QStringLiteral("/second.txt"));
    FUZZ_CHECK(WOX_CC_FeatureSave(camera, first.constData()) == WOX_OK, QStringLiteral("save"));
    const int loaded = WOX_CC_FeatureLoad(camera, first.constData());
    if (loaded != WOX_OK) {
        FUZZ_CHECK(unsigned(loaded) == WOX_E_GC_RANGE || unsigned(loaded) == WOX_E_GC_ACCESS,
                   QStringLiteral("own file refused: 0x%1").arg(unsigned(loaded), 0, 16));
        return 0;
    }
    FUZZ_CHECK(WOX_CC_FeatureSave(camera, second.constData()) == WOX_OK, QStringLiteral("save again"));
    FUZZ_CHECK(readFile(QFile::decodeName(first)) == readFile(QFile::decodeName(second)),
               QString::fromUtf8(readFile(QFile::decodeName(first))) + QStringLiteral("\n----\n") +
                   QString::fromUtf8(readFile(QFile::decodeName(second))));
    return 0;
}
