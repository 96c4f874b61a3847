// The client's About box: the application icon, the product name, and the version with
// the date the client was built. It has no buttons of its own; the dialog frame closes it.
#pragma once

#include "JUXCustomDialog.h"

#include <QString>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class QAboutDlg : public JUXCustomDialog
{
    Q_OBJECT

public:
    static constexpr const char* kVersion = "3.1";

    // Throws std::bad_alloc when a control cannot be made.
    explicit QAboutDlg(QWidget* parent = nullptr, int style = 0);
    ~QAboutDlg() override;

    // A compiler date such as "Aug 20 2019" (or "Aug  5 2019") as yyyymmdd; empty when the
    // text does not have three or four blank-separated parts. A month that is no English
    // abbreviation stays as it is.
    static QString FormatBuildDate(const QString& dateText);
    // "V3.1 build<yyyymmdd>" for a compiler date text.
    static QString VersionText(const QString& dateText);
    // The camera SDK's version as "SDK:V<a>.<b>.<c>.<d>", from its highest byte down.
    static QString GetSDKVersionText();
    static QString FormatSDKVersion(unsigned int version);

    QString NameCaption() const;
    QString VersionCaption() const;
    QString ProductText() const;
    QString VersionValue() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void RetranslateUi();

    QLabel* m_icon = nullptr;
    QLabel* m_nameCaption = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_versionCaption = nullptr;
    QLabel* m_version = nullptr;
};
