// Whether a field shows a text whole, measured as the line edit itself lays out its text:
// the contents rectangle of its style, less its text margins and the two pixels it keeps
// free on each side. Fonts differ between machines; the check holds for the font in use.
#pragma once

#include "ScreenTest.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QScrollBar>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStringList>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextItem>
#include <QTextLayout>
#include <QTranslator>

#include <algorithm>
#include <functional>
#include <string>
#include <climits>
#include <cmath>
#include <vector>

namespace dorvtest {

inline int visibleTextWidth(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    return contents.width() - 2 * 2;
}

inline bool showsWhole(const QLineEdit* edit, const QString& text)
{
    return edit && visibleTextWidth(edit) >= QFontMetrics(edit->font()).horizontalAdvance(text);
}

// A paint device that keeps what is drawn on it: each run of text (pieces drawn one after the
// other on a line, as text in two scripts is drawn in two fonts, joined) with where it begins and
// how wide it runs, and the rectangles of the pictures.
class PaintRecorder : public QPaintDevice
{
public:
    struct Text {
        QString text;
        double left = 0;
        double width = 0;
        double baseline = 0;
    };
    explicit PaintRecorder(const QSize& size) : m_engine(this), m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    std::vector<Text> runs() const
    {
        std::vector<Text> pieces = m_texts;
        std::sort(pieces.begin(), pieces.end(), [](const Text& a, const Text& b) {
            return a.baseline != b.baseline ? a.baseline < b.baseline : a.left < b.left;
        });
        std::vector<Text> runs;
        for (const Text& t : pieces) {
            if (!runs.empty() && runs.back().baseline == t.baseline &&
                std::abs(runs.back().left + runs.back().width - t.left) < 1.5) {
                runs.back().text += t.text;
                runs.back().width = t.left + t.width - runs.back().left;
            } else {
                runs.push_back(t);
            }
        }
        return runs;
    }
    const std::vector<QRectF>& pictures() const { return m_pictures; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 96;  // the resolutions
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(PaintRecorder* owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
        {
            m_owner->m_pictures.push_back(m_transform.mapRect(r));
        }
        void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
        {
            m_owner->m_pictures.push_back(m_transform.mapRect(r));
        }
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QPointF at = m_transform.map(p);
            m_owner->m_texts.push_back(
                {item.text(), at.x(), QFontMetricsF(item.font()).horizontalAdvance(item.text()), at.y()});
        }
        Type type() const override { return User; }

    private:
        PaintRecorder* m_owner;
        QTransform m_transform;
    };
    mutable Engine m_engine;
    QSize m_size;
    std::vector<Text> m_texts;
    std::vector<QRectF> m_pictures;
};

// The captions of a horizontal header that the user cannot read whole, each with the reason:
// drawn with the sort arrow on its column (as after a click on it, where `sorts` says a click
// sorts; every column when not given) and scrolled into view, a caption must be drawn whole,
// within its section, clear of the arrow.
inline QStringList clippedCaptions(QHeaderView* header, const std::function<bool(int)>& sorts = nullptr)
{
    QStringList clipped;
    const bool shown = header->isSortIndicatorShown();
    const int sorted = header->sortIndicatorSection();
    const Qt::SortOrder order = header->sortIndicatorOrder();
    const int offset = header->offset();
    header->setSortIndicatorShown(true);
    for (int c = 0; c < header->count(); ++c) {
        const QString caption = header->model()->headerData(c, header->orientation()).toString();
        if (caption.isEmpty() || header->isSectionHidden(c))
            continue;
        header->setSortIndicator(!sorts || sorts(c) ? c : -1, Qt::AscendingOrder);
        header->setOffset(std::max(0, header->sectionPosition(c) + header->sectionSize(c) - header->viewport()->width()));
        PaintRecorder recorder(header->size());
        header->render(&recorder);
        const double left = header->sectionViewportPosition(c);
        const double right = left + header->sectionSize(c);
        const std::vector<PaintRecorder::Text> runs = recorder.runs();
        const auto run = std::find_if(runs.begin(), runs.end(),
                                      [&](const PaintRecorder::Text& t) { return t.text.trimmed() == caption; });
        const auto where = [&] {
            return QStringLiteral(" (%1 to %2 in the section %3 to %4)")
                .arg(run->left)
                .arg(run->left + run->width)
                .arg(left)
                .arg(right);
        };
        if (run == runs.end()) {
            clipped << caption + QStringLiteral(" (not drawn whole)");
        } else if (run->left < left - 0.5 || run->left + run->width > right + 0.5) {
            clipped << caption + where();
        } else {
            for (const QRectF& arrow : recorder.pictures()) {
                if (arrow.left() >= left && arrow.right() <= right &&
                    arrow.left() < run->left + run->width && arrow.right() > run->left)
                    clipped << caption + QStringLiteral(" (under the arrow)") + where();
            }
        }
    }
    header->setOffset(offset);
    header->setSortIndicatorShown(shown);
    header->setSortIndicator(sorted, order);
    return clipped;
}

// Runs `check` in English, then with the program's Chinese translation `qmName` (from the
// program folder) installed; `check` is told which.
template <typename Check>
void inEitherLanguage(const QString& qmName, Check check)
{
    QTranslator chinese;
    if (!chinese.load(qmName, QCoreApplication::applicationDirPath())) {
        ADD_FAILURE() << "cannot load " << qmName.toStdString();
        return;
    }
    for (const bool inChinese : {false, true}) {
        SCOPED_TRACE(inChinese ? "Chinese" : "English");
        if (inChinese)
            QCoreApplication::installTranslator(&chinese);
        check(inChinese);
        if (inChinese)
            QCoreApplication::removeTranslator(&chinese);
    }
}

// The lines of a shown text that a line break inside a sentence ends early: the first word of
// the line after it (a character, in scripts written without spaces) would have fitted at its
// end, as when a sentence is broken by hand instead of where the box's width ends it. A break
// after a sentence's end starts a paragraph on purpose; lines the box's width ends are its own
// business. One entry per such line, with the word that would have fitted; empty when the
// text's own breaks all come where a sentence ends or a line is full.
inline QStringList earlyLineBreaks(const QTextEdit* shown)
{
    QTextDocument* document = shown->document();
    document->size();  // laid out at the width the widget gives it
    const qreal width = document->textWidth() > 0 ? document->textWidth() : shown->viewport()->width();
    const QFontMetricsF metrics(shown->font());
    const auto writtenWithoutSpaces = [](QChar c) { return c.unicode() >= 0x2E80; };
    QStringList early;
    for (QTextBlock block = document->begin(); block.isValid() && block.next().isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            continue;
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        const QString before = block.text().mid(last.textStart(), last.textLength()).trimmed();
        const QString next = block.next().text().trimmed();
        const QString sentenceEnds = QStringLiteral(".!?:\u3002\uFF01\uFF1F\uFF1A");
        if (before.isEmpty() || next.isEmpty() || sentenceEnds.contains(before.back()))
            continue;  // an empty line between paragraphs, or a sentence's end, is meant
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, next);
        const int end = breaks.toNextBoundary();
        const QString word = next.left(end > 0 ? end : next.size()).trimmed();
        const bool space = !writtenWithoutSpaces(before.back()) && !writtenWithoutSpaces(word.front());
        if (metrics.horizontalAdvance(before + (space ? QStringLiteral(" ") : QString()) + word) <= width)
            early << QStringLiteral("\"%1\" could have ended with \"%2\"").arg(before, word);
    }
    return early;
}

// A place on the screen or in a window, as a failure's message gives it: "x,y wxh".
inline QString placeText(const QRectF& place)
{
    return QStringLiteral("%1,%2 %3x%4").arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height());
}

// The lines of a shown text as its field lays them out at its width, each as it reads (the
// spaces it starts or ends with kept). The lines the field does not show whole, because they run
// past the field's viewport (which the field does not scroll) or past the window or one of the
// widgets the field lies in, go to `clipped`, each with where it runs.
inline QStringList shownLines(const QTextEdit* shown, QStringList* clipped = nullptr)
{
    QTextDocument* document = shown->document();
    document->size();  // laid out at the width the widget gives it
    const QWidget* viewport = shown->viewport();
    const QWidget* window = shown->window();
    QRect visible(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
    for (const QWidget* w = viewport->parentWidget(); w && w != window; w = w->parentWidget())
        visible &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    visible &= window->rect();
    const QPoint scrolled(shown->horizontalScrollBar()->value(), shown->verticalScrollBar()->value());
    QStringList lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const QString text = block.text().mid(line.textStart(), line.textLength());
            lines << text;
            const QRectF inViewport = line.naturalTextRect().translated(layout->position() - scrolled);
            const QRectF place = inViewport.translated(viewport->mapTo(window, QPoint(0, 0)));
            if (clipped && !text.trimmed().isEmpty() && !QRectF(visible).contains(place))
                *clipped << QStringLiteral("\"%1\" at %2 is shown in %3").arg(text, placeText(place), placeText(visible));
        }
    }
    return lines;
}

// A box as the user sees it on the screen: the lines of its text and of its detail (those it
// shows), the lines it does not show whole and its text's lines that a break in the text ends
// early (earlyLineBreaks).
struct ShownBox {
    QList<QStringList> parts;
    QStringList clipped;
    QStringList early;
};

// The box shown on the screen first. A box that does not wait for its answer is passed while it
// shows, laid out at its size already: it is not held up, since nothing may run meanwhile that
// its real showing would not let run. A box that never reaches the screen is a failure.
inline ShownBox shownBox(QDialog* box)
{
    ShownBox seen;
    if (!box->isVisible() && !showOnScreen(box)) {
        ADD_FAILURE() << "the box never reached the screen";
        return seen;
    }
    for (const char* part : {"CtlKitHintText", "CtlKitHintDetail"}) {
        const auto* text = box->findChild<QTextEdit*>(QLatin1String(part));
        if (!text || !text->isVisible())
            continue;
        seen.parts << shownLines(text, &seen.clipped);
        seen.early << earlyLineBreaks(text);
    }
    return seen;
}

// Parts' lines for a failure's message: a part a line, its lines between bars.
inline std::string describeLines(const QList<QStringList>& parts)
{
    QStringList described;
    for (const QStringList& lines : parts)
        described << QLatin1Char('|') + lines.join(QLatin1Char('|')) + QLatin1Char('|');
    return described.join(QLatin1Char('\n')).toStdString();
}

}  // namespace dorvtest
