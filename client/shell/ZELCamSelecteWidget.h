// "Select Camera": a small modal picker of the GigE cameras under the given network
// adapters, used to choose the benchmark camera of a scheduled action command. It lives
// for one choice; OK accepts only on a camera row.
#pragma once

#include "JUXCustomDialog.h"
#include "StructDeviceInfo.h"

#include <QVector>

class JUXCustomTreeWidget;

class ZELCamSelecteWidget : public JUXCustomDialog
{
    Q_OBJECT

public:
    // Item data roles of the rows: the adapter record, and the device record (or -1 on an
    // adapter row).
    static constexpr int kAdapterRole = Qt::UserRole + 1;
    static constexpr int kDeviceRole = Qt::UserRole + 2;

    // Throws std::bad_alloc when a part cannot be made or connected.
    explicit ZELCamSelecteWidget(QWidget* parent = nullptr);
    ~ZELCamSelecteWidget() override;

    // One bold, expanded row per adapter; under it the GigE cameras found through it.
    void SetDeviceList(const QVector<StructNetWork>& adapters, const QVector<StructDeviceInfo>& devices);
    // The chosen camera; a default record (device id -1) until OK accepted one.
    StructDeviceInfo GetSelectedDevice() const { return m_selected; }
    JUXCustomTreeWidget* Tree() const { return m_tree; }

    // How a camera is named in the picker and in the benchmark field: the user-defined
    // name, else the model name, followed by the serial number in parentheses.
    static QString CameraText(const StructDeviceInfo& device);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void OnOk();

private:
    QVector<StructNetWork> m_adapters;
    QVector<StructDeviceInfo> m_devices;
    StructDeviceInfo m_selected;
    JUXCustomTreeWidget* m_tree = nullptr;
};
