/*
 * Turns typed text into a value of the kind that was set last. m_lastText is the text last loaded
 * or accepted, and GetValue yields nothing while the field still matches it, so a second
 * editingFinished for the same edit writes nothing. The range and length setters overwrite the
 * kind, so a caller that sets both text and limits ends up with the kind of the later call.
 */
#include "QPropertyLineEdit.h"

#include "CameraCodePage.h"
#include "QFunction.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QFont>

#include <algorithm>

namespace {
// A float value is kept this far inside each bound, so the camera never sees a rounded
// bound it would refuse.
constexpr double kFloatMargin = 0.001;

// The tooltips are translated with the line edit's texts.
class LineEditText
{
    Q_DECLARE_TR_FUNCTIONS(JUXCustomLineEdit)
};
}  // namespace

QPropertyLineEdit::QPropertyLineEdit(QWidget* parent)
    : JUXCustomLineEdit(parent)
{
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(13);
    setFont(font);
}

void QPropertyLineEdit::SetValueText(const QString& text, int kind)
{
    m_kind = kind;
    m_lastText = text;
    setText(text);
}

void QPropertyLineEdit::SetFloatRange(float maximum, float minimum)
{
    m_floatMaximum = maximum;
    m_floatMinimum = minimum;
    m_kind = PROPERTY_EDIT_FLOAT;
    setToolTip(LineEditText::tr("Range: %1 to %2")
                   .arg(QString::number(double(minimum), 'f', 6), QString::number(double(maximum), 'f', 6)));
}

void QPropertyLineEdit::SetIntRange(int64_t maximum, int64_t minimum)
{
    m_intMaximum = maximum;
    m_intMinimum = minimum;
    m_kind = PROPERTY_EDIT_INT64;
    setToolTip(LineEditText::tr("Range: %1 to %2").arg(minimum).arg(maximum));
}

void QPropertyLineEdit::SetMaxLength(int length)
{
    m_maxLength = length;
    m_kind = PROPERTY_EDIT_TEXT;
    // The limit counts the terminating zero, so the tooltip shows one less: 16 reads as 15, while
    // 0 stays 0.
    setToolTip(LineEditText::tr("Length Limit: %1").arg(length > 0 ? length - 1 : length));
}

bool QPropertyLineEdit::GetValue(QVariant& value)
{
    QString current = text();
    if (current == m_lastText)
        return false;
    if (m_kind == PROPERTY_EDIT_TEXT) {
        const QString cut = ZELInterface::cutString(current, std::max(0, m_maxLength - 1), cameracodepage::kName);
        setText(cut);
        value = cut;
        m_lastText = cut;
        return true;
    }
    // The test relies on the enum order from FLOAT to MASK. An emptied field gets its previous
    // text back, and that text is then parsed below like a typed one.
    if (m_kind >= PROPERTY_EDIT_FLOAT && m_kind <= PROPERTY_EDIT_MASK && current.isEmpty()) {
        setText(m_lastText);
        current = m_lastText;
    }
    switch (m_kind) {
    case PROPERTY_EDIT_FLOAT: {
        float f = current.toFloat();  // 0 when it does not parse
        if (double(f) > double(m_floatMaximum) - kFloatMargin)
            f = float(double(m_floatMaximum) - kFloatMargin);
        // Checked last, so the lower bound wins in a range narrower than two margins. In a range
        // of 0 to 10, 12 becomes 9.999 and unparsable text becomes 0.001.
        if (double(m_floatMinimum) + kFloatMargin > double(f))
            f = float(double(m_floatMinimum) + kFloatMargin);
        value = f;
        m_lastText = current;
        return true;
    }
    case PROPERTY_EDIT_INT64: {
        qlonglong v = current.toLongLong();
        // Text that does not parse or overflows 64 bits counts as 0 before the clamp: in a range
        // of 10 to 100, abc gives 10 and 250 gives 100.
        v = std::max<qlonglong>(std::min<qlonglong>(v, m_intMaximum), m_intMinimum);
        const QString shown = QString::number(v);
        setText(shown);
        value = v;
        m_lastText = shown;
        return true;
    }
    case PROPERTY_EDIT_HEX: {
        QString digits = current.trimmed();
        if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            digits = digits.mid(2);
        bool ok = false;
        qulonglong v = digits.toULongLong(&ok, 16);
        if (!ok)
            v = 0;
        // Parsed as unsigned so that all 64 bits can be typed; FFFFFFFFFFFFFFFF is handed on as
        // -1, which has the same bits.
        value = qlonglong(v);
        m_lastText = current;
        return true;
    }
    case PROPERTY_EDIT_IPV4:
    case PROPERTY_EDIT_MASK: {
        const bool valid = m_kind == PROPERTY_EDIT_IPV4 ? QFunction::IsValidIPv4(current)
                                                         : QFunction::IsDottedQuad(current);
        if (!valid) {
            setText(m_lastText);
            return false;
        }
        value = qlonglong(ZELInterface::strIP2IntIP(current));
        m_lastText = current;
        return true;
    }
    default:
        return false;
    }
}
