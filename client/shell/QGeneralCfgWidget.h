// "General" page of the options dialog: the user level that filters the features the
// feature panel shows, and whether the device tree looks for new cameras by itself.
// The page loads the stored values when it is built and stores them only when asked.
#pragma once

#include "QOptionsPage.h"

class QVBoxLayout;
class JUXCustomCheckBox;
class JUXCustomGroupBox;
class JUXCustomRadioButton;

class QGeneralCfgWidget : public QOptionsPage
{
    Q_OBJECT

public:
    // Builds, lays out and loads; throws std::bad_alloc (after deleting what it built)
    // when a control cannot be created.
    explicit QGeneralCfgWidget(QWidget* parent = nullptr);
    // Copies the controls into the settings object.
    void SaveToCfg();

protected:
    void changeEvent(QEvent* event) override;

private:
    void build() override;
    void load() override;
    void retranslate();
    void forgetControls() override;

    struct Controls {
        JUXCustomGroupBox* levelGroup = nullptr;
        JUXCustomRadioButton* beginner = nullptr;
        JUXCustomRadioButton* expert = nullptr;
        JUXCustomRadioButton* guru = nullptr;
        JUXCustomGroupBox* optionsGroup = nullptr;
        JUXCustomCheckBox* autoRefresh = nullptr;
        QVBoxLayout* page = nullptr;
    };
    Controls m_ui;
};
