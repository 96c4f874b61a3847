// The favourite features file: any file is read without harm, and the favourites read from
// it, or made up, are written and read back the same.
#include "COMMONINTERFACE.h"
#include "FuzzSupport.h"
#include "ZELFeatureImExThread.h"

#include <QFile>

namespace {

QMap<QString, QString> saveAndLoad(const QMap<QString, QString>& favorites)
{
    COMMONINTERFACE::getFavoritesMap() = favorites;
    COMMONINTERFACE::saveFavoritesXml();
    COMMONINTERFACE::getFavoritesMap().clear();
    COMMONINTERFACE::loadFavoritesXml();
    return COMMONINTERFACE::getFavoritesMap();
}

QString describe(const QMap<QString, QString>& map)
{
    QString text;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        text += QStringLiteral("[%1]=[%2] ").arg(it.key(), it.value());
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    dorvfuzz::startApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dorvfuzz::Input in(data, size);
    QMap<QString, QString> favorites;
    if (in.flag()) {
        {
            QFile file(COMMONINTERFACE::favoritesFilePath());
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 0;
            file.write(in.rest());
        }
        COMMONINTERFACE::loadFavoritesXml();
        favorites = COMMONINTERFACE::getFavoritesMap();
    } else {
        const int count = in.range(0, 8);
        for (int i = 0; i < count; ++i) {
            // Names and display names as a camera's XML gives them: any XML text, and the
            // display name not blank (the tree shows blank ones by their node name).
            const QString name = ZELFeatureImExThread::WritableText(QString::fromLatin1(in.until('\0')));
            const QString displayName = ZELFeatureImExThread::WritableText(QString::fromUtf8(in.until('\0')));
            if (!name.trimmed().isEmpty() && !displayName.trimmed().isEmpty())
                favorites.insert(name, displayName);
        }
    }
    const QMap<QString, QString> back = saveAndLoad(favorites);
    FUZZ_CHECK(back == favorites, QStringLiteral("wrote %1read %2").arg(describe(favorites), describe(back)));
    return 0;
}
