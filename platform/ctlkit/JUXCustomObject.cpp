/*
 * Builds one Qt style sheet per control from the look its caller asks for, and supplies the theme
 * colours, fonts and cached sheets the kit draws with. The setters of JUXCustomObject record a
 * value and then call cApplyStyle, which rebuilds the whole sheet from the base sheet plus rules
 * for font, colours and state images. It remembers the sheet it set last, and so can tell a sheet
 * set from outside from its own. answerEnter stands apart: it gives a window's buttons an event
 * filter for the Enter key.
 */
#include "JUXCustomObject.h"

#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace JUXCustom {

QColor fontColor(int style)
{
    switch (style) {
    case FontBody: return QColor(0x33, 0x33, 0x33);
    case FontSecondary: return QColor(0x66, 0x66, 0x66);
    case FontStrong: return QColor(0x1F, 0x2D, 0x3D);
    case FontAccent: return accentColor();
    case FontMuted: return QColor(0x99, 0x99, 0x99);
    case FontError: return QColor(0xE5, 0x48, 0x4D);
    case FontOnDark: return QColor(0xF2, 0xF4, 0xF7);
    default: return QColor(0x33, 0x33, 0x33);
    }
}

QColor accentColor() { return QColor(0x2C, 0x88, 0xE5); }
QColor accentHoverColor() { return QColor(0x4A, 0x9B, 0xEE); }
QColor accentPressedColor() { return QColor(0x1F, 0x6F, 0xC2); }
QColor borderColor() { return QColor(0xD9, 0xDE, 0xE5); }
QColor panelColor() { return QColor(0xF5, 0xF7, 0xFA); }

QString productWord() { return QStringLiteral("DORV"); }

QStringList fontFamilies()
{
    return {QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("DejaVu Sans")};
}

QFont applicationFont()
{
    QFont font;
    font.setFamilies(fontFamilies());
    font.setFamily(fontFamilies().first());
    font.setPixelSize(13);
    return font;
}

QString styleSheet(const QString& name)
{
    // Style sheets never change while the program runs; read each one once (GUI thread only).
    static QHash<QString, QString> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QFile file(QStringLiteral(":/CtlKit/QSS/") + name + QStringLiteral(".qss"));
    QString sheet;
    if (file.open(QIODevice::ReadOnly))
        sheet = QString::fromUtf8(file.readAll());
    // A file that cannot be opened is stored as an empty sheet, so it is not tried again.
    cache.insert(name, sheet);
    return sheet;
}

namespace {

// Presses the button it watches when Enter reaches it, as Space does. Buttons are left without
// auto-default on purpose: in a dialog the first auto-default button would answer Enter typed
// in any field.
class EnterPresses : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad carries KeypadModifier, so that one is masked out;
        // Ctrl+Enter, for instance, is not handled here.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled() || !button->isVisible())
            return false;
        button->click();
        // Consuming the event keeps it from reaching the button and, through it, a dialog that
        // would press its default button as well.
        return true;
    }
};

}  // namespace

void answerEnter(QWidget* window, QPushButton* answer)
{
    if (!window)
        return;
    // One filter serves the buttons and, as a child of the window, is destroyed with it.
    auto* presses = new EnterPresses(window);
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        // findChildren also descends into dialogs parented to this window; their buttons have
        // another window() and are skipped, as are buttons that Tab cannot reach.
        if (button->window() == window->window() && (button->focusPolicy() & Qt::TabFocus))
            button->installEventFilter(presses);
    }
    if (answer)
        answer->setDefault(true);
}

}  // namespace JUXCustom

namespace {

// Suffix ":checked" with status 1 gives the key ":checked#1". cApplyStyle splits it at the last
// '#', so a suffix may itself contain one.
QString imageKey(const QString& suffix, int status)
{
    return suffix + QLatin1Char('#') + QString::number(status);
}

QString pseudoState(int status)
{
    switch (status) {
    case JUXCustom::ItemHover: return QStringLiteral(":hover");
    case JUXCustom::ItemPressed: return QStringLiteral(":pressed");
    case JUXCustom::ItemDisabled: return QStringLiteral(":disabled");
    default: return QString();
    }
}

}  // namespace

// Runs while the control is still being constructed, so it just stores the pointer: the control's
// overrides of the selector methods are not in place yet. Styling has to wait for the control's
// own constructor.
JUXCustomObject::JUXCustomObject(QWidget* self) : m_self(self) {}

JUXCustomObject::~JUXCustomObject() = default;

void JUXCustomObject::cSetBackgroundImage(const QString& image, int status, const QStringList& suffixes)
{
    if (status < JUXCustom::ItemNormal || status > JUXCustom::ItemDisabled)
        return;
    const QStringList keys = suffixes.isEmpty() ? QStringList{QString()} : suffixes;
    for (const QString& suffix : keys) {
        if (image.isEmpty())
            m_images.remove(imageKey(suffix, status));
        else
            m_images.insert(imageKey(suffix, status), image);
    }
    cApplyStyle();
    // A control with an empty cImageSelector gets an unchanged sheet from cApplyStyle, so it needs
    // this explicit repaint to show the new picture.
    m_self->update();
}

QString JUXCustomObject::cBackgroundImage(int status, const QString& suffix) const
{
    return m_images.value(imageKey(suffix, status));
}

bool JUXCustomObject::cHasBackgroundImage() const
{
    return !m_images.isEmpty();
}

void JUXCustomObject::cSetFontSize(int pixelSize)
{
    m_fontSize = pixelSize;
    QFont font = m_self->font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    m_self->setFont(font);
    cApplyStyle();
}

void JUXCustomObject::cSetFontColor(const QColor& color)
{
    m_fontColor = color;
    cApplyStyle();
}

void JUXCustomObject::cSetFontColor(const QColor& color, int status)
{
    if (status == JUXCustom::ItemNormal) {
        cSetFontColor(color);
        return;
    }
    // The bounds also guard the four-element m_stateFontColors. An invalid colour is accepted and
    // drops the rule of that state.
    if (status < JUXCustom::ItemHover || status > JUXCustom::ItemDisabled)
        return;
    m_stateFontColors[status] = color;
    cApplyStyle();
}

QColor JUXCustomObject::cFontColor(int status) const
{
    if (status > JUXCustom::ItemNormal && status <= JUXCustom::ItemDisabled && m_stateFontColors[status].isValid())
        return m_stateFontColors[status];
    // The normal colour may be invalid too; JUXCustomPushButton::paintEvent then takes the
    // palette's text colour.
    return m_fontColor;
}

void JUXCustomObject::cSetBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    cApplyStyle();
}

void JUXCustomObject::cSetBaseStyleSheet(const QString& sheet)
{
    m_baseSheet = sheet;
    // Marks the widget's present sheet as already known. Otherwise cApplyStyle could take a sheet
    // set from outside as the base and overwrite the one just stored.
    m_appliedSheet = m_self->styleSheet();
    cApplyStyle();
}

QString JUXCustomObject::cImageSelector() const
{
    return QString();
}

QString JUXCustomObject::cSelfSelector() const
{
    return QString::fromLatin1(m_self->metaObject()->className());
}

void JUXCustomObject::cApplyStyle()
{
    // A sheet the caller set since our last one becomes the base: the kit's rules add to it.
    if (m_self->styleSheet() != m_appliedSheet)
        m_baseSheet = m_self->styleSheet();
    QString sheet = m_baseSheet;
    const QString self = cSelfSelector();
    QStringList own;
    if (m_fontSize > 0)
        own << QStringLiteral("font-size:%1px;").arg(m_fontSize);
    if (m_fontColor.isValid())
        own << QStringLiteral("color:%1;").arg(m_fontColor.name(QColor::HexArgb));
    if (m_backgroundColor.isValid())
        own << QStringLiteral("background-color:%1;").arg(m_backgroundColor.name(QColor::HexArgb));
    // Size 13 and colour (0x33, 0x33, 0x33) on a JUXCustomPushButton give
    // "JUXCustomPushButton{font-size:13px;color:#ff333333;}". Coming after the base, it wins over
    // base rules of equal specificity.
    if (!own.isEmpty())
        sheet += QStringLiteral("\n%1{%2}").arg(self, own.join(QString()));
    // The hover, pressed and disabled rules weigh the same, so the later one wins: a button
    // pressed with the mouse is hovered too and must show its pressed colour.
    for (int status = JUXCustom::ItemHover; status <= JUXCustom::ItemDisabled; ++status) {
        if (m_stateFontColors[status].isValid())
            sheet += QStringLiteral("\n%1%2{color:%3;}")
                         .arg(self, pseudoState(status), m_stateFontColors[status].name(QColor::HexArgb));
    }

    const QString imageSelector = cImageSelector();
    if (!imageSelector.isEmpty()) {
        // Normal first, disabled last, so that the more specific states win.
        for (int status = JUXCustom::ItemNormal; status <= JUXCustom::ItemDisabled; ++status) {
            for (auto it = m_images.constBegin(); it != m_images.constEnd(); ++it) {
                // The map is sorted by key, which groups the entries by suffix; one pass per
                // status puts the rules in state order instead.
                const int sep = it.key().lastIndexOf(QLatin1Char('#'));
                if (it.key().mid(sep + 1).toInt() != status)
                    continue;
                const QString suffix = it.key().left(sep);
                // With the selector "QCheckBox::indicator", suffix ":checked" and status 1 this
                // writes "QCheckBox::indicator:checked:hover{image:url(...);}". A single arg call
                // fills in all four strings, so a '%' in an image path is not taken for a
                // placeholder.
                sheet += QStringLiteral("\n%1%2%3{image:url(%4);}")
                             .arg(imageSelector, suffix, pseudoState(status), it.value());
            }
        }
    }
    // Recorded before setStyleSheet, which can notify the widget at once: a cApplyStyle reached
    // from there must not take this sheet for a caller's. The comparison below spares the widget a
    // restyle when nothing changed.
    m_appliedSheet = sheet;
    if (m_self->styleSheet() != sheet)
        m_self->setStyleSheet(sheet);
}
