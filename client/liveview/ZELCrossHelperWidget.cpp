#include "ZELCrossHelperWidget.h"

#include "JUXCustomBackgroundWidget.h"
#include "JUXCustomSpinBox.h"
#include "QLocalCfg.h"
#include "ZELRectRoundWidget.h"

#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

enum Spin { SpinWidth = 0, SpinHeight = 1, SpinX = 2, SpinY = 3, SpinThickness = 4 };

const char* const kCaptionStyle = "QLabel{color:#333333;font-size:14px;font-family:Segoe UI;}";
const char* const kUnitStyle = "QLabel{color:#666666;font-size:14px;font-family:Segoe UI;}";

ZELCrossHelperWidget::ColorPicker& colorPicker()
{
    static ZELCrossHelperWidget::ColorPicker picker;
    return picker;
}

}  // namespace

void ZELCrossHelperWidget::SetColorPicker(ColorPicker picker)
{
    colorPicker() = std::move(picker);
}

ZELCrossHelperWidget::ZELCrossHelperWidget(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    for (QLabel*& caption : m_captions)
        caption = new QLabel(this);
    for (JUXCustomSpinBox*& spin : m_spins)
        spin = new JUXCustomSpinBox(this);
    m_swatch = new ZELRectRoundWidget(this);

    if (QLocalCfg* settings = QLocalCfg::GetInstance()) {
        const QColor stored(settings->GetCrossColor());
        if (stored.isValid())
            m_color = stored;
        m_spins[SpinWidth]->setRange(1, 100);
        m_spins[SpinHeight]->setRange(1, 100);
        m_spins[SpinX]->setRange(-9999, 9999);
        m_spins[SpinY]->setRange(-9999, 9999);
        m_spins[SpinThickness]->setRange(1, 10);
        m_spins[SpinWidth]->setValue(settings->GetCrossWidthPercent());
        m_spins[SpinHeight]->setValue(settings->GetCrossHeightPercent());
        m_spins[SpinX]->setValue(settings->GetCrossXOffset());
        m_spins[SpinY]->setValue(settings->GetCrossYOffset());
        m_spins[SpinThickness]->setValue(settings->GetCrossThickness());
        m_spins[SpinWidth]->setToolTip(QStringLiteral("1~100"));
        m_spins[SpinHeight]->setToolTip(QStringLiteral("1~100"));
        m_spins[SpinX]->setToolTip(QStringLiteral("-9999~9999"));
        m_spins[SpinY]->setToolTip(QStringLiteral("-9999~9999"));
        m_spins[SpinThickness]->setToolTip(QStringLiteral("1~10"));
    }
    SetCaptions();

    auto field = [this](QLabel* caption, QWidget* control, const QString& unit) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addSpacing(14);
        caption->setStyleSheet(QString::fromLatin1(kCaptionStyle));
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        caption->setFixedHeight(caption->sizeHint().height());
        row->addWidget(caption);
        row->addSpacing(4);
        if (auto* spin = qobject_cast<JUXCustomSpinBox*>(control))
            spin->setFixedSize(60, 25);
        row->addWidget(control);
        row->addSpacing(4);
        auto* unitLabel = new QLabel(unit, this);
        unitLabel->setStyleSheet(QString::fromLatin1(kUnitStyle));
        unitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        unitLabel->setFixedHeight(unitLabel->sizeHint().height());
        row->addWidget(unitLabel);
        row->addStretch();
        return row;
    };
    auto pair = [this, field](int left, QWidget* leftControl, const QString& leftUnit, int right, QWidget* rightControl,
                              const QString& rightUnit) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto* leftHolder = new QWidget(this);
        leftHolder->setFixedWidth(156);
        leftHolder->setLayout(field(m_captions[left], leftControl, leftUnit));
        row->addWidget(leftHolder);
        row->addSpacing(14);
        row->addLayout(field(m_captions[right], rightControl, rightUnit));
        return row;
    };

    m_swatch->SetFramePixmap(QPixmap(QStringLiteral(":/ZEL/cross helper/colorFrame.png")));
    if (m_swatch->size().isEmpty() || m_swatch->maximumWidth() >= QWIDGETSIZE_MAX)
        m_swatch->setFixedSize(60, 25);
    m_swatch->SetFillColor(m_color);
    m_swatch->installEventFilter(this);

    auto* content = new QWidget;
    content->setFixedSize(326, 121);
    content->setStyleSheet(QStringLiteral("QWidget{background-color:#FFFFFF;}"));
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addSpacing(14);
    m_layout->addLayout(pair(0, m_spins[SpinWidth], QStringLiteral("%"), 1, m_spins[SpinHeight], QStringLiteral("%")));
    m_layout->addSpacing(8);
    m_layout->addLayout(pair(2, m_spins[SpinX], QStringLiteral("px"), 3, m_spins[SpinY], QStringLiteral("px")));
    m_layout->addSpacing(8);
    m_layout->addLayout(pair(4, m_swatch, QString(), 5, m_spins[SpinThickness], QStringLiteral("px")));
    m_layout->addSpacing(8);
    m_layout->addSpacing(8);

    auto* background = new JUXCustomBackgroundWidget(QColor(QStringLiteral("#777770")), 15, this);
    background->setCentralWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    setFixedSize(328, 123);

    for (JUXCustomSpinBox* spin : m_spins) {
        if (!connect(spin, SIGNAL(valueChanged(int)), this, SLOT(on_SpinBoxValueChange(int))))
            break;
    }
}

// Every change is in the settings object already; the file follows at each close and at exit.
ZELCrossHelperWidget::~ZELCrossHelperWidget() = default;

void ZELCrossHelperWidget::StoreValues()
{
    QLocalCfg* settings = QLocalCfg::GetInstance();
    if (!settings)
        return;
    settings->SetCrossWidthPercent(GetWidthPercent());
    settings->SetCrossHeightPercent(GetHeightPercent());
    settings->SetCrossXOffset(GetXOffset());
    settings->SetCrossYOffset(GetYOffset());
    settings->SetCrossColor(m_color.name());
    settings->SetCrossThickness(GetThickness());
}

void ZELCrossHelperWidget::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A crash or a kill later must not cost the user what was set here.
    StoreValues();
    if (QLocalCfg* settings = QLocalCfg::GetInstance())
        settings->Save();
}

JUXCustomSpinBox* ZELCrossHelperWidget::SpinBox(int index) const
{
    return index >= 0 && index < 5 ? m_spins[index] : nullptr;
}

int ZELCrossHelperWidget::GetWidthPercent() const { return m_spins[SpinWidth]->value(); }
int ZELCrossHelperWidget::GetHeightPercent() const { return m_spins[SpinHeight]->value(); }
int ZELCrossHelperWidget::GetXOffset() const { return m_spins[SpinX]->value(); }
int ZELCrossHelperWidget::GetYOffset() const { return m_spins[SpinY]->value(); }
int ZELCrossHelperWidget::GetThickness() const { return m_spins[SpinThickness]->value(); }

void ZELCrossHelperWidget::SetCaptions()
{
    m_captions[0]->setText(tr("Width:"));
    m_captions[1]->setText(tr("Height:"));
    m_captions[2]->setText(tr("X Offset:"));
    m_captions[3]->setText(tr("Y Offset:"));
    m_captions[4]->setText(tr("Color:"));
    m_captions[5]->setText(tr("Thickness:"));
    int widest = 44;
    for (QLabel* caption : m_captions) {
        caption->setMinimumWidth(0);
        caption->setMaximumWidth(QWIDGETSIZE_MAX);
        widest = std::max(widest, caption->sizeHint().width());
    }
    for (QLabel* caption : m_captions)
        caption->setFixedWidth(widest);
}

void ZELCrossHelperWidget::SetOffsetRange(const QSize& cellSize)
{
    const int hw = cellSize.width() / 2;
    const int hh = cellSize.height() / 2;
    auto limit = [](JUXCustomSpinBox* spin, int half) {
        const int value = spin->value();
        if (std::abs(value) > half)
            spin->setValue(value > 0 ? half : -half);
        spin->setRange(-half, half);
        spin->setToolTip(QStringLiteral("%1~%2").arg(-half).arg(half));
    };
    limit(m_spins[SpinX], hw);
    limit(m_spins[SpinY], hh);
}

void ZELCrossHelperWidget::on_SpinBoxValueChange(int)
{
    StoreValues();
    emit SigCrossParameterChange();
}

bool ZELCrossHelperWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_swatch && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const QString title = tr("The Color of Cross-Helper");
        const QColor chosen = colorPicker() ? colorPicker()(m_color, this, title)
                                            : QColorDialog::getColor(m_color, this, title);
        // A cancelled dialog keeps the colour as it was.
        if (chosen.isValid()) {
            m_color = chosen;
            m_swatch->SetFillColor(chosen);
            StoreValues();
            emit SigCrossParameterChange();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ZELCrossHelperWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        SetCaptions();
    QDialog::changeEvent(event);
}
