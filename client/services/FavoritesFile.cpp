// "FavoriteFeatures.xml": the favourite features shared by every camera.
#include "COMMONINTERFACE.h"

#include "Evlog.h"
#include "ZELInterface.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QSaveFile>
#include <QTextCodec>

namespace COMMONINTERFACE {

namespace {

// The file names its encoding in the declaration; readers decode by it.
const char kCodecName[] = "GB2312";

QString xmlEscaped(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

}  // namespace

QString favoritesFilePath()
{
    return ZELInterface::programDataPath() + QStringLiteral("/FavoriteFeatures.xml");
}

void loadFavoritesXml()
{
    QMap<QString, QString>& favorites = getFavoritesMap();
    favorites.clear();

    QFile file(favoritesFilePath());
    QDomDocument document;
    if (!file.exists() || !file.open(QIODevice::ReadOnly) || !document.setContent(&file)
        || document.documentElement().isNull()) {
        EVLOG_AT(EVLOG_ERROR, "ZEL", "COMMONINTERFACE::loadFavoritesXml", "loadFavoritesXml failed.");
        return;
    }

    for (QDomElement entry = document.documentElement().firstChildElement(); !entry.isNull();
         entry = entry.nextSiblingElement()) {
        QString name;
        QString displayName;
        for (QDomElement field = entry.firstChildElement(); !field.isNull(); field = field.nextSiblingElement()) {
            if (field.tagName() == QLatin1String("Name"))
                name = field.text();
            else if (field.tagName() == QLatin1String("DisplayName"))
                displayName = field.text();
        }
        if (!name.isEmpty() && !displayName.isEmpty())
            favorites.insert(name, displayName);
    }
}

void saveFavoritesXml()
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Favorites>");
    const QMap<QString, QString>& favorites = getFavoritesMap();
    for (auto it = favorites.constBegin(); it != favorites.constEnd(); ++it) {
        text += QStringLiteral("<Feature><Name>%1</Name><DisplayName>%2</DisplayName></Feature>")
                    .arg(xmlEscaped(it.key()), xmlEscaped(it.value()));
    }
    text += QStringLiteral("</Favorites>");

    QTextCodec* codec = QTextCodec::codecForName(kCodecName);
    const QByteArray bytes = codec ? codec->fromUnicode(text) : text.toLocal8Bit();

    // A failed write keeps the previous file whole. Unbuffered: a write the disk takes only
    // in part is seen here, while commit() would move the cut file over the earlier one.
    QSaveFile file(favoritesFilePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() || !file.commit())
        EVLOG_AT(EVLOG_INFO, "ZEL", "COMMONINTERFACE::saveFavoritesXml", "saveFavoritesXml failed.");
}

}  // namespace COMMONINTERFACE
