// The window core the three camera tools share: the device finder, one record per camera,
// one table row per camera with a check box, the limit of checked cameras, and the
// result column that the tool's workers write into. Each tool's MainWidget derives from
// it and adds its own widgets, its operation and its workers. GUI thread only.
#pragma once

#include "CameraTableSpec.h"

#include "JUXCustomMainWindow.h"
#include "StructDeviceInfo.h"

#include <QList>
#include <QMap>
#include <QVariant>

class JUXCustomCheckHeaderView;
class JUXCustomPushButton;
class JUXCustomTableWidget;
class QDevFinder;
class QLabel;

class CameraToolWindow : public JUXCustomMainWindow
{
    Q_OBJECT
public:
    explicit CameraToolWindow(CameraToolKind kind, QWidget* parent = nullptr);
    ~CameraToolWindow() override;

    CameraToolKind toolKind() const { return m_kind; }
    const CameraTableSpec& spec() const { return cameraTableSpec(m_kind); }
    JUXCustomTableWidget* table() const { return m_table; }
    JUXCustomCheckHeaderView* header() const { return m_header; }
    JUXCustomPushButton* refreshButton() const { return m_refreshBtn; }
    QDevFinder* finder() const { return m_finder; }
    // The notice over the empty table; hidden while there are cameras or a listing runs.
    QLabel* noCameraNotice() const { return m_noCameraNotice; }
    const QMap<long, StructDeviceInfo>& deviceMap() const { return m_devices; }
    int maxCameraNum() const { return m_maxCameraNum; }

    // Empties the device map, creates the finder and connects its device signals.
    bool InitDeviceEnum();
    bool InitTableWidget();
    static int GetMaxCameraNum() { return readMaxCameraNum(); }
    void UpdateTableRow(int row, const QVariant& dataVar);
    int FindRowByCamId(long id) const;
    int CountRowsWithCheckBox() const;
    int CountCheckedRows() const;
    int CountCheckEnabledRows() const;
    void ClearResultColumn();
    QList<StructDeviceInfo> CollectCheckedDevices() const;

    // Texts of the camera's name fields as this tool reads them.
    QString modelNameOf(const StructDeviceInfo& info) const;
    QString userNameOf(const StructDeviceInfo& info) const;
    QString serialNumberOf(const StructDeviceInfo& info) const;
    // Whether those come from the camera's GigE block.
    bool readsGigE(const StructDeviceInfo& info) const;

public slots:
    void OnBtnRefresh();
    void OnEndRefresh();
    void onNewDevice(QVariant dataVar);
    void onDeleteDevice(QVariant dataVar);
    void onUpdateDevice(QVariant dataVar);
    void onCellCheckStateChanged(int nRow, int nColumn);
    void onHeaderCheckStateChanged(int nColumn);
    void onSortTableWidget(int nColumn, bool bAscending);

protected:
    // The finder of the tool; the IP configurator returns its own.
    virtual QDevFinder* createFinder();
    // Columns of the tool after the status column.
    virtual void updateToolColumns(int row, const StructDeviceInfo& info);
    // The operation buttons after a check change, with the header's new state.
    virtual void updateOperationButtons(Qt::CheckState headerState) = 0;
    // The "Prompt" box of a refused check.
    void showLimitMessage(const QString& title, const QString& text);
    // The loading box of a running operation ends only when its owner ends it: the window
    // manager's close (Alt+F4) must not uncover the window while the operation runs.
    static void keepUntilDone(QDialog* loading);
    // A camera's row was removed: release its worker.
    virtual void releaseWorkerOf(long id);
    // A camera's row was removed: anything else of the tool that stood for it goes too.
    virtual void cameraRowRemoved(long id);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

    // Connects the table and header signals to the slots above; false on the first failure.
    bool connectTableSignals();
    void setRefreshButton(JUXCustomPushButton* button) { m_refreshBtn = button; }
    void readMaxCameraNumOnce() { m_maxCameraNum = GetMaxCameraNum(); }
    // Writes a result text into a camera's row: red with the reasons as detail tip on failure.
    // The cell is scrolled into view.
    void writeResult(int row, const QString& message, bool failed, const QString& reasonsHeading);
    // Locks every row's check box while an operation runs, or gives each back as its
    // camera's state allows.
    void setChecksLocked(bool locked);
    // Scrolls a row's result cell into view.
    void revealResult(int row);
    // The header box's state for the rows checked now.
    Qt::CheckState checkedRowsState() const;

    QDevFinder* m_finder = nullptr;
    QMap<long, StructDeviceInfo> m_devices;
    JUXCustomTableWidget* m_table = nullptr;
    JUXCustomCheckHeaderView* m_header = nullptr;
    JUXCustomPushButton* m_refreshBtn = nullptr;
    int m_maxCameraNum = kDefaultMaxCameraNum;

private:
    void fillStatus(int row, const StructDeviceInfo& info);
    // Each column at least its usual width and wide enough for its caption in the language shown
    // and for the texts of its cells. Without a row (new captions) every column is sized afresh
    // from all rows; with one (that row's texts are new) a column only widens to them.
    void FitColumns(int row = -1);
    // The width a column needs for its caption and the texts of rows firstRow to endRow - 1.
    int neededWidth(int column, int firstRow, int endRow) const;
    // Over the empty table once a listing has found nothing: what to check, and Refresh.
    void updateNoCameraNotice();

    const CameraToolKind m_kind;
    bool m_checksLocked = false;
    bool m_listing = true;  // every tool starts its first listing as its window is made
    QLabel* m_noCameraNotice = nullptr;
};
