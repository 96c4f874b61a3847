// QPrevStatusBar: the strip under a render cell's image view: thirteen status items (see
// StatusItemIndex), a button that opens the status item chooser and one that opens the
// overview window. The cell writes the texts and decides what is visible.
#pragma once

#include "LiveViewTypes.h"

#include <QWidget>

#include <array>

class JUXCustomPushButton;
class JUXCustomStatusLabel;
class QHBoxLayout;

class QPrevStatusBar : public QWidget
{
    Q_OBJECT

public:
    // Throws std::bad_alloc when a part cannot be built. The parent is the render cell.
    explicit QPrevStatusBar(QWidget* parent = nullptr);

    void SetActive(bool on);
    void ResetTexts();
    // The pixel probe's colour items say that no pixel is under the mouse.
    void ClearPixelTexts();
    void ShowAllItems(bool shown);
    void SetLineRateAvailable(bool available) { m_lineRateAvailable = available; }
    bool IsLineRateAvailable() const { return m_lineRateAvailable; }
    void ToggleSubViewIcon();
    bool IsSubViewMarked() const { return m_subViewMark; }

    void SetLineRateText(const QString& text);
    void SetAcquisitionRateText(const QString& text);
    void SetImageNumber(long number);
    void SetBandwidthText(const QString& text);
    void SetResolutionText(const QString& text);
    void SetErrorsText(const QString& text);
    void SetPacketsLostText(const QString& text);
    void SetDisplayRateText(const QString& text);
    void SetLocationText(const QString& text);
    void SetRGB(int r, int g, int b);
    void SetYUV(int y, int u, int v);
    void SetZoomText(const QString& text);
    void SetTemperatureText(const QString& text);

    // The item of a status item index (0..12), null outside.
    JUXCustomStatusLabel* Item(int index) const;
    QString ItemText(int index) const;
    JUXCustomPushButton* ItemSelectButton() const { return m_itemSelectButton; }
    JUXCustomPushButton* SubViewButton() const { return m_subViewButton; }

public slots:
    void OnItemSelectWidgetToggled(int nIndex, bool bChecked);
    void OnBtnSubView();

signals:
    void SigItemSelectBtnPressed();
    void SigSubViewBtnPressed();

private:
    bool InitWidgets();
    bool InitLayout();
    bool InitConnections();
    bool AllItemsExist() const;
    void SetItemText(int index, const QString& text);
    void SetSubViewPictures(bool expand);

    bool m_subViewMark = false;
    JUXCustomPushButton* m_itemSelectButton = nullptr;
    JUXCustomPushButton* m_subViewButton = nullptr;
    std::array<JUXCustomStatusLabel*, STATUS_ITEM_COUNT> m_items{};
    QHBoxLayout* m_layout = nullptr;
    bool m_lineRateAvailable = false;
};
