/*
 * Lets the user edit the camera's region, pixel format, binning and packet settings and writes
 * them back together on Apply. Refresh starts a pass of the worker thread, whose signals reach the
 * Update slots and fill the controls; edits collect in m_values, and OnApply writes that copy to
 * the camera and refreshes again. The spin boxes, the drawn rectangle and m_values describe the
 * same region, so handlers that move several of them at once disconnect the spin signals first and
 * reconnect them at the end. OnThreadFinshed closes each cycle.
 */
#include "QROISettingWidget.h"

#include "CFeatureAccessor.h"
#include "COMMONINTERFACE.h"
#include "JUXCustomDrawRect.h"
#include "JUXCustomGroupBox.h"
#include "JUXCustomPropertyComboBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSpinBox.h"
#include "QFunction.h"
#include "QROISettingThread.h"
#include "QSliderSpinCtrl.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMetaObject>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kRoiPassPollMs = 10;
// How far the chosen packet size may lie from the optimal one, in either direction, before
// ApplyPacketSize shows the recommended value.
constexpr int kPacketSizeTolerance = 500;
// The region's spin boxes: at least this wide, wider when the camera's range needs it.
constexpr int kSpinWidth = 60;
constexpr int kWidestRegionValue = 65535;  // the largest offset, width or height shown
constexpr int kSpinHeight = 26;
// Full re-read of the feature panel's tree: request 0, flags value, shown values,
// visibility/availability and locks.
constexpr int kRoiPanelRequestAll = 0;
constexpr int kRoiPanelFlagsAll = 14;
const char kRoiCaptionSheet[] = "color:#666666;font-size:14px;font-family:Segoe UI;";
const char kRoiValueSheet[] = "color:#333333;font-size:14px;font-family:Segoe UI;";
// The position in this array is the index of the matching labels in m_infoCaptions and
// m_infoValues, so a new entry has to go in at the same place as its Info constant. The texts are
// only marked for translation here; RetranslateUi translates them and infoValue compares with the
// untranslated form.
const char* const kInfoCaptions[] = {
    QT_TRANSLATE_NOOP("QROISettingWidget", "Maximum Image Size:"),
    QT_TRANSLATE_NOOP("QROISettingWidget", "Image Size Unit:"),
    QT_TRANSLATE_NOOP("QROISettingWidget", "Image Offset Unit:"),
    QT_TRANSLATE_NOOP("QROISettingWidget", "Pre color processing subsampling:"),
    QT_TRANSLATE_NOOP("QROISettingWidget", "Post color processing subsampling:"),
    QT_TRANSLATE_NOOP("QROISettingWidget", "Standard binning:"),
    QT_TRANSLATE_NOOP("QROISettingWidget", "Bayer binning:"),
    QT_TRANSLATE_NOOP("QROISettingWidget", "Columns:"),
    QT_TRANSLATE_NOOP("QROISettingWidget", "Rows:"),
    QT_TRANSLATE_NOOP("QROISettingWidget", "Image Size:"),
    QT_TRANSLATE_NOOP("QROISettingWidget", "Estimated Bandwidth:"),
};
const char* const kSpinNames[] = {"Left", "Top", "Width", "Height"};

CFeatureAccessor* roiAccessor() { return CFeatureAccessor::GetInstance(); }
}  // namespace

QROISettingWidget::QROISettingWidget(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    Build();
    // If a connection fails, the page is left without layout and captions and m_built stays false,
    // so Refresh returns at once and language changes are ignored.
    if (!Connect())
        return;
    Layout();
    RetranslateUi();
    m_built = true;
}

// The signals are cut off first, so that a pass still running cannot queue further calls to a page
// that is going away. The thread object has no parent, which is why it is deleted by hand.
QROISettingWidget::~QROISettingWidget()
{
    if (m_thread)
        disconnect(m_thread, nullptr, this, nullptr);
    // The thread's destructor waits for a running pass.
    delete m_thread;
}

void QROISettingWidget::Build()
{
    m_drawRect = new JUXCustomDrawRect(10000, 10000, this);
    m_drawRect->setFixedSize(260, 200);
    m_optionGroup = new JUXCustomGroupBox(this);
    m_roiCaption = new QLabel(this);
    m_regionSelector = new JUXCustomPropertyComboBox(this);
    m_regionSelector->setObjectName(QStringLiteral("ROI"));
    m_regionSelector->SetNodeName(QStringLiteral("RegionSelector"));
    m_regionSelector->setFixedSize(160, 26);
    m_formatCaption = new QLabel(this);
    m_formatSelector = new JUXCustomPropertyComboBox(this);
    m_formatSelector->setObjectName(QStringLiteral("Pixel Format"));
    m_formatSelector->SetNodeName(QStringLiteral("PixelFormat"));
    m_formatSelector->setFixedSize(160, 26);
    m_rangeGroup = new JUXCustomGroupBox(this);
    for (int i = 0; i < SpinCount; ++i) {
        m_spinCaptions[i] = new QLabel(this);
        m_spins[i] = new JUXCustomSpinBox(this);
        m_spins[i]->setObjectName(QString::fromLatin1(kSpinNames[i]));
        // Wide enough for any region a camera offers before the page reads one: the page,
        // and so the dialog, keeps its width when the camera's ranges arrive.
        const int range = m_spins[i]->maximum();
        m_spins[i]->setMaximum(kWidestRegionValue);
        m_spins[i]->setFixedSize(std::max(kSpinWidth, m_spins[i]->sizeHint().width()), kSpinHeight);
        m_spins[i]->setMaximum(range);
        // Without keyboard tracking, valueChanged comes when an entry is finished and not at each
        // key. Otherwise typing 1200 would send 1, 12 and 120 through SpinChanged, which would
        // snap each of them and rewrite the text under the user's hands.
        m_spins[i]->setKeyboardTracking(false);
    }
    m_centerButton = new JUXCustomPushButton(this, JUXCustomPushButton::StyleSecondary);
    m_centerButton->setObjectName(QStringLiteral("Center"));
    m_centerButton->setFixedSize(90, 30);
    m_maxButton = new JUXCustomPushButton(this, JUXCustomPushButton::StyleSecondary);
    m_maxButton->setObjectName(QStringLiteral("Maximize"));
    m_maxButton->setFixedSize(120, 30);
    m_binningGroup = new JUXCustomGroupBox(this);
    m_binningSelector = new JUXCustomPropertyComboBox(this);
    m_binningSelector->setObjectName(QStringLiteral("Binning"));
    m_binningSelector->SetNodeName(QStringLiteral("BinningSelector"));
    m_packetSizeGroup = new JUXCustomGroupBox(this);
    // Created without a parent; adding it to the layout of its group box in Layout gives it one.
    // The same holds for the packet delay control.
    m_packetSize = new QSliderSpinCtrl(nullptr, QSliderSpinCtrl::IntegerMode);
    m_packetSize->setObjectName(QStringLiteral("Packet Size"));
    m_packetDelayGroup = new JUXCustomGroupBox(this);
    m_packetDelay = new QSliderSpinCtrl(nullptr, QSliderSpinCtrl::IntegerMode);
    m_packetDelay->setObjectName(QStringLiteral("Packet Delay"));
    m_infoGroup = new JUXCustomGroupBox(this);
    m_bandwidthGroup = new JUXCustomGroupBox(this);
    for (int i = 0; i < InfoCount; ++i) {
        m_infoCaptions[i] = new QLabel(this);
        m_infoCaptions[i]->setStyleSheet(QString::fromLatin1(kRoiCaptionSheet));
        m_infoValues[i] = new QLabel(QStringLiteral("N/A"), this);
        m_infoValues[i]->setStyleSheet(QString::fromLatin1(kRoiValueSheet));
    }
    for (QLabel* l : {m_roiCaption, m_formatCaption})
        l->setStyleSheet(QString::fromLatin1(kRoiCaptionSheet));
    for (QLabel* l : m_spinCaptions)
        l->setStyleSheet(QString::fromLatin1(kRoiCaptionSheet));
    m_applyButton = new JUXCustomPushButton(this, JUXCustomPushButton::StylePrimary);
    m_applyButton->setFixedSize(90, 30);
    m_thread = new QROISettingThread;
}

// The chain stops at the first connection that fails and returns false. The connections use the
// automatic type: signals emitted inside run are queued to the GUI thread and arrive in the order
// they were sent, while those from a ReadROI call on the GUI thread run their slots before the
// call returns.
bool QROISettingWidget::Connect()
{
    using T = QROISettingThread;
    using W = QROISettingWidget;
    const T* t = m_thread;
    using Combo = JUXCustomPropertyComboBox;
    return connect(t, &T::SigRegionSelector, this, &W::UpdateRegionSelector) &&
           connect(t, &T::SigFormatSelector, this, &W::UpdateFormatSelector) &&
           connect(t, &T::SigBinningSelector, this, &W::UpdateBinningSelector) &&
           connect(t, &T::SigROILeft, this, &W::UpdateROILeft) &&
           connect(t, &T::SigROITop, this, &W::UpdateROITop) &&
           connect(t, &T::SigROIWidth, this, &W::UpdateROIWidth) &&
           connect(t, &T::SigROIHeight, this, &W::UpdateROIHeight) &&
           connect(t, &T::SigPacketSize, this, &W::UpdatePacketSize) &&
           connect(t, &T::SigPacketDelay, this, &W::UpdatePacketDelay) &&
           connect(t, &T::SigImageSize, this, &W::UpdateImageSize) &&
           connect(t, &T::SigImageSizeUnits, this, &W::UpdateImageSizeUnits) &&
           connect(t, &T::SigImageOffsetUnits, this, &W::UpdateImageOffsetUnits) &&
           connect(t, &T::SigPixelSize, this, &W::UpdatePixelSize) &&
           connect(t, &T::SigEstimatedBandWidth, this, &W::UpdateEmBandWidth) &&
           ConnectSpins() &&
           connect(m_packetSize, &QSliderSpinCtrl::SigChanged, this, &W::PacketSizeChanged) &&
           connect(m_packetDelay, &QSliderSpinCtrl::SigChanged, this, &W::PacketDelayChanged) &&
           connect(m_formatSelector, &Combo::SigPropertyChanged, this, &W::PixelFormatChanged) &&
           connect(m_binningSelector, &Combo::SigPropertyChanged, this, &W::BiningChanged) &&
           connect(m_regionSelector, &Combo::SigPropertyChanged, this, &W::ROISelectorChanged) &&
           connect(m_applyButton, &QPushButton::clicked, this, &W::OnApply) &&
           connect(m_centerButton, &QPushButton::clicked, this, &W::OnCenterROI) &&
           connect(m_maxButton, &QPushButton::clicked, this, &W::OnMaxImageSize) &&
           connect(m_drawRect, &JUXCustomDrawRect::SigCurrentRectChange, this, &W::OnSigDirectDiff) &&
           connect(t, &T::SigFinshed, this, &W::OnThreadFinshed);
}

// Has to name the same four pairs as DisconnectSpins. Calling it while the spin boxes are still
// connected would add second connections and run each handler twice per change.
bool QROISettingWidget::ConnectSpins()
{
    using W = QROISettingWidget;
    const auto signal = qOverload<int>(&QSpinBox::valueChanged);
    return connect(m_spins[SpinLeft], signal, this, &W::LeftChanged) &&
           connect(m_spins[SpinTop], signal, this, &W::TopChanged) &&
           connect(m_spins[SpinWidth], signal, this, &W::WidthChanged) &&
           connect(m_spins[SpinHeight], signal, this, &W::HeightChanged);
}

// Lets a handler set several spin boxes without SpinChanged running in between on a half-updated
// region. It returns false when a connection was not there, and the callers then give up before
// they change anything.
bool QROISettingWidget::DisconnectSpins()
{
    using W = QROISettingWidget;
    const auto signal = qOverload<int>(&QSpinBox::valueChanged);
    return disconnect(m_spins[SpinLeft], signal, this, &W::LeftChanged) &&
           disconnect(m_spins[SpinTop], signal, this, &W::TopChanged) &&
           disconnect(m_spins[SpinWidth], signal, this, &W::WidthChanged) &&
           disconnect(m_spins[SpinHeight], signal, this, &W::HeightChanged);
}

void QROISettingWidget::Layout()
{
    auto* page = new QVBoxLayout(this);
    page->setSpacing(20);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(m_drawRect);
    auto* option = new QVBoxLayout(m_optionGroup);
    option->addWidget(m_roiCaption);
    option->addWidget(m_regionSelector);
    option->addWidget(m_formatCaption);
    option->addWidget(m_formatSelector);
    option->addStretch();
    top->addWidget(m_optionGroup);
    auto* range = new QGridLayout(m_rangeGroup);
    range->setSpacing(10);
    const int stretches[] = {1, 3, 1, 3};
    for (int c = 0; c < 4; ++c)
        range->setColumnStretch(c, stretches[c]);
    range->addWidget(m_spinCaptions[SpinLeft], 0, 0, Qt::AlignLeft);
    range->addWidget(m_spins[SpinLeft], 0, 1, Qt::AlignLeft);
    range->addWidget(m_spinCaptions[SpinWidth], 0, 2, Qt::AlignRight);
    range->addWidget(m_spins[SpinWidth], 0, 3, Qt::AlignLeft);
    range->addWidget(m_spinCaptions[SpinTop], 1, 0, Qt::AlignLeft);
    range->addWidget(m_spins[SpinTop], 1, 1, Qt::AlignLeft);
    range->addWidget(m_spinCaptions[SpinHeight], 1, 2, Qt::AlignRight);
    range->addWidget(m_spins[SpinHeight], 1, 3, Qt::AlignLeft);
    range->addWidget(m_centerButton, 2, 0, 1, 2);
    range->addWidget(m_maxButton, 2, 2, 1, 2);
    top->addWidget(m_rangeGroup);
    page->addLayout(top);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(10);
    (new QVBoxLayout(m_binningGroup))->addWidget(m_binningSelector);
    (new QVBoxLayout(m_packetSizeGroup))->addWidget(m_packetSize);
    (new QVBoxLayout(m_packetDelayGroup))->addWidget(m_packetDelay);
    middle->addWidget(m_binningGroup, 1);
    middle->addWidget(m_packetSizeGroup, 1);
    middle->addWidget(m_packetDelayGroup, 2);
    page->addLayout(middle);

    auto* info = new QGridLayout(m_infoGroup);
    info->setSpacing(10);
    const int infoStretch[] = {2, 1, 2, 1};
    for (int c = 0; c < 4; ++c)
        info->setColumnStretch(c, infoStretch[c]);
    // A pair is a caption and its value side by side: pair 0 takes columns 0 and 1, pair 1 takes
    // columns 2 and 3.
    auto place = [](QGridLayout* grid, QLabel* caption, QLabel* value, int row, int pair) {
        grid->addWidget(caption, row, pair * 2);
        grid->addWidget(value, row, pair * 2 + 1);
    };
    place(info, m_infoCaptions[InfoMaxSize], m_infoValues[InfoMaxSize], 0, 0);
    // The maximum size has row 0 to itself, and the others follow two to a row. The entry 3 places
    // after InfoSizeUnit lands in row 1 + 3 / 2 = 2 as pair 3 % 2 = 1.
    for (int i = InfoSizeUnit; i <= InfoRows; ++i)
        place(info, m_infoCaptions[i], m_infoValues[i], 1 + (i - InfoSizeUnit) / 2, (i - InfoSizeUnit) % 2);
    page->addWidget(m_infoGroup);

    auto* bandwidth = new QGridLayout(m_bandwidthGroup);
    for (int c = 0; c < 4; ++c)
        bandwidth->setColumnStretch(c, infoStretch[c]);
    place(bandwidth, m_infoCaptions[InfoImageSize], m_infoValues[InfoImageSize], 0, 0);
    place(bandwidth, m_infoCaptions[InfoBandwidth], m_infoValues[InfoBandwidth], 0, 1);
    page->addWidget(m_bandwidthGroup);

    auto* apply = new QHBoxLayout;
    apply->addStretch();
    apply->addWidget(m_applyButton);
    apply->addStretch();
    page->addLayout(apply);
    page->addStretch();
}

void QROISettingWidget::RetranslateUi()
{
    m_optionGroup->setTitle(tr("ROI Option"));
    m_roiCaption->setText(tr("ROI"));
    m_formatCaption->setText(tr("Pixel Format"));
    m_rangeGroup->setTitle(tr("Range"));
    m_spinCaptions[SpinLeft]->setText(tr("Left"));
    m_spinCaptions[SpinTop]->setText(tr("Top"));
    m_spinCaptions[SpinWidth]->setText(tr("Width"));
    m_spinCaptions[SpinHeight]->setText(tr("Height"));
    m_centerButton->setText(tr("Center"));
    m_maxButton->setText(tr("Maximize"));
    m_binningGroup->setTitle(tr("Binning"));
    m_packetSizeGroup->setTitle(tr("Packet Size"));
    m_packetDelayGroup->setTitle(tr("Packet Delay"));
    m_infoGroup->setTitle(tr("Image Information"));
    m_bandwidthGroup->setTitle(tr("Bandwidth Information"));
    for (int i = 0; i < InfoCount; ++i)
        m_infoCaptions[i]->setText(tr(kInfoCaptions[i]));
    m_applyButton->setText(tr("Apply"));
}

void QROISettingWidget::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && m_built)
        RetranslateUi();
}

// The caption is the untranslated text with its colon, such as "Image Size:", whatever language
// the page shows. The result is null when no caption matches.
QLabel* QROISettingWidget::infoValue(const QString& caption) const
{
    for (int i = 0; i < InfoCount; ++i) {
        if (caption == QLatin1String(kInfoCaptions[i]))
            return m_infoValues[i];
    }
    return nullptr;
}

// ---- Reading -------------------------------------------------------------------------------

void QROISettingWidget::Refresh()
{
    if (!m_built)
        return;
    if (CFeatureAccessor* a = roiAccessor()) {
        // Clearing and refilling would look like choices made by the user, and the change handlers
        // would store them in m_values. The flag is therefore set around both steps, and code that
        // alters the entries belongs between the two calls.
        for (JUXCustomPropertyComboBox* box : {m_regionSelector, m_formatSelector, m_binningSelector}) {
            box->SetNoSigChangedFlage(true);
            box->clear();
            a->FillPropertyComboBox(box, box->GetNodeName());
            box->SetNoSigChangedFlage(false);
        }
    }
    // Starting a QThread that still runs does nothing, and the new pass would be lost. A pass may
    // still be in its last lines here, since SigFinshed goes out before run returns. The loop
    // blocks the GUI thread, so slots of the old pass that are still queued run only after Refresh
    // has returned.
    while (m_thread->isRunning())
        QThread::msleep(kRoiPassPollMs);
    m_drawRect->setCurrentRect(0, 0, 0, 0);
    // Apply and the list stay off during the pass, and OnThreadFinshed turns both on again.
    m_applyButton->setEnabled(false);
    emit SigEnableList(false);
    m_thread->start(QThread::InheritPriority);
}

// Stores the value directly and does not count on the box to report it, since the change flag is
// set meanwhile. A selector that could not be read arrives as 0 with enabled false, so the box is
// greyed out.
void QROISettingWidget::UpdateSelector(JUXCustomPropertyComboBox* box, int& store, int value, bool enabled)
{
    box->SetNoSigChangedFlage(true);
    box->SetCurrentSel(value);
    store = value;
    box->SetNoSigChangedFlage(false);
    box->setEnabled(enabled);
}

void QROISettingWidget::UpdateRegionSelector(int n, bool e) { UpdateSelector(m_regionSelector, m_values.region, n, e); }
void QROISettingWidget::UpdateFormatSelector(int n, bool e) { UpdateSelector(m_formatSelector, m_values.pixelFormat, n, e); }
void QROISettingWidget::UpdateBinningSelector(int n, bool e) { UpdateSelector(m_binningSelector, m_values.binning, n, e); }

// Range and step have to be in place before the value: setValue clamps to the range, and
// SnapToSpin works with the minimum and the step. A region value that could not be read at all
// arrives as 0 with the range 0 to 0 and a step of 1, and its spin box is disabled.
void QROISettingWidget::UpdateSpin(Spin which, int value, int maximum, int minimum, int increment, bool enable)
{
    JUXCustomSpinBox* spin = m_spins[which];
    spin->setRange(minimum, maximum);
    // Wide enough for the largest value of the camera's range (kept when it needs no more).
    spin->setFixedWidth(std::max(spin->width(), spin->sizeHint().width()));
    spin->setSingleStep(increment);
    spin->setValue(value);
    m_spinCaptions[which]->setEnabled(enable);
    spin->setEnabled(enable);
    // Called explicitly because setValue emits nothing when the box already holds the value, and
    // m_values, the partner's maximum and the drawn rectangle must follow the camera in that case
    // too.
    SpinChanged(which, value);
}

void QROISettingWidget::UpdateROILeft(int v, int hi, int lo, int inc, bool e) { UpdateSpin(SpinLeft, v, hi, lo, inc, e); }
void QROISettingWidget::UpdateROITop(int v, int hi, int lo, int inc, bool e) { UpdateSpin(SpinTop, v, hi, lo, inc, e); }
void QROISettingWidget::UpdateROIWidth(int v, int hi, int lo, int inc, bool e) { UpdateSpin(SpinWidth, v, hi, lo, inc, e); }
void QROISettingWidget::UpdateROIHeight(int v, int hi, int lo, int inc, bool e) { UpdateSpin(SpinHeight, v, hi, lo, inc, e); }

// Range and step go in before the value, as with the spin boxes. The slot leaves
// m_values.packetSize alone; PacketSizeChanged fills it when the control emits SigChanged.
void QROISettingWidget::UpdatePacketSize(int v, int hi, int lo, int inc, bool e)
{
    m_packetSize->SetRange(float(lo), float(hi));
    m_packetSize->SetIncrement(inc);
    m_packetSize->SetValue(float(v));
    m_packetSize->setEnabled(e);
}

void QROISettingWidget::UpdatePacketDelay(int v, int hi, int lo, int inc, bool e)
{
    m_packetDelay->SetRange(float(lo), float(hi));
    m_packetDelay->SetIncrement(inc);
    m_packetDelay->SetValue(float(v));
    m_packetDelay->setEnabled(e);
}

void QROISettingWidget::UpdateImageSize(int nMaxWidth, int nMaxHeight, bool bFailure)
{
    m_infoValues[InfoMaxSize]->setText(bFailure ? QStringLiteral("N/A")
                                                : QString::asprintf("%d*%d", nMaxWidth, nMaxHeight));
    m_drawRect->setMaxValue(nMaxWidth, nMaxHeight);
    // Kept even after a failure, because SpinChanged reads a maximum of 0 as unknown. The pass
    // sends this signal before the region, so the limits are there when the region values arrive.
    m_values.maxWidth = nMaxWidth;
    m_values.maxHeight = nMaxHeight;
}

void QROISettingWidget::UpdateImageSizeUnits(int w, int h, bool bFailure)
{
    m_infoValues[InfoSizeUnit]->setText(bFailure ? QStringLiteral("N/A") : QString::asprintf("%d(H) %d(V)", w, h));
}

void QROISettingWidget::UpdateImageOffsetUnits(int x, int y, bool bFailure)
{
    m_infoValues[InfoOffsetUnit]->setText(bFailure ? QStringLiteral("N/A") : QString::asprintf("%d(H) %d(V)", x, y));
}

void QROISettingWidget::UpdatePixelSize(int nPixelSize, bool bFailure)
{
    m_infoValues[InfoImageSize]->setText(bFailure ? QStringLiteral("N/A") : QString::asprintf("%d KB", nPixelSize));
}

void QROISettingWidget::UpdateEmBandWidth(float fBandWidth, bool bFailure)
{
    m_infoValues[InfoBandwidth]->setText(bFailure ? QStringLiteral("N/A")
                                                  : QString::asprintf("%.2f M", double(fBandWidth)));
}

// ---- Edits -----------------------------------------------------------------------------------

int QROISettingWidget::SnapToSpin(int value, const JUXCustomSpinBox* spin)
{
    // A camera that reports a step of 0 gets no grid rather than a division by zero.
    const int step = spin->singleStep() > 0 ? spin->singleStep() : 1;
    // Rounds down to the grid that starts at the minimum, not at 0. With minimum 16 and step 8, a
    // value of 45 is 29 above the minimum, 29 % 8 = 5 is taken off, and 40 remains.
    return value - (value - spin->minimum()) % step;
}

// Every single change of a region value ends up here, from the user or from the camera. It snaps
// the value, stores it, limits the partner on the same axis and moves the drawn rectangle.
void QROISettingWidget::SpinChanged(Spin which, int value)
{
    JUXCustomSpinBox* spin = m_spins[which];
    value = SnapToSpin(value, spin);
    // The order has to match the Spin constants, since which is used as the index.
    int* store[] = {&m_values.left, &m_values.top, &m_values.width, &m_values.height};
    *store[which] = value;
    // If snapping changed the value, this emits valueChanged and enters SpinChanged once more. The
    // inner call finds the value already on the grid, so its own setValue changes nothing and the
    // recursion ends.
    spin->setValue(value);
    const bool horizontal = which == SpinLeft || which == SpinWidth;
    const int maximum = horizontal ? m_values.maxWidth : m_values.maxHeight;
    // With no known maximum there is nothing to limit the partner by, and the rectangle stays as
    // it is. The value itself is already stored.
    if (maximum == 0)
        return;
    switch (which) {
    case SpinLeft:
        // Offset and size together may not exceed the maximum: with 1920 and a left of 320, the
        // width can go up to 1600. If the width was larger, lowering its maximum clamps it, and
        // its own signal then runs SpinChanged for the width.
        m_spins[SpinWidth]->setMaximum(maximum - value);
        m_drawRect->setCurrentXOffset(value);
        break;
    case SpinWidth:
        m_spins[SpinLeft]->setMaximum(maximum - value);
        m_drawRect->setCurrentWidth(value);
        break;
    case SpinTop:
        m_spins[SpinHeight]->setMaximum(maximum - value);
        m_drawRect->setCurrentYOffset(value);
        break;
    case SpinHeight:
        m_spins[SpinTop]->setMaximum(maximum - value);
        m_drawRect->setCurrentHeight(value);
        break;
    default:
        break;
    }
}

void QROISettingWidget::LeftChanged(int n) { SpinChanged(SpinLeft, n); }
void QROISettingWidget::TopChanged(int n) { SpinChanged(SpinTop, n); }
void QROISettingWidget::WidthChanged(int n) { SpinChanged(SpinWidth, n); }
void QROISettingWidget::HeightChanged(int n) { SpinChanged(SpinHeight, n); }

// The three selector handlers only note the choice; nothing reaches the camera before OnApply.
void QROISettingWidget::ROISelectorChanged(QString, int n, JUXCustomPropertyComboBox*) { m_values.region = n; }
void QROISettingWidget::PixelFormatChanged(QString, int n, JUXCustomPropertyComboBox*) { m_values.pixelFormat = n; }
void QROISettingWidget::BiningChanged(QString, int n, JUXCustomPropertyComboBox*) { m_values.binning = n; }

void QROISettingWidget::PacketSizeChanged(float v)
{
    // The fraction is dropped, so 1500.9 becomes 1500. Infinity and NaN become 0, because
    // converting them to int is undefined.
    m_values.packetSize = std::isfinite(v) ? int(std::trunc(v)) : 0;
}

void QROISettingWidget::PacketDelayChanged(float v)
{
    m_values.packetDelay = std::isfinite(v) ? int(std::trunc(v)) : 0;
}

// Moves the region to the middle without changing its size. While the spin signals are off
// SpinChanged does not run, so m_values and the rectangle are set here by hand.
void QROISettingWidget::OnCenterROI()
{
    if (!DisconnectSpins())
        return;
    int left = (m_values.maxWidth - m_values.width) / 2;
    int top = (m_values.maxHeight - m_values.height) / 2;
    // The exact middle may lie off the camera's grid. For a maximum of 1920 and a width of 600 it
    // is 660; with minimum 0 and step 8 that snaps to 656.
    left = SnapToSpin(left, m_spins[SpinLeft]);
    top = SnapToSpin(top, m_spins[SpinTop]);
    m_spins[SpinLeft]->setValue(left);
    m_spins[SpinTop]->setValue(top);
    m_values.left = left;
    m_values.top = top;
    m_drawRect->setCurrentRect(left, top, m_values.width, m_values.height);
    ConnectSpins();
}

// The full sensor size leaves no room for an offset, so both offsets go to 0. The maxima come from
// the last UpdateImageSize.
void QROISettingWidget::OnMaxImageSize()
{
    if (!DisconnectSpins())
        return;
    m_spins[SpinLeft]->setValue(0);
    m_spins[SpinTop]->setValue(0);
    m_spins[SpinWidth]->setValue(m_values.maxWidth);
    m_spins[SpinHeight]->setValue(m_values.maxHeight);
    m_values.left = 0;
    m_values.top = 0;
    m_values.width = m_values.maxWidth;
    m_values.height = m_values.maxHeight;
    m_drawRect->setCurrentRect(0, 0, m_values.maxWidth, m_values.maxHeight);
    ConnectSpins();
}

// Takes over a region the user drew. The rectangle is put on the camera's steps, written back to
// the drawing and then passed to the spin boxes.
void QROISettingWidget::OnSigDirectDiff()
{
    if (!DisconnectSpins())
        return;
    const QRect r = m_drawRect->getCurrentRect();
    // Rounds down to a multiple of the step counted from 0, unlike SnapToSpin. The division is
    // done in double so that floor also rounds negative values down: -3 with step 8 gives -8,
    // where an integer division would give 0. A step of 0 leaves the value as it is.
    auto floorStep = [](double v, int step) { return step > 0 ? int(std::floor(v / step) * step) : int(v); };
    const int left = floorStep(r.left(), m_spins[SpinLeft]->singleStep());
    const int top = floorStep(r.top(), m_spins[SpinTop]->singleStep());
    // QRect counts its right edge as part of the rectangle, hence the + 1: from 100 to 299 are 200
    // columns, which a step of 16 turns into 192.
    int width = floorStep(r.right() - r.left() + 1, m_spins[SpinWidth]->singleStep());
    int height = floorStep(r.bottom() - r.top() + 1, m_spins[SpinHeight]->singleStep());
    // Rounding down can end below the smallest size the camera takes, even at 0 for a tiny
    // rectangle.
    width = std::max(width, m_spins[SpinWidth]->minimum());
    height = std::max(height, m_spins[SpinHeight]->minimum());
    m_drawRect->setCurrentRect(left, top, width, height);
    // The maxima come before the values, because setValue clamps to the old limit otherwise. With
    // a maximum width of 1920 and a left of 96, the width may go up to 1824.
    m_spins[SpinWidth]->setMaximum(m_values.maxWidth - left);
    m_spins[SpinHeight]->setMaximum(m_values.maxHeight - top);
    m_spins[SpinLeft]->setMaximum(left);
    m_spins[SpinTop]->setMaximum(top);
    m_spins[SpinWidth]->setValue(width);
    m_spins[SpinHeight]->setValue(height);
    m_spins[SpinLeft]->setValue(left);
    m_spins[SpinTop]->setValue(top);
    // The page keeps what the spin boxes could take.
    m_values.left = m_spins[SpinLeft]->value();
    m_values.top = m_spins[SpinTop]->value();
    m_values.width = m_spins[SpinWidth]->value();
    m_values.height = m_spins[SpinHeight]->value();
    ConnectSpins();
}

// ---- Apply -----------------------------------------------------------------------------------

void QROISettingWidget::ApplyPacketSize()
{
    CFeatureAccessor* a = roiAccessor();
    if (!a)
        return;
    // Asked before the write, so the comparison uses the camera's answer from before the new size
    // was set.
    const int optimal = a->GetOptimalPacketSize();
    const int size = m_values.packetSize;
    if (!a->SetIntValue("DeviceStreamChannelPacketSize", uint32_t(size), false))
        return;
    // The size has been written by now and stays; the message only informs. With an optimal size
    // of 1500, anything from 1000 to 2000 passes silently, while 999 and 2001 bring up the
    // message.
    if (size > optimal + kPacketSizeTolerance || size < optimal - kPacketSizeTolerance)
        QFunction::ShowMessageBox(this, tr("Recommended PacketSize Value: %1.").arg(optimal), QString(), QString(), 1);
}

// Makes the feature panel show what Apply changed in the camera. Without an accessor, a panel or
// the invokable member it does nothing.
void QROISettingWidget::RequestPanelReread()
{
    CFeatureAccessor* a = roiAccessor();
    if (!a)
        return;
    QWidget* panel = COMMONINTERFACE::getFeatureTreeWidget(int(a->GetCameraIndex()));
    if (!panel)
        return;
    // The feature panel offers the re-read as an invokable member (the pages do not link
    // the panel); the panel of no camera, a placeholder, has none.
    if (panel->metaObject()->indexOfMethod("RequestFeatureUpdate(int,QString,int)") < 0)
        return;
    // The direct connection runs the member inside this call. The name and argument types must
    // agree with the signature tested above, because they are matched as text at run time and not
    // by the compiler.
    QMetaObject::invokeMethod(panel, "RequestFeatureUpdate", Qt::DirectConnection, Q_ARG(int, kRoiPanelRequestAll),
                              Q_ARG(QString, QString()), Q_ARG(int, kRoiPanelFlagsAll));
}

// Writes all of m_values, changed or not, and goes on when a single write fails. The refresh
// afterwards shows what the camera really took.
void QROISettingWidget::OnApply()
{
    m_applyButton->setEnabled(false);
    CFeatureAccessor* a = roiAccessor();
    if (a) {
        // Grabbing is not restarted in this method. That happens in OnThreadFinshed, after the
        // pass that Refresh starts below.
        a->StopGrabbingForSetting();
        // The offsets go before and after the size, so that neither blocks the other.
        a->SetIntValue("OffsetX", uint32_t(m_values.left), false);
        // Take a camera that limits offset plus width to 1920. Going from offset 1000 and width
        // 900 to 0 and 1920, the first offset write makes room for the width. Going the other way,
        // the first offset write can be refused, the width shrinks, and the second offset write
        // succeeds.
        a->SetIntValue("Width", uint32_t(m_values.width), false);
        a->SetIntValue("OffsetX", uint32_t(m_values.left), false);
        a->SetIntValue("OffsetY", uint32_t(m_values.top), false);
        a->SetIntValue("Height", uint32_t(m_values.height), false);
        a->SetIntValue("OffsetY", uint32_t(m_values.top), false);
        ApplyPacketSize();
        a->SetIntValue("GevSCPD", uint32_t(m_values.packetDelay), false);
        a->SetEnumValue("BinningSelector", uint32_t(m_values.binning), false);
        // The region above was written under the selection the camera had until now. After the
        // switch, ReadROI loads the values of the selected region into the spin boxes and m_values
        // at once, on this thread. It does not touch the pixel format, so the write below still
        // uses the user's choice.
        if (a->SetEnumValue("RegionSelector", uint32_t(m_values.region), false))
            m_thread->ReadROI();
        a->SetEnumValue("PixelFormat", uint32_t(m_values.pixelFormat), false);
    }
    // Needed without an accessor as well: Apply was disabled above, and only the end of a pass
    // enables it again.
    Refresh();
    RequestPanelReread();
}

// Runs at the end of every pass, so RestartGrabbing is also called after a plain Refresh that
// followed no Apply.
void QROISettingWidget::OnThreadFinshed()
{
    if (CFeatureAccessor* a = roiAccessor())
        a->RestartGrabbing();
    m_applyButton->setEnabled(true);
    emit SigEnableList(true);
}
