// ZELCrossHelperWidget: the small frameless window in which the user sets the look of the
// cross lines over the live video: line lengths in percent of the cell, the offset of the
// crossing point, colour and thickness. It holds the six values, reports every change, keeps
// the client's settings in step and writes them to the settings file whenever it closes.
#pragma once

#include <QColor>
#include <QDialog>

#include <functional>

class JUXCustomSpinBox;
class QLabel;
class QVBoxLayout;
class ZELRectRoundWidget;

class ZELCrossHelperWidget : public QDialog
{
    Q_OBJECT

public:
    // Asks the user for a colour: (current colour, parent, title) -> chosen colour, invalid
    // when cancelled. The standard colour dialog unless a test sets another.
    using ColorPicker = std::function<QColor(const QColor&, QWidget*, const QString&)>;
    static void SetColorPicker(ColorPicker picker);

    explicit ZELCrossHelperWidget(QWidget* parent = nullptr);
    ~ZELCrossHelperWidget() override;

    int GetWidthPercent() const;
    int GetHeightPercent() const;
    int GetXOffset() const;
    int GetYOffset() const;
    int GetThickness() const;
    QColor GetCrossColor() const { return m_color; }
    // Limits the offsets to half the render cell's size.
    void SetOffsetRange(const QSize& cellSize);

    JUXCustomSpinBox* SpinBox(int index) const;  // 0 width, 1 height, 2 X, 3 Y, 4 thickness
    ZELRectRoundWidget* Swatch() const { return m_swatch; }

signals:
    void SigCrossParameterChange();

public slots:
    void on_SpinBoxValueChange(int i);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetCaptions();
    // The six values into the settings object (which the client releases only at exit).
    void StoreValues();

    QLabel* m_captions[6] = {};
    JUXCustomSpinBox* m_spins[5] = {};
    ZELRectRoundWidget* m_swatch = nullptr;
    QVBoxLayout* m_layout = nullptr;
    QColor m_color{QStringLiteral("#E60404")};
};
