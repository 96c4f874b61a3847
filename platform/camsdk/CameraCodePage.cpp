#include "CameraCodePage.h"

#include <QTextCodec>

namespace cameracodepage {

QTextCodec* codec()
{
    return QTextCodec::codecForName(kName);
}

QStringList characters(const QString& text)
{
    QStringList list;
    for (int i = 0; i < text.size(); ++i) {
        const int length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        list << text.mid(i, length);
        i += length - 1;
    }
    return list;
}

QString fit(const QString& text, int bytes)
{
    QTextCodec* pageCodec = codec();
    QString fitted;
    int used = 0;
    for (const QString& character : characters(text)) {
        const int size = pageCodec && pageCodec->canEncode(character) ? pageCodec->fromUnicode(character).size() : 1;
        if (used + size > bytes)
            break;
        used += size;
        fitted += character;
    }
    return fitted;
}

QByteArray encodeFitted(const QString& text, int bytes)
{
    const QString fitted = fit(text, bytes);
    QTextCodec* pageCodec = codec();
    if (!pageCodec)
        return fitted.toLatin1().left(bytes);
    // One "?" for each character the code page has no bytes for, as fit() counted it.
    QByteArray encoded;
    for (const QString& character : characters(fitted))
        encoded += pageCodec->canEncode(character) ? pageCodec->fromUnicode(character) : QByteArray("?");
    return encoded;
}

}  // namespace cameracodepage
