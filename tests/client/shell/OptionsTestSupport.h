// Helpers of the options dialog tests: finding controls by name, committing a value the
// way the user does, reading the stored settings file, and a translator that marks every
// text it translates.
#pragma once

#include "JUXCustomTestResponder.h"
#include "QFunction.h"
#include "QIntegerParamSetCtrl.h"
#include "QLocalCfg.h"
#include "QPropertyLineEdit.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTranslator>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace optionstest {

// The control of that object name under root; a test failure when there is none.
template <typename T>
T* named(const QObject* root, const char* name)
{
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

// Types the value into the control's number field and confirms it with Return.
inline void commit(QIntegerParamSetCtrl* control, int value)
{
    QPropertyLineEdit* field = control->NumberField();
    field->selectAll();
    QTest::keyClicks(field, QString::number(value));
    QTest::keyClick(field, Qt::Key_Return);
}

inline QByteArray settingsFile()
{
    QFile file(QLocalCfg::FilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every key of a group of the stored settings file with its value as text.
inline QVariantMap storedGroup(const QString& group)
{
    QSettings file(QLocalCfg::FilePath(), QSettings::IniFormat);
    // Qt reads the section "General" as the keys outside any group.
    if (group != QLatin1String("General"))
        file.beginGroup(group);
    QVariantMap values;
    for (const QString& key : file.childKeys())
        values.insert(key, file.value(key).toString());
    return values;
}

inline QStringList storedKeys()
{
    QSettings file(QLocalCfg::FilePath(), QSettings::IniFormat);
    return file.allKeys();
}

// Translates every text to "[context]source" while installed, so a test sees which texts
// a language change set again.
class MarkingTranslator : public QTranslator
{
public:
    MarkingTranslator() { QApplication::installTranslator(this); }
    ~MarkingTranslator() override
    {
        QApplication::removeTranslator(this);
        QApplication::processEvents();
    }
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        return QStringLiteral("[%1]%2").arg(QString::fromLatin1(context), QString::fromUtf8(source));
    }
};

class OptionsTest : public dorvtest::IsolatedTest
{
protected:
    void TearDown() override
    {
        QLocalCfg::ReleaseInstance();
        QFunction::ReleaseInstance();
        dorvtest::IsolatedTest::TearDown();
    }

    QLocalCfg* cfg() { return QLocalCfg::GetInstance(); }

    JUXCustomTestResponder responder;
};

}  // namespace optionstest
