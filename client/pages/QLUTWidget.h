// The "Lookup Table" page of the "Basic Features" dialog: the camera's table as a curve in
// the curve editor, its enable switch and selector, loading it from and applying it to the
// camera (on the page's worker thread), and curve files.
#pragma once

#include <QPoint>
#include <QVector>
#include <QWidget>

class JUXCustomComboBox;
class JUXCustomGroupBox;
class JUXCustomPropertyComboBox;
class JUXCustomPushButton;
class QLUTDrawWidget;
class QLUTThread;

class QLUTWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QLUTWidget(QWidget* parent = nullptr);
    ~QLUTWidget() override;

    void Refresh();

    // The (camera index, table value) list that "Apply to Camera" writes for a curve.
    static QVector<QPoint> BuildWriteList(const QVector<QPoint>& curve, int indexMax, float xRate, float yRate);

    QLUTDrawWidget* editor() const { return m_editor; }
    QLUTThread* lutThread() const { return m_thread; }
    JUXCustomGroupBox* enableGroup() const { return m_enableGroup; }
    int indexMax() const { return m_indexMax; }
    int valueMax() const { return m_valueMax; }

signals:
    void SigEnableList(bool bEnable);

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void EnabledGroup(bool bEnable, bool bCheck);
    void UpdateLutInfo(int nIndexMax, int nValueMax, float fxRate, float fyRate);
    void OnFinshLoadFromCamera();
    void OnFinishSetToCamera(bool bAllWritten);
    bool SetLutEnable(bool bFlage);
    bool SetLutSelector(int nValue);
    void OnClearDraw();
    void LoadFromCamera();
    void SetToCamera();
    void LineStyleChanged(int nIndex);
    void SaveToFile();
    void LoadFromFile();

private:
    void RetranslateUi();
    void SetCameraButtonsEnabled(bool enable);

    QVector<QPoint> m_lutPoints;
    int m_indexMax = 20;
    int m_valueMax = 20;
    int m_lineStyle = 0;
    float m_xRate = 1.0f;
    float m_yRate = 1.0f;
    QLUTThread* m_thread = nullptr;
    bool m_built = false;

    JUXCustomGroupBox* m_enableGroup = nullptr;
    JUXCustomGroupBox* m_optionGroup = nullptr;
    JUXCustomPropertyComboBox* m_selector = nullptr;
    JUXCustomGroupBox* m_cameraGroup = nullptr;
    JUXCustomPushButton* m_loadButton = nullptr;
    JUXCustomPushButton* m_applyButton = nullptr;
    JUXCustomGroupBox* m_styleGroup = nullptr;
    JUXCustomComboBox* m_styleList = nullptr;
    JUXCustomGroupBox* m_fileGroup = nullptr;
    JUXCustomPushButton* m_importButton = nullptr;
    JUXCustomPushButton* m_exportButton = nullptr;
    QLUTDrawWidget* m_editor = nullptr;
    JUXCustomPushButton* m_clearButton = nullptr;
};
