/*
 * Shows two bounded buffer counts and copies them from and to the QLocalCfg singleton. The
 * constructor runs build, which creates the controls with their ranges and texts, and then load,
 * which fills in the stored values. Edits stay in the spin boxes until SaveToCfg is called. The
 * control pointers sit together in m_ui, and null ones tell load, SaveToCfg and retranslate that
 * there is nothing to work on.
 */
#include "QBufferCfg.h"

#include "JUXCustomGroupBox.h"
#include "JUXCustomSpinBox.h"
#include "QLocalCfg.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <new>

namespace {

// Both ranges start at 1, so a count of 0 cannot be chosen on this page.
constexpr int kSdkBuffersMin = 1;
constexpr int kSdkBuffersMax = 30;
constexpr int kSaveBuffersMin = 1;
constexpr int kSaveBuffersMax = 200;
constexpr int kSpinWidth = 60;
constexpr int kSpinHeight = 26;
constexpr int kGroupSpacing = 10;
const char* const kBufferLabelStyleB = "QLabel{color:#666666; font-size:14px; font-family: Segoe UI;}";

}  // namespace

QBufferCfg::QBufferCfg(QWidget* parent) : QOptionsPage(parent)
{
    // The order matters: load returns at once while the controls are null, and the page would then
    // show no stored values.
    build();
    load();
}

void QBufferCfg::build()
{
    try {
        m_ui.streamGroup = new JUXCustomGroupBox(this);
        m_ui.sdkBuffers = new JUXCustomSpinBox(m_ui.streamGroup);
        m_ui.sdkUnit = new QLabel(m_ui.streamGroup);
        m_ui.sdkHint = new QLabel(m_ui.streamGroup);
        m_ui.captureGroup = new JUXCustomGroupBox(this);
        m_ui.saveBuffers = new JUXCustomSpinBox(m_ui.captureGroup);
        m_ui.saveUnit = new QLabel(m_ui.captureGroup);
        m_ui.saveHint = new QLabel(m_ui.captureGroup);

        m_ui.sdkBuffers->setObjectName(QStringLiteral("sdkBuffers"));
        m_ui.saveBuffers->setObjectName(QStringLiteral("saveBuffers"));
        // The ranges must stand before load sets a value and before the size hint is read for the
        // width below.
        m_ui.sdkBuffers->setRange(kSdkBuffersMin, kSdkBuffersMax);
        m_ui.saveBuffers->setRange(kSaveBuffersMin, kSaveBuffersMax);

        const QString style = QString::fromLatin1(kBufferLabelStyleB);
        // Pairs each group with its three controls so that both get the same sizes, style and
        // layout. The pointers own nothing.
        struct Row {
            JUXCustomGroupBox* group;
            JUXCustomSpinBox* spin;
            QLabel* unit;
            QLabel* hint;
        };
        const Row rows[] = {{m_ui.streamGroup, m_ui.sdkBuffers, m_ui.sdkUnit, m_ui.sdkHint},
                            {m_ui.captureGroup, m_ui.saveBuffers, m_ui.saveUnit, m_ui.saveHint}};
        for (const Row& row : rows) {
            // Wide enough for the largest value in the kit's look: a cut-off "200" reads as "20".
            row.spin->setFixedSize(std::max(kSpinWidth, row.spin->sizeHint().width()), kSpinHeight);
            row.unit->setStyleSheet(style);
            row.hint->setStyleSheet(style);
            auto* line = new QHBoxLayout(row.group);
            line->addWidget(row.spin);
            line->addWidget(row.unit);
            line->addWidget(row.hint);
        }

        m_ui.page = new QVBoxLayout(this);
        m_ui.page->setSpacing(kGroupSpacing);
        m_ui.page->addWidget(m_ui.streamGroup);
        m_ui.page->addWidget(m_ui.captureGroup);
        m_ui.page->addStretch();
    } catch (const std::bad_alloc&) {
        destroyChildren();
        // Rethrown so that the constructor fails and load never meets a partly filled m_ui.
        throw;
    }
    retranslate();
}

void QBufferCfg::forgetControls()
{
    // Resets the pointers without deleting any widget; from then on load, SaveToCfg and
    // retranslate return early.
    m_ui = Controls{};
}

void QBufferCfg::load()
{
    const QLocalCfg* cfg = QLocalCfg::GetInstance();
    // One pointer stands for the whole set, because build fills all of them or throws and
    // forgetControls clears them together.
    if (!cfg || !m_ui.sdkBuffers)
        return;
    // The spin boxes clamp a stored value outside their range to the nearer bound.
    m_ui.sdkBuffers->setValue(cfg->GetSDKBufferSize());
    m_ui.saveBuffers->setValue(cfg->GetImgSaveBufferSize());
}

void QBufferCfg::SaveToCfg()
{
    QLocalCfg* cfg = QLocalCfg::GetInstance();
    if (!cfg || !m_ui.sdkBuffers)
        return;
    cfg->SetSDKBufferSize(m_ui.sdkBuffers->value());
    // A stored count of 500 is shown as 200, so saving writes 200 even if the user changed
    // nothing.
    cfg->SetImgSaveBufferSize(m_ui.saveBuffers->value());
}

void QBufferCfg::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void QBufferCfg::retranslate()
{
    if (!m_ui.streamGroup)
        return;
    m_ui.streamGroup->setTitle(tr("Buffers for Getting Stream"));
    m_ui.sdkUnit->setText(tr("Buffers"));
    // The line breaks belong to the key under which the translation is looked up. Wrapping this
    // text differently loses the translated version until the translation files are updated too.
    m_ui.sdkHint->setText(tr("Increasing the buffer count can make streaming \nmore tolerant to missing frame, but at the \n"
                             "expense of using more memory and increasing \nlatency."));
    m_ui.captureGroup->setTitle(tr("Buffers for Capture and Recording"));
    m_ui.saveUnit->setText(tr("Buffers"));
    m_ui.saveHint->setText(tr("Increasing the buffers can avoid dropping frame \nunder high frame rate and get all the "
                              "images \nduring capture and recording, which may cost \nmore memory."));
}
