// "FavoriteFeatures.xml": the favourite features shared by every camera.
#include "COMMONINTERFACE.h"

#include "Evlog.h"
#include "FileWrite.h"
#include "XmlCheck.h"
#include "ZELInterface.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QRegularExpression>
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

// The file names a character beyond U+FFFF by two references to its UTF-16 units, which is
// what the DOM reads back; the streaming check wants one reference to the whole character.
// The bytes are otherwise kept (read as Latin-1 they come back unchanged).
QByteArray wholeCharacterReferences(const QByteArray& bytes)
{
    static const QRegularExpression pair(
        QStringLiteral("&#x(d[89ab][0-9a-f]{2});&#x(d[c-f][0-9a-f]{2});"), QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(bytes);
    QString out;
    int done = 0;
    for (auto it = pair.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const uint high = match.captured(1).toUInt(nullptr, 16);
        const uint low = match.captured(2).toUInt(nullptr, 16);
        out += text.midRef(done, match.capturedStart() - done);
        out += QStringLiteral("&#x%1;").arg(QChar::surrogateToUcs4(ushort(high), ushort(low)), 0, 16);
        done = match.capturedEnd();
    }
    if (done == 0)
        return bytes;
    out += text.midRef(done);
    return out.toLatin1();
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
    QByteArray bytes;
    QString refusal;
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        // Nesting or node counts that would overflow the DOM's recursion are refused first.
        refusal = ZELInterface::checkXml(wholeCharacterReferences(bytes));
    }
    if (!file.isOpen() || !refusal.isEmpty() || !document.setContent(bytes)
        || document.documentElement().isNull()) {
        if (!refusal.isEmpty())
            EVLOG_AT(EVLOG_ERROR, "ZEL", "COMMONINTERFACE::loadFavoritesXml", "%s",
                     refusal.toUtf8().constData());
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
