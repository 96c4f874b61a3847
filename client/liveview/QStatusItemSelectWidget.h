// QStatusItemSelectWidget: the column of check boxes over a render cell that chooses which
// status items the status bar shows and which values the statistics thread polls. The
// choice is kept in the client's settings (View/StatusShowFlage).
#pragma once

#include "LiveViewTypes.h"

#include <QWidget>

#include <array>

class JUXCustomCheckBox;
class QButtonGroup;
class QVBoxLayout;

class QStatusItemSelectWidget : public QWidget
{
    Q_OBJECT

public:
    // Throws std::bad_alloc when a part cannot be built.
    explicit QStatusItemSelectWidget(QWidget* parent = nullptr);

    // The StatusItemMask of the checked boxes; bit 0 only when line rate is available.
    int GetStatusFlag() const;
    bool IsItemChecked(int index) const;
    void SetLineRateAvailable(bool available);
    bool IsLineRateAvailable() const { return m_lineRateAvailable; }
    void LoadFromConfig();
    void SaveToConfig();
    void SetAllChecked(bool checked);

    JUXCustomCheckBox* Box(int index) const;

signals:
    void SigItemToggled(int nIndex, bool bChecked);
    void SigStatusChanged(int nFlage);

public slots:
    void OnBtnClicked(int nBtnIndex);

protected:
    void changeEvent(QEvent* event) override;

private:
    static constexpr int kBoxes = STATUS_ITEM_COUNT + 1;

    bool InitWidgets();
    bool InitLayout();
    bool InitConnections();
    void RetranslateTexts();

    std::array<JUXCustomCheckBox*, kBoxes> m_boxes{};
    QWidget* m_panel = nullptr;
    QButtonGroup* m_group = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QVBoxLayout* m_outerLayout = nullptr;
    bool m_lineRateAvailable = false;
};
