/*
 * Edits the cross's size, offset, thickness and colour and writes each change straight to the
 * settings object. The constructor loads the stored values and connects the spin boxes only
 * afterwards, so that filling them in neither writes back nor signals. From then on a changed
 * value or a picked colour is first stored and then announced by SigCrossParameterChange, so a
 * receiver finds the new values in the settings. Hiding the dialog stores everything once more and
 * saves the settings.
 */
#include "ZELCrossHelperWidget.h"

#include "JUXCustomBackgroundWidget.h"
#include "JUXCustomSpinBox.h"
#include "QLocalCfg.h"
#include "ZELRectRoundWidget.h"

#include <QColorDialog>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

// Indexes into the spin boxes only. The captions count the colour as 4 and the thickness as 5, so
// the two orders part after the first four.
enum Spin { SpinWidth = 0, SpinHeight = 1, SpinX = 2, SpinY = 3, SpinThickness = 4 };

const char* const kCaptionStyle = "QLabel{color:#333333;font-size:14px;font-family:Segoe UI;}";
const char* const kUnitStyle = "QLabel{color:#666666;font-size:14px;font-family:Segoe UI;}";
constexpr int kControlMinWidth = 60;
constexpr int kControlHeight = 25;

ZELCrossHelperWidget::ColorPicker& colorPicker()
{
    // Created on first use and shared by all dialogs. While it is empty, eventFilter opens the
    // standard colour dialog.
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
        // A stored text that is no colour leaves the default in place.
        if (stored.isValid())
            m_color = stored;
        // The ranges come before the values, so that a stored offset such as -500 is judged by the
        // range meant for it.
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

    m_swatch->SetFramePixmap(QPixmap(QStringLiteral(":/ZEL/cross helper/colorFrame.png")));
    // A fixed size is set only if the swatch has none so far: its size is empty or its maximum
    // width is still Qt's unlimited default.
    if (m_swatch->size().isEmpty() || m_swatch->maximumWidth() >= QWIDGETSIZE_MAX)
        m_swatch->setFixedSize(kControlMinWidth, kControlHeight);
    m_swatch->SetFillColor(m_color);
    // Clicks on the swatch are picked up in eventFilter of this dialog.
    m_swatch->installEventFilter(this);

    // Every spin box holds the widest value of the widest range it can get, the captions
    // their longest text: the window takes the size its contents need.
    int spinWidth = kControlMinWidth;
    for (JUXCustomSpinBox* spin : m_spins) {
        spin->ensurePolished();
        spinWidth = std::max(spinWidth, spin->sizeHint().width());
    }
    // A second pass, because the common width is known only after every box has been measured.
    for (JUXCustomSpinBox* spin : m_spins)
        spin->setFixedSize(spinWidth, kControlHeight);

    auto* content = new QWidget;
    content->setStyleSheet(QStringLiteral("QWidget{background-color:#FFFFFF;}"));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(14, 14, 14, 16);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(8);
    const auto place = [this, grid](int index, QWidget* control, const QString& unit) {
        // Two entries share a row, each with four columns: caption, control, unit and gap. Index 3
        // lands in row 1 with its caption in column 4.
        const int row = index / 2;
        const int column = (index % 2) * 4;
        QLabel* caption = m_captions[index];
        caption->setStyleSheet(QString::fromLatin1(kCaptionStyle));
        caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(caption, row, column);
        grid->addWidget(control, row, column + 1);
        auto* unitLabel = new QLabel(unit, this);
        unitLabel->setStyleSheet(QString::fromLatin1(kUnitStyle));
        unitLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(unitLabel, row, column + 2);
    };
    place(0, m_spins[SpinWidth], QStringLiteral("%"));
    place(1, m_spins[SpinHeight], QStringLiteral("%"));
    place(2, m_spins[SpinX], QStringLiteral("px"));
    place(3, m_spins[SpinY], QStringLiteral("px"));
    place(4, m_swatch, QString());
    place(5, m_spins[SpinThickness], QStringLiteral("px"));
    // Column 3 is the gap between the left and the right entry.
    grid->setColumnMinimumWidth(3, 10);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The labels and controls were created as children of the dialog; attaching the grid to the
    // content's layout makes them children of the content.
    m_layout->addLayout(grid);

    auto* background = new JUXCustomBackgroundWidget(QColor(QStringLiteral("#777770")), 15, this);
    background->setCentralWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The dialog always follows its size hint, so it grows with longer captions after a language
    // change and cannot be resized by hand.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(background);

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
    // The name has the form #rrggbb, which the constructor turns back into a colour; transparency
    // is not kept.
    settings->SetCrossColor(m_color.name());
    settings->SetCrossThickness(GetThickness());
}

void ZELCrossHelperWidget::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // A crash or a kill later must not cost the user what was set here.
    StoreValues();
    // The save happens here and not in StoreValues, which runs at every single step of a spin box.
    if (QLocalCfg* settings = QLocalCfg::GetInstance())
        settings->Save();
}

JUXCustomSpinBox* ZELCrossHelperWidget::SpinBox(int index) const
{
    // Any index outside the five spin boxes gives null.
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
    // The grid gives each column the width of its longest caption, in any language.
}

void ZELCrossHelperWidget::SetOffsetRange(const QSize& cellSize)
{
    // Offsets reach half the cell to either side: a cell of 641x480 allows -320 to 320 and -240 to
    // 240.
    const int hw = cellSize.width() / 2;
    const int hh = cellSize.height() / 2;
    auto limit = [](JUXCustomSpinBox* spin, int half) {
        // A value outside the new limits is moved to the nearer one before the range is narrowed,
        // so -500 with a half of 320 becomes -320. That change passes through
        // on_SpinBoxValueChange and is therefore stored and signalled like one made by the user.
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
    // All spin boxes share this slot and it does not know which one changed, so the whole set is
    // written.
    StoreValues();
    emit SigCrossParameterChange();
}

bool ZELCrossHelperWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, which is valid for mouse events only. The press is still
    // handed on to the base class below.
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
    // Only the captions depend on the language here: units and tool tips are symbols and numbers,
    // and the colour dialog's title is translated when it opens.
    if (event->type() == QEvent::LanguageChange)
        SetCaptions();
    QDialog::changeEvent(event);
}
