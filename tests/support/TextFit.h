// Whether a field shows a text whole, measured as the line edit itself lays out its text:
// the contents rectangle of its style, less its text margins and the two pixels it keeps
// free on each side. Fonts differ between machines; the check holds for the font in use.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStringList>
#include <QTranslator>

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

// The captions of a horizontal header that its sections cut off: each section is measured
// against the size the header's own style asks for its caption, with the sort arrow shown
// (as after a click on the header).
inline QStringList clippedCaptions(QHeaderView* header)
{
    QStringList clipped;
    const bool shown = header->isSortIndicatorShown();
    header->setSortIndicatorShown(true);
    for (int c = 0; c < header->count(); ++c) {
        const QString caption = header->model()->headerData(c, header->orientation()).toString();
        if (!caption.isEmpty() && !header->isSectionHidden(c) && header->sectionSize(c) < header->sectionSizeHint(c))
            clipped << caption;
    }
    header->setSortIndicatorShown(shown);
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

}  // namespace dorvtest
