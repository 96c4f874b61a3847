// ZELCollectionWidget: the "Status" table: one row per connected camera with its live
// statistics in eight columns. Rows are added and removed by the central window through the
// shared state; each camera's render cell writes the cells of its row.
#pragma once

#include "IZELCollectionTable.h"
#include "IZELListen.h"

#include <QWidget>

class JUXCustomTableWidget;

class ZELCollectionWidget : public QWidget, public IZELListen, public IZELCollectionTable
{
    Q_OBJECT

public:
    static constexpr int kColumns = 8;
    static constexpr int kCameraIdRole = Qt::UserRole + 1;

    explicit ZELCollectionWidget(QWidget* parent = nullptr);
    ~ZELCollectionWidget() override;

    void AddCamera(int cameraId) override;
    void RemoveCamera(int cameraId) override;
    void SetCellText(int cameraId, int column, const QString& text) override;
    void OnNotify(int event, void* data) override;

    JUXCustomTableWidget* Table() const { return m_table; }
    // The row of a camera, -1 when it has none.
    int RowOf(int cameraId) const;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetHeaderTexts();
    // Each column as wide as its caption needs at least; width to spare is shared out.
    void FitColumns();

    JUXCustomTableWidget* m_table = nullptr;  // child
};
