// The "Camera Information" page of the "Basic Features" dialog: read-only facts about the
// current camera (serial number, model, vendor, resolution, versions, user name, MAC and IP
// configuration), with a button that copies them to the clipboard as text.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class JUXCustomGroupBox;
class JUXCustomPushButton;

class QInfoShowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QInfoShowWidget(QWidget* parent = nullptr);

    void Refresh();
    // "<caption>  <value>\n" for every row with a value, in the order of the page.
    QString BuildCopyText() const;

    // Value label of a row by its caption's English text; null when there is none.
    QLabel* valueLabel(const QString& caption) const;

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void OnCopyClipBtn();

private:
    enum RowId {
        RowSerial,
        RowModel,
        RowVendor,
        RowResolution,
        RowVersion,
        RowFirmware,
        RowUserId,
        RowMac,
        RowIp,
        RowMask,
        RowGateway,
        RowStaticIp,
        RowDhcp,
        RowLla,
        RowCount
    };

    void RetranslateUi();
    void RefreshBooleans();
    QString ReadString(const char* node) const;
    QString ReadDotted(const char* node) const;
    QString ReadBoolean(const char* node) const;

    bool m_built = false;
    JUXCustomGroupBox* m_basicGroup = nullptr;
    JUXCustomGroupBox* m_networkGroup = nullptr;
    QLabel* m_captions[RowCount] = {};
    QLabel* m_values[RowCount] = {};
    QLabel* m_ipHeading = nullptr;
    JUXCustomPushButton* m_copyButton = nullptr;
};
