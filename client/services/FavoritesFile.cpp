// "FavoriteFeatures.xml": the favourite features shared by every camera.
#include "COMMONINTERFACE.h"

#include "Evlog.h"
#include "FileWrite.h"
#include "ZELInterface.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QTextCodec>

namespace COMMONINTERFACE {

namespace {

// The file names its encoding in the declaration; readers decode by it.
const char kCodecName[] = "GB2312";

// "&", "<" and ">" as XML escapes, and every character the file's code page cannot encode
// as a character reference: encoded, it would read back as "?". A character beyond U+FFFF
// is referenced as its two UTF-16 units, which is what Qt's DOM reads it back from (it cuts
// a single reference above U+FFFF to 16 bits).
QString xmlEscaped(const QString& text, QTextCodec* codec)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (codec && !codec->canEncode(character))
            for (const QChar unit : character)
                out += QStringLiteral("&#x%1;").arg(unit.unicode(), 0, 16);
        else
            out += character;
        i += pair ? 1 : 0;
    }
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
    QTextCodec* codec = QTextCodec::codecForName(kCodecName);
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Favorites>");
    const QMap<QString, QString>& favorites = getFavoritesMap();
    for (auto it = favorites.constBegin(); it != favorites.constEnd(); ++it) {
        text += QStringLiteral("<Feature><Name>%1</Name><DisplayName>%2</DisplayName></Feature>")
                    .arg(xmlEscaped(it.key(), codec), xmlEscaped(it.value(), codec));
    }
    text += QStringLiteral("</Favorites>");

    const QByteArray bytes = codec ? codec->fromUnicode(text) : text.toLocal8Bit();

    // A failed write keeps the previous file whole.
    if (!ZELInterface::writeFileWhole(favoritesFilePath(), bytes))
        EVLOG_AT(EVLOG_INFO, "ZEL", "COMMONINTERFACE::saveFavoritesXml", "saveFavoritesXml failed.");
}

}  // namespace COMMONINTERFACE
