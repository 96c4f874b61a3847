// Hint body of the kit's boxes: an icon, a main text and an optional detail text that wrap
// and grow with their content. They are shown whole: a word too long for a line (a path, a
// file name) is broken where the line ends rather than cut off at the box's edge.
#pragma once

#include "CtlKitExport.h"

#include <QWidget>

class QLabel;
class JUXCustomHintText;

class CTLKIT_EXPORT JUXCustomAdaptiveStringWidget : public QWidget
{
    Q_OBJECT
public:
    // 0 information, 1 notice, 2 question, 3 failure, 4 warning, 5 completion.
    enum HintIconStyle {
        HintInformation = 0,
        HintNotice = 1,
        HintQuestion = 2,
        HintFailure = 3,
        HintWarning = 4,
        HintCompletion = 5,
    };

    explicit JUXCustomAdaptiveStringWidget(QWidget* parent = nullptr);

    void setHint(int iconStyle, const QString& text, const QString& detail);
    int iconStyle() const { return m_iconStyle; }
    QString text() const;
    QString detail() const;

    // The icon of a hint style drawn at run time (no artwork file needed).
    static QPixmap hintIcon(int iconStyle, int size, qreal devicePixelRatio = 1.0);

private:
    int m_iconStyle = HintInformation;
    QLabel* m_icon = nullptr;
    JUXCustomHintText* m_text = nullptr;
    JUXCustomHintText* m_detail = nullptr;
};
