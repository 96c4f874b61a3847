#include "CameraCodePage.h"

#include <QTextCodec>

#include <algorithm>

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

namespace {

bool readsBack(QTextCodec* codec, const QByteArray& bytes)
{
    return codec != nullptr && codec->fromUnicode(codec->toUnicode(bytes)) == bytes;
}

}  // namespace

bool isCodePage(const QByteArray& bytes)
{
    if (!readsBack(codec(), bytes))
        return false;
    // The code page gives its unassigned bytes characters of private use (a lone 0xFF too):
    // no name is written with them.
    const QString text = codec()->toUnicode(bytes);
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_PrivateUse; });
}

bool isUtf8(const QByteArray& bytes)
{
    // Overlong forms, surrogates and cut sequences read as replacement characters, which
    // encode to other bytes.
    return readsBack(QTextCodec::codecForName("UTF-8"), bytes);
}

QString fromCamera(const QByteArray& bytes, bool codePageFirst)
{
    QString text;
    if (codePageFirst && isCodePage(bytes))
        text = codec()->toUnicode(bytes);
    else if (isUtf8(bytes))
        text = QString::fromUtf8(bytes);
    else if (isCodePage(bytes))
        text = codec()->toUnicode(bytes);
    else
        text = QString::fromLatin1(bytes);
    // A line break or an escape of a terminal in a name would forge lines of the logs it
    // is written to.
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

QByteArray utf8Fitted(const QString& text, int bytes)
{
    QByteArray fitted;
    for (const QString& character : characters(text)) {
        const QByteArray encoded = character.toUtf8();
        if (fitted.size() + encoded.size() > bytes)
            break;
        fitted += encoded;
    }
    return fitted;
}

}  // namespace cameracodepage
