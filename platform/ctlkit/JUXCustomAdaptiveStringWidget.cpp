#include "JUXCustomAdaptiveStringWidget.h"

#include "JUXCustomObject.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// A text of a box: wrapped like a word-wrapped label, which breaks lines only between words
// and lets a longer word run past its edge, where it is cut off; this one breaks inside such
// a word. Read-only, selectable with the mouse, never in the keyboard's way. Rich text is
// shown as such, as a label shows it.
class JUXCustomHintText : public QTextEdit
{
public:
    explicit JUXCustomHintText(QWidget* parent) : QTextEdit(parent)
    {
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        setFocusPolicy(Qt::NoFocus);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document()->setDocumentMargin(0);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setTextColor(JUXCustom::fontColor(JUXCustom::FontBody));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setShownText(const QString& text)
    {
        m_text = text;
        if (Qt::mightBeRichText(text))
            setHtml(text);
        else
            setPlainText(text);
        updateGeometry();
    }
    QString shownText() const { return m_text; }
    void setTextColor(const QColor& color)
    {
        // A sheet of its own, so that no sheet of the window gives it a field's look.
        setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; padding: 0px; color: %1; }")
                          .arg(color.name()));
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (m_text.isEmpty())
            return 0;
        QTextDocument* doc = document();
        const qreal before = doc->textWidth();
        doc->setTextWidth(std::max(1, width - 2 * frameWidth()));
        const int height = int(std::ceil(doc->size().height())) + 2 * frameWidth();
        doc->setTextWidth(before);
        return height;
    }
    QSize sizeHint() const override
    {
        // As wide as the text wants up to a box's line, or as its own lines want; the layout
        // gives the real width.
        const int width = std::max(std::min(idealWidth(), kLineWidth), widthOfOwnLines());
        return QSize(width, heightForWidth(width));
    }
    // A line; the layout asks heightForWidth for the lines at the width it gives. A text
    // written in lines (a message its writer laid out) asks for the width of its widest line,
    // where that is at most kWidestLine: broken again at a narrower width, a line would leave a
    // word or two on a line of their own. Longer lines are paragraphs, wrapped at any width.
    QSize minimumSizeHint() const override
    {
        return QSize(widthOfOwnLines(), m_text.isEmpty() ? 0 : fontMetrics().lineSpacing() + 2 * frameWidth());
    }

private:
    // The width that shows the text without breaking a line.
    int idealWidth() const
    {
        QTextDocument* doc = document();
        const qreal before = doc->textWidth();
        doc->setTextWidth(-1);
        const int ideal = int(std::ceil(doc->idealWidth())) + 2 * frameWidth();
        doc->setTextWidth(before);
        return ideal;
    }
    // The width that shows each line of a plain text written in lines on one line, where that
    // is at most kWidestLine; else 0, as for a text without line breaks (and rich text, whose
    // lines its markup decides).
    int widthOfOwnLines() const
    {
        if (!m_text.contains(QLatin1Char('\n')) || Qt::mightBeRichText(m_text))
            return 0;
        const int width = idealWidth();
        return width <= kWidestLine ? width : 0;
    }

    static constexpr int kLineWidth = 320;
    static constexpr int kWidestLine = 460;
    QString m_text;
};

namespace {

QColor hintColor(int style)
{
    switch (style) {
    case JUXCustomAdaptiveStringWidget::HintNotice: return QColor(0xF5, 0xA6, 0x23);
    case JUXCustomAdaptiveStringWidget::HintFailure: return QColor(0xE5, 0x48, 0x4D);
    case JUXCustomAdaptiveStringWidget::HintWarning: return QColor(0xF0, 0x7C, 0x2A);
    case JUXCustomAdaptiveStringWidget::HintCompletion: return QColor(0x2E, 0xB8, 0x72);
    default: return JUXCustom::accentColor();
    }
}

}  // namespace

JUXCustomAdaptiveStringWidget::JUXCustomAdaptiveStringWidget(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(36, 36);
    row->addWidget(m_icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->setContentsMargins(0, 6, 0, 0);
    m_text = new JUXCustomHintText(this);
    m_text->setObjectName(QStringLiteral("CtlKitHintText"));
    m_detail = new JUXCustomHintText(this);
    m_detail->setObjectName(QStringLiteral("CtlKitHintDetail"));
    QFont textFont = m_text->font();
    textFont.setPixelSize(14);
    m_text->setFont(textFont);
    QFont detailFont = m_detail->font();
    detailFont.setPixelSize(13);
    m_detail->setFont(detailFont);
    m_text->setTextColor(JUXCustom::fontColor(JUXCustom::FontStrong));
    m_detail->setTextColor(JUXCustom::fontColor(JUXCustom::FontSecondary));
    column->addWidget(m_text);
    column->addWidget(m_detail);
    column->addStretch(1);
    row->addLayout(column, 1);
    setHint(HintInformation, QString(), QString());
}

void JUXCustomAdaptiveStringWidget::setHint(int iconStyle, const QString& text, const QString& detail)
{
    m_iconStyle = iconStyle;
    m_icon->setPixmap(hintIcon(iconStyle, 36, devicePixelRatioF()));
    m_text->setShownText(text);
    m_detail->setShownText(detail);
    m_detail->setVisible(!detail.isEmpty());
}

QString JUXCustomAdaptiveStringWidget::text() const
{
    return m_text->shownText();
}

QString JUXCustomAdaptiveStringWidget::detail() const
{
    return m_detail->shownText();
}

QPixmap JUXCustomAdaptiveStringWidget::hintIcon(int iconStyle, int size, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = hintColor(iconStyle);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (iconStyle == HintNotice) {
        QPainterPath triangle;
        triangle.moveTo(s / 2, s * 0.06);
        triangle.lineTo(s * 0.97, s * 0.92);
        triangle.lineTo(s * 0.03, s * 0.92);
        triangle.closeSubpath();
        p.drawPath(triangle);
    } else {
        p.drawEllipse(QRectF(1, 1, s - 2, s - 2));
    }
    QPen pen(Qt::white, s * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (iconStyle) {
    case HintFailure:
        p.drawLine(QPointF(s * 0.35, s * 0.35), QPointF(s * 0.65, s * 0.65));
        p.drawLine(QPointF(s * 0.65, s * 0.35), QPointF(s * 0.35, s * 0.65));
        break;
    case HintCompletion: {
        QPainterPath tick;
        tick.moveTo(s * 0.29, s * 0.52);
        tick.lineTo(s * 0.44, s * 0.66);
        tick.lineTo(s * 0.71, s * 0.37);
        p.drawPath(tick);
        break;
    }
    case HintQuestion: {
        QPainterPath hook;
        hook.moveTo(s * 0.37, s * 0.38);
        hook.cubicTo(s * 0.37, s * 0.22, s * 0.64, s * 0.22, s * 0.64, s * 0.38);
        hook.cubicTo(s * 0.64, s * 0.48, s * 0.5, s * 0.48, s * 0.5, s * 0.58);
        p.drawPath(hook);
        p.drawPoint(QPointF(s * 0.5, s * 0.73));
        break;
    }
    case HintNotice:
        p.drawLine(QPointF(s * 0.5, s * 0.36), QPointF(s * 0.5, s * 0.6));
        p.drawPoint(QPointF(s * 0.5, s * 0.76));
        break;
    case HintWarning:
        p.drawLine(QPointF(s * 0.5, s * 0.27), QPointF(s * 0.5, s * 0.56));
        p.drawPoint(QPointF(s * 0.5, s * 0.73));
        break;
    default:  // information
        p.drawPoint(QPointF(s * 0.5, s * 0.28));
        p.drawLine(QPointF(s * 0.5, s * 0.44), QPointF(s * 0.5, s * 0.72));
        break;
    }
    return pixmap;
}
