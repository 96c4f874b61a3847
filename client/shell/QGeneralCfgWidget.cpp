/*
 * Maps three radio buttons to the stored user level and one check box to the setting for scanning
 * for new devices. build creates the controls, load then checks those that match the settings, and
 * SaveToCfg writes the current state back when called. m_ui holds the control pointers; while they
 * are null, loading, saving and retranslating do nothing.
 */
#include "QGeneralCfgWidget.h"

#include "JUXCustomCheckBox.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomRadioButton.h"
#include "QLocalCfg.h"

#include <QEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <new>

namespace {

// Stored values of "General/UserLevel".
constexpr int kLevelGuru = 0;
// The numbers run opposite to the order on the page, where the beginner comes first. Since they
// are stored, renumbering them would change the meaning of existing settings.
constexpr int kLevelExpert = 1;
constexpr int kLevelBeginner = 2;

}  // namespace

QGeneralCfgWidget::QGeneralCfgWidget(QWidget* parent) : QOptionsPage(parent)
{
    // load needs the buttons that build makes and would return at once without them.
    build();
    load();
}

void QGeneralCfgWidget::build()
{
    try {
        m_ui.levelGroup = new JUXCustomGroupBox(this);
        m_ui.beginner = new JUXCustomRadioButton(m_ui.levelGroup, 0);
        m_ui.expert = new JUXCustomRadioButton(m_ui.levelGroup, 0);
        m_ui.guru = new JUXCustomRadioButton(m_ui.levelGroup, 0);
        m_ui.optionsGroup = new JUXCustomGroupBox(this);
        m_ui.autoRefresh = new JUXCustomCheckBox(m_ui.optionsGroup);

        // Unlike the visible texts, object names do not change with the language, so a control can
        // be looked up by them.
        m_ui.beginner->setObjectName(QStringLiteral("beginner"));
        m_ui.expert->setObjectName(QStringLiteral("expert"));
        m_ui.guru->setObjectName(QStringLiteral("guru"));
        m_ui.autoRefresh->setObjectName(QStringLiteral("autoRefresh"));

        // The radio buttons share the group box as parent, which makes them exclusive.
        auto* levels = new QVBoxLayout(m_ui.levelGroup);
        levels->addWidget(m_ui.beginner);
        levels->addWidget(m_ui.expert);
        levels->addWidget(m_ui.guru);
        auto* options = new QVBoxLayout(m_ui.optionsGroup);
        options->addWidget(m_ui.autoRefresh);

        m_ui.page = new QVBoxLayout(this);
        m_ui.page->addWidget(m_ui.levelGroup);
        m_ui.page->addWidget(m_ui.optionsGroup);
        m_ui.page->addStretch();
    } catch (const std::bad_alloc&) {
        destroyChildren();
        throw;
    }
    retranslate();
}

void QGeneralCfgWidget::forgetControls()
{
    // Clears the pointers only; the widgets are not deleted here.
    m_ui = Controls{};
}

void QGeneralCfgWidget::load()
{
    const QLocalCfg* cfg = QLocalCfg::GetInstance();
    if (!cfg || !m_ui.guru)
        return;
    switch (cfg->GetUserLevel()) {
    case kLevelGuru:
        m_ui.guru->setChecked(true);
        break;
    case kLevelExpert:
        m_ui.expert->setChecked(true);
        break;
    case kLevelBeginner:
        m_ui.beginner->setChecked(true);
        break;
    default:
        break;  // an unknown level checks none
    }
    // Set for an unknown level as well, since the switch decides only about the radio buttons.
    m_ui.autoRefresh->setChecked(cfg->GetAutoScanNewDev());
}

void QGeneralCfgWidget::SaveToCfg()
{
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    if (!cfg || !m_ui.guru)
        return;
    // load checks no button for an unknown stored level, so saving without a choice turns a stored
    // 7, say, into 2.
    int level = kLevelBeginner;  // also when nothing is checked
    if (m_ui.beginner->isChecked())
        level = kLevelBeginner;
    else if (m_ui.expert->isChecked())
        level = kLevelExpert;
    else if (m_ui.guru->isChecked())
        level = kLevelGuru;
    cfg->SetUserLevel(level);
    cfg->SetAutoScanNewDev(m_ui.autoRefresh->isChecked());
}

void QGeneralCfgWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void QGeneralCfgWidget::retranslate()
{
    // The group box is the first control build creates, so null here means that there are no texts
    // to set.
    if (!m_ui.levelGroup)
        return;
    m_ui.levelGroup->setTitle(tr("User Level"));
    m_ui.beginner->setText(tr("Beginner"));
    m_ui.expert->setText(tr("Expert"));
    m_ui.guru->setText(tr("Guru"));
    m_ui.optionsGroup->setTitle(tr("Application Options"));
    m_ui.autoRefresh->setText(tr("Camera List Auto-Refresh"));
}
