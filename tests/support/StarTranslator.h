// A translator for language-switch tests: the listed source texts, whatever their context,
// come back as "<text>*"; every other text is left alone.
#pragma once

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <utility>

namespace dorvtest {

class StarTranslator : public QTranslator
{
public:
    explicit StarTranslator(QStringList texts) : m_texts(std::move(texts)) {}
    QString translate(const char*, const char* source, const char*, int) const override
    {
        const QString text = QString::fromUtf8(source);
        return m_texts.contains(text) ? text + QLatin1Char('*') : QString();
    }
    bool isEmpty() const override { return false; }

private:
    QStringList m_texts;
};

}  // namespace dorvtest
