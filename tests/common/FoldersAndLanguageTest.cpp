/*
 * Checks where the data folders lie and how the language setting is kept in its ini file. The
 * program data folder is created again when missing, and the language tests write into it. Values
 * reach the file through setLanguage or as raw text, and language() turns them back into one of
 * two names.
 */
#include "TestEnvironment.h"
#include "ZELInterface.h"

#include <QDir>
#include <QFile>
#include <QSettings>

using namespace ZELInterface;

class FoldersAndLanguage : public dorvtest::IsolatedTest
{
protected:
    QString langFile() const { return programDataPath() + "/LangConfig.ini"; }
    // Goes past setLanguage, which stores 0 or 1 in these tests, so that other values can be read
    // too.
    void writeRaw(const QByteArray& value)
    {
        QFile file(langFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Common]\nLanguage=" + value + "\n");
    }
};

TEST_F(FoldersAndLanguage, foldersAreCreatedAndRecreated)
{
    const QString data = programDataPath();
    EXPECT_EQ(data, dataHome() + "/DORV/Local");
    EXPECT_TRUE(QDir(data).exists());
    EXPECT_EQ(userDataPath(), homePath() + "/DORV");
    EXPECT_TRUE(QDir(userDataPath()).exists());
    EXPECT_FALSE(data.endsWith('/'));

    // Removes the parent as well, so the next call has to rebuild both levels.
    ASSERT_TRUE(QDir(dataHome() + "/DORV").removeRecursively());
    EXPECT_EQ(programDataPath(), data);
    EXPECT_TRUE(QDir(data).exists());
    EXPECT_FALSE(systemTemp().isEmpty());
}

TEST_F(FoldersAndLanguage, languageIsEnWithoutFile)
{
    EXPECT_FALSE(QFile::exists(langFile()));
    EXPECT_EQ(language(), "En");
}

TEST_F(FoldersAndLanguage, setLanguageStoresZeroOnlyForExactEn)
{
    struct Case {
        QString stored;
        int expectedValue;
        const char* expectedLanguage;
    } cases[] = {
        {"Zh_cn", 1, "Zh_cn"}, {"En", 0, "En"}, {"en", 1, "Zh_cn"},
        {"EN", 1, "Zh_cn"},    {"", 1, "Zh_cn"}, {"Fr", 1, "Zh_cn"},
    };
    for (const Case& c : cases) {
        setLanguage(c.stored);
        QSettings settings(langFile(), QSettings::IniFormat);
        EXPECT_EQ(settings.value("Common/Language").toInt(), c.expectedValue) << c.stored.toStdString();
        EXPECT_EQ(language(), c.expectedLanguage) << c.stored.toStdString();
    }
}

// The value is read as a number: 0 is En, while 1, 2 and -1 give Zh_cn. Text that is no number,
// such as abc, gives En.
TEST_F(FoldersAndLanguage, handEditedValues)
{
    struct Case {
        QByteArray raw;
        const char* expected;
    } cases[] = {{"2", "Zh_cn"}, {"-1", "Zh_cn"}, {"abc", "En"}, {"0", "En"}, {"", "En"}, {"1", "Zh_cn"}};
    for (const Case& c : cases) {
        writeRaw(c.raw);
        EXPECT_EQ(language(), c.expected) << c.raw.constData();
    }
}
