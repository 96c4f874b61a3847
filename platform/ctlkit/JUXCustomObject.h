// The look shared by every kit control: theme colours, the kit's style sheets, and the
// per-state background images and font settings a control can be given.
#pragma once

#include "CtlKitExport.h"

#include <QColor>
#include <QFont>
#include <QMap>
#include <QString>
#include <QStringList>

class QPushButton;
class QWidget;

namespace JUXCustom {

// Item states of a control, used to pick its background image.
enum ItemStatus {
    ItemNormal = 0,
    ItemHover = 1,
    ItemPressed = 2,
    ItemSelected = 2,
    ItemDisabled = 3,
};

// Text colour styles: 0 body, 1 secondary, 2 strong (titles), 3 accent, 4 muted, 5 error, 6 on dark.
enum FontColorStyle {
    FontBody = 0,
    FontSecondary = 1,
    FontStrong = 2,
    FontAccent = 3,
    FontMuted = 4,
    FontError = 5,
    FontOnDark = 6,
};

CTLKIT_EXPORT QColor fontColor(int style);

// Theme colours of the light look.
CTLKIT_EXPORT QColor accentColor();         // the client's blue
CTLKIT_EXPORT QColor accentHoverColor();
CTLKIT_EXPORT QColor accentPressedColor();
CTLKIT_EXPORT QColor borderColor();
CTLKIT_EXPORT QColor panelColor();          // light grey of secondary surfaces

// The word a box shows when it is given no title.
CTLKIT_EXPORT QString productWord();

// Font families in order of preference; the first installed one is used.
CTLKIT_EXPORT QStringList fontFamilies();
// The kit's text font (those families, 13 px) for QApplication::setFont.
CTLKIT_EXPORT QFont applicationFont();

// The kit's style sheet ":/CtlKit/QSS/<name>.qss" (read once, then cached); empty when missing.
CTLKIT_EXPORT QString styleSheet(const QString& name);

// Enter presses the button of `window` that has the keyboard focus, as Space does. In a
// dialog, `answer` (null: none) is pressed when the focus is anywhere else: in a line edit,
// a list or a box; no other button ever answers for a field, so a "Browse" next to a path is
// pressed only when it has the focus itself. Escape in a dialog is its Cancel already.
// Call it once the window holds all its buttons.
CTLKIT_EXPORT void answerEnter(QWidget* window, QPushButton* answer = nullptr);

}  // namespace JUXCustom

// Base of every kit control. It is not a QObject; the control passes itself in.
class CTLKIT_EXPORT JUXCustomObject
{
public:
    explicit JUXCustomObject(QWidget* self);
    virtual ~JUXCustomObject();

    JUXCustomObject(const JUXCustomObject&) = delete;
    JUXCustomObject& operator=(const JUXCustomObject&) = delete;

    // Image shown in one item state (JUXCustom::ItemStatus). `suffixes` narrow the image to
    // sub-states of the control, e.g. JUXCustomCheckBox::cSuffixString(true) for the checked state;
    // an empty list means every sub-state. An empty image removes the entry.
    void cSetBackgroundImage(const QString& image, int status, const QStringList& suffixes = QStringList());
    QString cBackgroundImage(int status, const QString& suffix = QString()) const;
    bool cHasBackgroundImage() const;

    // Font size in pixels, text colour and background colour of the control itself.
    void cSetFontSize(int pixelSize);
    void cSetFontColor(const QColor& color);
    // Text colour in one item state (JUXCustom::ItemStatus); the plain setter is the normal state's.
    void cSetFontColor(const QColor& color, int status);
    QColor cFontColor(int status) const;
    void cSetBackgroundColor(const QColor& color);
    int cFontSize() const { return m_fontSize; }
    QColor cFontColor() const { return m_fontColor; }
    QColor cBackgroundColor() const { return m_backgroundColor; }

protected:
    // Style sheet of the kit look for this control; the rules above are appended to it.
    void cSetBaseStyleSheet(const QString& sheet);
    // Re-applies base look + images + font rules to the widget.
    void cApplyStyle();
    // Selector the image rules use, e.g. "QCheckBox::indicator"; empty = the control paints
    // its images itself and no rule is written.
    virtual QString cImageSelector() const;
    // Selector the font and colour rules use.
    virtual QString cSelfSelector() const;
    QWidget* cWidget() const { return m_self; }

private:
    QWidget* m_self;
    QString m_baseSheet;
    QString m_appliedSheet;  // the sheet the kit set last
    QMap<QString, QString> m_images;  // key: suffix + '#' + status
    int m_fontSize = 0;
    QColor m_fontColor;
    QColor m_stateFontColors[4];  // hover, pressed and disabled (index 0 unused: m_fontColor)
    QColor m_backgroundColor;
};
