// The Tool menu's programs and the interface language. A language switch stores the new
// language first, swaps the client's translators, and restarts every tool the client
// starts that is running in the old language, so that open tools follow the client.
#include "QZelCentralWindow.h"

#include "Evlog.h"
#include "QFunction.h"
#include "QZelToolBar.h"
#include "ToolLauncher.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QTranslator>

namespace {

// How long a running tool has to answer a request, and to close before it is started
// again in the new language.
constexpr int kToolAnswerMs = 1000;
constexpr int kToolCloseMs = 1000;

// The tools a language switch restarts, in this order.
const ToolLauncher::Tool kRestartedTools[] = {ToolLauncher::IpConfigurator, ToolLauncher::FirmwareUpdater,
                                              ToolLauncher::SystemInfo, ToolLauncher::ImportExportTool};

// The client's translation files, in load order: its own texts, Qt's, the control kit's.
const char* const kToolsTranslationFiles[] = {"DORV_zh_CN.qm", "qt_zh_CN.qm", "CtlKit_zh_CN.qm"};

constexpr int kIconInformation = 1;

std::function<bool()>& chineseFontCheck()
{
    static std::function<bool()> check;
    return check;
}

}  // namespace

bool QZelCentralWindow::ChineseFontInstalled()
{
    if (chineseFontCheck())
        return chineseFontCheck()();
    return !QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty();
}

void QZelCentralWindow::SetChineseFontCheck(std::function<bool()> check)
{
    chineseFontCheck() = std::move(check);
}

void QZelCentralWindow::LaunchIpConfigurator()
{
    ToolLauncher::launch(ToolLauncher::IpConfigurator);
}

void QZelCentralWindow::LaunchFirmwareUpdater()
{
    ToolLauncher::launch(ToolLauncher::FirmwareUpdater);
}

void QZelCentralWindow::LaunchSystemInfo()
{
    ToolLauncher::launch(ToolLauncher::SystemInfo);
}

void QZelCentralWindow::LaunchImportExportTool()
{
    ToolLauncher::launch(ToolLauncher::ImportExportTool);
}

void QZelCentralWindow::LaunchNicConfigurator()
{
    ToolLauncher::launch(ToolLauncher::NicConfigurator);
}

void QZelCentralWindow::SwitchToChinese()
{
    if (ZELInterface::language() == QLatin1String("Zh_cn"))
        return;
    // Without a font that has Chinese characters every new text would be drawn as empty boxes
    // (the package only recommends one): the user is told why, while the language in force
    // can still say it, and how to mend it. The switch goes on.
    if (!ChineseFontInstalled())
        QFunction::ShowMessageBox(this,
                                  tr("No font with Chinese characters is installed on this computer, so the "
                                     "Chinese texts show as empty boxes. Install one, for example:\n"
                                     "sudo apt install fonts-noto-cjk"),
                                  QString(), QString(), kIconInformation);
    ZELInterface::setLanguage(QStringLiteral("Zh_cn"));
    // A translation file that does not load leaves its part in English, as at start-up; the
    // switch still ends, so that the tools follow the language the client now stores.
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    for (int i = 0; i < 3; ++i) {
        const QString file = folder + QLatin1String(kToolsTranslationFiles[i]);
        if (m_translators[i] && m_translators[i]->load(file))
            QCoreApplication::installTranslator(m_translators[i]);
        else
            EVLOG_AT(5, "ZEL", "QZelCentralWindow::SwitchToChinese", "Cannot load %s.", qUtf8Printable(file));
    }
    if (!m_toolBar)
        return;
    m_toolBar->Retranslate();
    RestartToolsIn(QStringLiteral("En"));
}

void QZelCentralWindow::SwitchToEnglish()
{
    if (ZELInterface::language() == QLatin1String("En"))
        return;
    ZELInterface::setLanguage(QStringLiteral("En"));
    for (QTranslator* translator : m_translators) {
        if (translator)
            QCoreApplication::removeTranslator(translator);
    }
    if (!m_toolBar)
        return;
    m_toolBar->Retranslate();
    RestartToolsIn(QStringLiteral("Zh_cn"));
}

void QZelCentralWindow::RestartToolsIn(const QString& oldLanguage)
{
    for (ToolLauncher::Tool tool : kRestartedTools) {
        // Only a tool that runs in the old language is restarted; one the user started in
        // the new language already, or not at all, is left as it is.
        if (ToolLauncher::runningLanguage(tool, kToolAnswerMs) != oldLanguage)
            continue;
        ToolLauncher::requestClose(tool, kToolAnswerMs);
        // The new copy must not find the old one still holding the single-instance name:
        // it would only raise that window and end.
        if (!ToolLauncher::waitUntilGone(tool, kToolCloseMs))
            EVLOG_AT(5, "ZEL", "QZelCentralWindow::RestartToolsIn", "%s did not close.",
                     qUtf8Printable(ToolLauncher::programFile(tool)));
        ToolLauncher::launch(tool);
    }
}
