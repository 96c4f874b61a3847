// The "Basic Features" dialog: a non-modal kit dialog that shows the task pages of the
// feature accessor's current camera. The list of seven page titles on the left selects
// the page on the right; choosing a row re-reads that page from the camera.
#pragma once

#include "JUXCustomDialog.h"

#include <array>

class QHBoxLayout;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QEmbeddedWidget;
class QHDRWidget;
class QImageDisplayWidget;
class QInfoShowWidget;
class QLUTWidget;
class QROISettingWidget;
class QTriggerWidget;

class QClassifiedFeaturesWidget : public JUXCustomDialog
{
    Q_OBJECT

public:
    enum Row {
        RowImageDisplay,
        RowRoi,
        RowTriggering,
        RowHdr,
        RowLut,
        RowEmbedded,
        RowCameraInfo,
        RowCount
    };
    // Multicast role of a camera the client only receives from.
    static constexpr int kReceiveOnlyRole = 2;

    explicit QClassifiedFeaturesWidget(QWidget* parent = nullptr, int dialogStyle = 0);

    bool Init();
    void SetCamera(long cameraId, int multicastRole);
    // Refreshes `row` when it is the current row; -1 or any other out-of-range row
    // refreshes the current row.
    void RefreshPage(int row);

    QListWidget* pageList() const { return m_pageList; }
    QStackedWidget* pageStack() const { return m_pageStack; }
    QWidget* page(int row) const { return row >= 0 && row < RowCount ? m_pages[size_t(row)] : nullptr; }
    QImageDisplayWidget* imageDisplayPage() const { return m_imageDisplay; }

signals:
    void SigClosedWidget();

public slots:
    void ListRowChanged(int nIndex);
    void EnableList(bool bEnable);

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // The title bar's close button and Escape close the dialog (a dialog would only hide),
    // so its closing is reported and the shell lets it go.
    void reject() override;

private:
    void RetranslateUi();
    // Wide enough for every page as it is laid out now (fields sized for the camera's ranges).
    void FitPages();
    void RefreshRow(int row);
    bool PagesExist() const;

    QHBoxLayout* m_mainLayout = nullptr;
    QListWidget* m_pageList = nullptr;
    QStackedWidget* m_pageStack = nullptr;
    std::array<QListWidgetItem*, RowCount> m_items{};
    std::array<QWidget*, RowCount> m_pages{};
    QImageDisplayWidget* m_imageDisplay = nullptr;
    QROISettingWidget* m_roi = nullptr;
    QTriggerWidget* m_trigger = nullptr;
    QHDRWidget* m_hdr = nullptr;
    QLUTWidget* m_lut = nullptr;
    QEmbeddedWidget* m_embedded = nullptr;
    QInfoShowWidget* m_info = nullptr;
    int m_lastRow = 0;
};
