// Every text the client and the six tools hand to tr() or translate() has a Chinese translation
// in the program's .ts files. The texts are found the way the translation tools find them (lupdate
// over the tool's sources); a text handed over as a variable must come from a table whose
// texts are all marked for translation, or lupdate would never see it.
#include "TestEnvironment.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kSource = QStringLiteral(DORV_SOURCE_DIR);

struct ToolTexts {
    const char* program;
    QStringList folders;  // source folders, relative to the source tree
    QStringList tsFiles;  // the .ts files compiled into the tool's .qm
    QStringList shared;   // sources of other subsystems built into the tool whose texts it shows
};

const QList<ToolTexts>& tools()
{
    static const QList<ToolTexts> list = {
        {"DORV_CAPTURE",
         {"client"},
         {"client/shell/translations/DORV_zh_CN.ts", "platform/ctlkit/translations/CtlKit_zh_CN.ts"},
         {}},
        {"DORV_Ip_Configurator",
         {"tools/ipconfig", "tools/cameratable"},
         {"tools/ipconfig/translations/DORV_Ip_Configurator_zh_CN.ts",
          "tools/cameratable/translations/CameraTable_zh_CN.ts"},
         {}},
        {"DORV_Import_Export_Features",
         {"tools/featureimex", "tools/cameratable"},
         {"tools/featureimex/translations/DORV_Import_Export_Features_zh_CN.ts",
          "tools/cameratable/translations/CameraTable_zh_CN.ts", "client/shell/translations/DORV_zh_CN.ts"},
         {"client/services/QFunction.cpp"}},
        {"DORV_Firmware_Updater",
         {"tools/firmware", "tools/cameratable"},
         {"tools/firmware/translations/DORV_Firmware_Updater_zh_CN.ts",
          "tools/cameratable/translations/CameraTable_zh_CN.ts", "client/shell/translations/DORV_zh_CN.ts"},
         {"client/services/QFunction.cpp"}},
        {"DORV_Network_Adapter_Configuration",
         {"tools/nicconfig", "platform/hostnet", "tools/hosthelper"},
         {"tools/nicconfig/translations/DORV_Network_Adapter_Configuration_zh_CN.ts",
          "tools/hosthelper/translations/HostHelper_zh_CN.ts"},
         {}},
        {"DORV_Driver_Installation_Tool",
         {"tools/driverinstall", "tools/hosthelper"},
         {"tools/driverinstall/translations/DORV_Driver_Installation_Tool_zh_CN.ts",
          "tools/hosthelper/translations/HostHelper_zh_CN.ts"},
         {}},
        {"DORV_System_Info", {"tools/sysinfo"}, {"tools/sysinfo/translations/DORV_System_Info_zh_CN.ts"}, {}},
    };
    return list;
}

struct Message {
    QString translation;
    bool finished = false;
};
using Catalogue = QMap<QString, Message>;  // "context\nsource" -> translation

QString key(const QString& context, const QString& source)
{
    return context + QLatin1Char('\n') + source;
}

Catalogue readTs(const QString& path)
{
    Catalogue catalogue;
    QFile file(path);
    QDomDocument document;
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return catalogue;
    }
    for (QDomElement context = document.documentElement().firstChildElement(QStringLiteral("context"));
         !context.isNull(); context = context.nextSiblingElement(QStringLiteral("context"))) {
        const QString name = context.firstChildElement(QStringLiteral("name")).text();
        for (QDomElement m = context.firstChildElement(QStringLiteral("message")); !m.isNull();
             m = m.nextSiblingElement(QStringLiteral("message"))) {
            const QDomElement t = m.firstChildElement(QStringLiteral("translation"));
            Message message;
            message.translation = t.text();
            const QString type = t.attribute(QStringLiteral("type"));
            message.finished = type.isEmpty() && !message.translation.trimmed().isEmpty();
            catalogue.insert(key(name, m.firstChildElement(QStringLiteral("source")).text()), message);
        }
    }
    return catalogue;
}

// The texts lupdate finds in the folders and files.
Catalogue extract(const QStringList& folders, const QString& scratch)
{
    QStringList arguments{QStringLiteral("-silent"), QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                          QStringLiteral("none")};
    for (const QString& folder : folders)
        arguments << kSource + QLatin1Char('/') + folder;
    const QString ts = scratch + QStringLiteral("/extracted.ts");
    QFile::remove(ts);
    arguments << QStringLiteral("-ts") << ts;
    QProcess lupdate;
    lupdate.start(QStringLiteral(DORV_LUPDATE), arguments);
    EXPECT_TRUE(lupdate.waitForFinished(120000 * dorvtest::waitScale())) << "lupdate did not end";
    EXPECT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
    return readTs(ts);
}

// Source files of the folders.
QStringList sourcesOf(const QStringList& folders)
{
    QStringList files;
    for (const QString& folder : folders) {
        QDir dir(kSource + QLatin1Char('/') + folder);
        for (const QString& name : dir.entryList({QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files))
            files << dir.filePath(name);
    }
    return files;
}

// The text argument of each tr() or translate() call that is not a string literal, as
// "file: argument". Comments are skipped.
QStringList nonLiteralCalls(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    QStringList found;
    const QRegularExpression call(QStringLiteral("\\b(tr|translate)\\s*\\("));
    for (auto it = call.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Split the arguments at top-level commas, with string literals kept whole.
        QStringList arguments{QString()};
        int depth = 0;
        bool inString = false;
        for (int i = m.capturedEnd(); i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (inString) {
                arguments.last() += c;
                if (c == QLatin1Char('\\') && i + 1 < text.size())
                    arguments.last() += text.at(++i);
                else if (c == QLatin1Char('"'))
                    inString = false;
                continue;
            }
            if (c == QLatin1Char('"'))
                inString = true;
            if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
                ++depth;
            if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
                if (depth == 0)
                    break;
                --depth;
            }
            if (c == QLatin1Char(',') && depth == 0)
                arguments << QString();
            else
                arguments.last() += c;
        }
        const int index = m.captured(1) == QLatin1String("tr") ? 0 : 1;
        if (index >= arguments.size())
            continue;  // a declaration or a call without the text
        const QString argument = arguments.at(index).simplified();
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('"')) || argument.at(0).isDigit())
            continue;  // a literal, or no text at all (QTransform::translate(dx, dy))
        if (m.captured(1) == QLatin1String("tr") && argument.contains(QLatin1Char(' ')))
            continue;  // a declaration such as "tr(const char* s)"
        found << QFileInfo(path).fileName() + QStringLiteral(": ") + argument;
    }
    return found;
}

// True when every string literal (or run of adjacent ones) between `anchor` and the end of the braces or the function
// that follows it, or of the statement when it ends first, is marked for translation (or empty).
// `names`: literals the table holds that are names, not texts (each in quotes, as written).
bool allTextsMarked(const QString& path, const QString& anchor, QString* unmarked, const QStringList& names = {})
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    int at = text.indexOf(anchor);
    if (at < 0)
        return false;
    bool any = false;
    for (; at >= 0; at = text.indexOf(anchor, at + 1)) {
        int open = text.indexOf(QLatin1Char('{'), at);
        const int semicolon = text.indexOf(QLatin1Char(';'), at);
        int end = open;
        if (semicolon >= 0 && (open < 0 || semicolon < open)) {
            open = at;  // a single constant
            end = semicolon;
        } else {
            int depth = 0;
            for (; end < text.size(); ++end) {
                if (text.at(end) == QLatin1Char('{'))
                    ++depth;
                else if (text.at(end) == QLatin1Char('}') && --depth == 0)
                    break;
            }
        }
        QString block = text.mid(open, end - open);
        block.remove(QRegularExpression(
            QStringLiteral("QT_TRANSLATE_NOOP\\(\\s*\"[^\"]*\"\\s*,\\s*(?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+\\)")));
        block.remove(QRegularExpression(QStringLiteral("QT_TR_NOOP\\(\\s*(?:\"(?:[^\"\\\\]|\\\\.)*\"\\s*)+\\)")));
        block.remove(QStringLiteral("\"\""));
        for (const QString& name : names)
            block.remove(name);
        const QRegularExpressionMatch left = QRegularExpression(QStringLiteral("\"[^\"]*\"")).match(block);
        if (left.hasMatch()) {
            *unmarked = left.captured();
            return false;
        }
        any = true;
    }
    return any;
}

TEST(ToolTranslations, EveryTextOfEveryToolIsTranslated)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    for (const ToolTexts& tool : tools()) {
        SCOPED_TRACE(tool.program);
        Catalogue committed;
        for (const QString& ts : tool.tsFiles) {
            const Catalogue part = readTs(kSource + QLatin1Char('/') + ts);
            for (auto it = part.constBegin(); it != part.constEnd(); ++it)
                committed.insert(it.key(), it.value());
        }
        const Catalogue used = extract(tool.folders + tool.shared, scratch.path());
        ASSERT_FALSE(used.isEmpty());
        QStringList missing;
        for (auto it = used.constBegin(); it != used.constEnd(); ++it) {
            const auto found = committed.constFind(it.key());
            if (found == committed.constEnd() || !found->finished)
                missing << QString(it.key()).replace(QLatin1Char('\n'), QStringLiteral(" | "));
        }
        EXPECT_TRUE(missing.isEmpty()) << "untranslated:\n  " << missing.join(QStringLiteral("\n  ")).toStdString();
    }
}

TEST(ToolTranslations, TextsHandedOverAsVariablesComeFromMarkedTables)
{
    // Each call whose text is a variable, with the table the text comes from.
    const struct {
        const char* call;    // "file: argument"
        const char* file;    // relative to the source tree
        const char* anchor;  // where the table or the function returning the texts starts
        const char* names = nullptr;  // literals of the table that are names, not texts, blank-separated
    } known[] = {
        {"CameraToolWindow.cpp: column.label", "tools/cameratable/CameraTableSpec.cpp", "s.columns = {"},
        {"MainWidget.cpp: column.label", "tools/cameratable/CameraTableSpec.cpp", "s.columns = {"},
        {"CameraToolWindow.cpp: cameraRowStatusText(status)", "tools/cameratable/CameraTableSpec.cpp",
         "const char* cameraRowStatusText("},
        {"MainWidget.cpp: kDetailNames[i]", "tools/ipconfig/MainWidget.cpp", "kDetailNames[] = {"},
        {"MainWidget.cpp: ipchecks::ipConfigTextKey(bits)", "tools/ipconfig/IpChecks.cpp",
         "const char* ipConfigTextKey("},
        {"QMainWidget.cpp: kLoadingTexts[operation]", "tools/driverinstall/QMainWidget.cpp", "kLoadingTexts[5] = {"},
        {"SysMainWindow.cpp: kLabels[i]", "tools/sysinfo/SysMainWindow.cpp", "kLabels[SysMainWindow::kRowCount] = {"},
        // The client.
        {"QFeaturesWidgetWrite.cpp: kWriteFailed", "client/features/QFeaturesWidgetWrite.cpp", "kWriteFailed[] ="},
        {"ZELPropertyTreeModel.cpp: kFavorites", "client/features/ZELPropertyTreeModel.cpp", "kFavorites[] ="},
        {"QClassifiedFeaturesWidget.cpp: kTitles[row]", "client/pages/QClassifiedFeaturesWidget.cpp",
         "kTitles[QClassifiedFeaturesWidget::RowCount] = {"},
        // Its other texts are the names of the camera's embedded-information entries.
        {"QEmbeddedWidget.cpp: kBoxes[i].text", "client/pages/QEmbeddedWidget.cpp", nullptr},
        {"QHDRWidget.cpp: kImageTitles[i]", "client/pages/QHDRWidget.cpp", "kImageTitles[] = {"},
        {"QInfoShowWidget.cpp: kCaptions[i]", "client/pages/QInfoShowWidget.cpp", "kCaptions[] = {"},
        {"QROISettingWidget.cpp: kInfoCaptions[i]", "client/pages/QROISettingWidget.cpp", "kInfoCaptions[] = {"},
        {"QMulitcastSettingDlg.cpp: kRoleTexts[i]", "client/devices/QMulitcastSettingDlg.cpp", "kRoleTexts[] = {"},
        {"QFunction.cpp: e ? e->text : kFallbackText", "client/services/QFunction.cpp", "kErrors[] = {"},
        {"QFunction.cpp: e ? e->text : kFallbackText", "client/services/QFunction.cpp", "kFallbackText ="},
        {"QOptionsWidget.cpp: kRowNames[row]", "client/shell/QOptionsWidget.cpp",
         "kRowNames[QOptionsWidget::PageCount] = {"},
        {"QZelMainWindow.cpp: kMenuTitles[i]", "client/shell/QZelMainWindow.cpp",
         "kMenuTitles[QZelMainWindow::MenuCount] = {"},
        {"QZelMainWindow.cpp: kMenuTitles[which]", "client/shell/QZelMainWindow.cpp",
         "kMenuTitles[QZelMainWindow::MenuCount] = {"},
        {"QZelMainWindow.cpp: e.text", "client/shell/QZelMainWindow.cpp", "kEntries[] = {"},
        // Menu texts are read again from the same two tables.
        {"QZelMainWindow.cpp: t.source", "client/shell/QZelMainWindow.cpp", "kEntries[] = {"},
        {"QZelMainWindow.cpp: t.source", "client/shell/QZelMainWindow.cpp", "kMenuTitles[QZelMainWindow::MenuCount] = {"},
        {"QZelMainWindow.cpp: kProjectFilter", "client/shell/QZelMainWindow.cpp", "kProjectFilter ="},
        // The dock table holds each dock's object name beside its title.
        {"QZelCentralWindow.cpp: kDocks[index].title", "client/shell/QZelCentralWindow.cpp", "kDocks[] = {",
         "\"Device\" \"Features\" \"Log\" \"EmbeddedInformation\" \"Status\""},
        {"ZELRetransmitCfg.cpp: kTexts[index]", "client/shell/ZELRetransmitCfg.cpp", "kTexts[] = {"},
        {"QEmbededdedImgInfoWidget.cpp: kTimestampText", "client/liveview/QEmbededdedImgInfoWidget.cpp",
         "kTimestampText[] ="},
        {"QEmbededdedImgInfoWidget.cpp: kLinesText", "client/liveview/QEmbededdedImgInfoWidget.cpp", "kLinesText[] ="},
        {"QEmbededdedImgInfoWidget.cpp: kRoiText", "client/liveview/QEmbededdedImgInfoWidget.cpp", "kRoiText[] ="},
    };
    QSet<QString> allowed;
    for (const auto& k : known) {
        allowed.insert(QString::fromLatin1(k.call));
        if (!k.anchor)
            continue;
        QString unmarked;
        const QStringList names =
            QString::fromLatin1(k.names ? k.names : "").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        EXPECT_TRUE(allTextsMarked(kSource + QLatin1Char('/') + QLatin1String(k.file), QLatin1String(k.anchor),
                                   &unmarked, names))
            << k.file << " at " << k.anchor << ": " << unmarked.toStdString();
    }
    // The client's sources lie one level down.
    QSet<QString> folders{QStringLiteral("client/devices"),  QStringLiteral("client/engine"),
                          QStringLiteral("client/features"), QStringLiteral("client/liveview"),
                          QStringLiteral("client/pages"),    QStringLiteral("client/services"),
                          QStringLiteral("client/shell")};
    for (const ToolTexts& tool : tools())
        for (const QString& folder : tool.folders)
            folders.insert(folder);
    for (const QString& path : sourcesOf(folders.values())) {
        for (const QString& call : nonLiteralCalls(path))
            EXPECT_TRUE(allowed.contains(call)) << "a text that lupdate cannot see: " << call.toStdString();
    }
}

}  // namespace
