// How a tool's window uses its room, read from the real window on the test's X server: where
// its widgets are at the window's own size and at a larger one, in English and in Chinese as
// the user sets the language.
#pragma once

#include "JUXCustomTableWidget.h"
#include "ScreenTest.h"
#include "TestEnvironment.h"
#include "TextFit.h"
#include "WindowManager.h"
#include "ZELInterface.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPoint>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QResource>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

namespace dorvtest {

// Room a user would not notice: between the table and the row under it, and under the last row.
constexpr int kMostSpacing = 20;
constexpr int kMostBottomMargin = 40;

// The tools' pictures, as a tool registers them when it starts.
inline void registerToolArtwork()
{
    QResource::registerResource(QCoreApplication::applicationDirPath() + QStringLiteral("/rcc/zel.rcc"));
}

// A camera tool's window on screen at `at` with `cameras` listed, the listing over as
// `listingOver` tells, and active.
template <typename Window, typename ListingOver>
::testing::AssertionResult showActiveWithCameras(Window& window, const QPoint& at, int cameras,
                                                 ListingOver listingOver)
{
    window.move(at);
    if (!showOnScreen(&window))
        return ::testing::AssertionFailure() << "the window never reached the screen";
    if (!waitUntil([&] { return window.CountRowsWithCheckBox() == cameras && listingOver(); }, 10000))
        return ::testing::AssertionFailure() << "the cameras were not listed";
    window.activateWindow();
    if (!waitUntil([&] { return window.isActiveWindow(); }, 5000))
        return ::testing::AssertionFailure() << "the window never became active";
    return ::testing::AssertionSuccess();
}

// A widget's rectangle in its window's coordinates.
inline QRect rectInWindow(const QWidget* widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

inline std::string describe(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// Shows the window at `size` and waits until the X server has it so: the tools' windows have one
// size of their own, which the test sets as a window manager's resize would. False when it never is.
inline bool showAtSize(QWidget* window, const QSize& size)
{
    window->setFixedSize(size);
    window->show();
    return waitUntil([&] {
        QApplication::processEvents();
        return window->windowHandle() && window->windowHandle()->isExposed() && window->size() == size &&
               nativeGeometry(std::uint32_t(window->winId())).size() == size;
    }, 5000);
}

// No blank band under the table: the widgets under it start right below it, and the last of them
// ends near the window's bottom.
inline void expectTableReachesTheRowsUnderIt(const QWidget* window, const QWidget* table, const QList<QWidget*>& under)
{
    const QRect shown = rectInWindow(table);
    int top = INT_MAX;
    int bottom = 0;
    for (const QWidget* w : under) {
        top = std::min(top, rectInWindow(w).top());
        bottom = std::max(bottom, rectInWindow(w).bottom());
    }
    EXPECT_GT(top, shown.bottom()) << "the table " << describe(shown) << " covers what is under it";
    EXPECT_LE(top - shown.bottom() - 1, kMostSpacing)
        << "blank band between the table " << describe(shown) << " and the row under it at " << top;
    EXPECT_LE(window->height() - 1 - bottom, kMostBottomMargin)
        << "blank band between the last row (bottom " << bottom << ") and the window's bottom " << window->height();
}

// The window at its own size and then larger: each time nothing lies blank under the table, and
// the room a larger window has goes to the table, every widget under it keeping its size.
template <typename Window>
void expectTableTakesTheRoom(Window& window, QWidget* table, const QList<QWidget*>& under)
{
    const QSize own = window.size();
    ASSERT_TRUE(showAtSize(&window, own));
    expectTableReachesTheRowsUnderIt(&window, table, under);
    const QSize tableAtOwnSize = table->size();
    QList<QSize> underAtOwnSize;
    for (const QWidget* w : under)
        underAtOwnSize << w->size();

    const QSize more(240, 180);
    ASSERT_TRUE(showAtSize(&window, own + more)) << "the window never took its larger size";
    SCOPED_TRACE("larger window");
    expectTableReachesTheRowsUnderIt(&window, table, under);
    EXPECT_EQ(table->height() - tableAtOwnSize.height(), more.height());
    EXPECT_EQ(table->width() - tableAtOwnSize.width(), more.width());
    for (int i = 0; i < under.size(); ++i)
        EXPECT_EQ(under[i]->height(), underAtOwnSize[i].height()) << under[i]->metaObject()->className();
}

// The widths of a table's columns, and the width it shows them in.
inline std::string columnWidths(const QTableWidget* table)
{
    std::string widths;
    for (int c = 0; c < table->columnCount(); ++c)
        widths += std::to_string(table->columnWidth(c)) + " ";
    return widths + "in " + std::to_string(table->viewport()->width());
}

// A camera table as the user reads it, with its cameras listed: every caption whole (with the
// sort arrow beside it where a click sorts) and every column at least as wide as described,
// except where the table would not show all its columns with the column at that width.
inline void expectTableReadWhole(QTableWidget* table, JUXCustomSortHeaderView* header, const QList<int>& described)
{
    const QStringList clipped = clippedCaptions(header, [&](int c) { return header->isSortEnabled(c); });
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QStringLiteral("; ")).toStdString();
    for (int c = 0; c < table->columnCount() && c < described.size(); ++c) {
        if (table->columnWidth(c) >= described[c])
            continue;
        EXPECT_GT(header->length() - table->columnWidth(c) + described[c], table->viewport()->width())
            << "column " << c << " is narrower than described though the table has room: " << columnWidths(table);
    }
}

// A tool's window on a screen smaller than its own size (875 x 563 on 800 x 600), fitted as the
// tool's start-up fits it: the window takes the room there is, and every button and field the
// user works with, the title bar's close button among them, is whole inside it. On a larger
// screen the window keeps its own size.
template <typename Window, typename FitToScreen>
void expectEveryControlWithinASmallScreen(FitToScreen fitToScreen)
{
    const QSize small(800, 600);
    Window large;
    const QSize own = large.size();
    fitToScreen(&large, QSize(1920, 1080));
    EXPECT_EQ(large.size(), own);
    ASSERT_TRUE(own.width() > small.width() || own.height() > small.height()) << "fits the small screen as it is";

    Window window;
    fitToScreen(&window, small);
    window.move(0, 0);
    ASSERT_TRUE(showOnScreen(&window));
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return window.width() <= small.width() && window.height() <= small.height();
    }, 5000)) << describe(window.geometry());
    const QRect room(QPoint(0, 0), window.size());
    int controls = 0;
    for (QWidget* w : window.template findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w);
        if (!control || !w->isVisibleTo(&window) || w->window() != &window)
            continue;
        ++controls;
        EXPECT_TRUE(room.contains(rectInWindow(w))) << w->metaObject()->className() << " \""
                                                     << w->objectName().toStdString() << "\" at "
                                                     << describe(rectInWindow(w)) << " outside " << describe(room);
    }
    EXPECT_GT(controls, 3);
    window.close();
}

// A tool's window on a screen that holds less than its body can be pressed into (1024 x 768
// scaled by 1.5 holds 683 x 512), fitted as the tool's start-up fits it: the window stays within
// the screen, and every button and field, and every widget `alsoRead` names, can be scrolled into
// view whole inside the window. `make` makes the window; `ready` says when it shows what it shows.
template <typename MakeWindow, typename Ready, typename AlsoRead, typename FitToScreen>
void expectEverythingScrolledIntoReachOnATinyScreen(MakeWindow make, Ready ready, AlsoRead alsoRead,
                                                    FitToScreen fitToScreen)
{
    const QSize tiny(683, 512);
    auto window = make();
    fitToScreen(window.get(), tiny);
    window->move(0, 0);
    ASSERT_TRUE(showOnScreen(window.get()));
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        return ready(*window) && window->width() <= tiny.width() && window->height() <= tiny.height();
    }, 5000)) << describe(window->geometry());
    auto* scroll = window->template findChild<QScrollArea*>(QStringLiteral("toolBodyScroll"));
    ASSERT_NE(scroll, nullptr) << "nothing scrolls";
    const QRect room(QPoint(0, 0), window->size());
    const QRect viewport(scroll->viewport()->mapTo(window.get(), QPoint(0, 0)), scroll->viewport()->size());
    QList<QWidget*> reached = alsoRead(*window);
    for (QWidget* w : window->template findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w);
        if (control && w->isVisibleTo(window.get()) && w->window() == window.get())
            reached << w;
    }
    EXPECT_GT(reached.size(), 3);
    for (QWidget* w : reached) {
        const bool inBody = scroll->widget()->isAncestorOf(w);
        if (inBody)
            scroll->ensureWidgetVisible(w, 0, 0);
        QApplication::processEvents();
        const QRect at = rectInWindow(w);
        EXPECT_TRUE(room.contains(at) && (!inBody || viewport.contains(at)))
            << w->metaObject()->className() << " \"" << w->objectName().toStdString() << "\" at " << describe(at)
            << " out of sight (window " << describe(room) << ", scrolled area " << describe(viewport) << ")";
    }
    window->close();
}

// Runs `check` in English, then in Chinese as the user sets it: the suite's stored language (which
// the tools read as they lay out their windows) and the program's translation `qmName` installed.
template <typename Check>
void inEitherLanguageAsTheUserSetsIt(const QString& qmName, Check check)
{
    inEitherLanguage(qmName, [&](bool inChinese) {
        ZELInterface::setLanguage(inChinese ? QStringLiteral("Zh_cn") : QStringLiteral("En"));
        check(inChinese);
    });
    ZELInterface::setLanguage(QStringLiteral("En"));
}

// Runs `check` on a tool's window shown on the screen with its `cameras` listed, in English and
// then in Chinese as the user sets it.
template <typename Window, typename Check>
void inEitherLanguageWithCamerasListed(const QString& qmName, int cameras, Check check)
{
    inEitherLanguageAsTheUserSetsIt(qmName, [&](bool) {
        Window window;
        window.move(60, 40);
        ASSERT_TRUE(showOnScreen(&window));
        ASSERT_TRUE(waitUntil([&] { return window.CountRowsWithCheckBox() == cameras; }, 10000));
        QApplication::processEvents();
        check(window);
        window.close();
    });
}

// The notice over a camera tool's empty table: hidden while cameras are listed; once a listing
// finds none (`unplug` takes them all away, then Refresh), shown whole inside the table's room
// with `expected` as its text; gone again when `plug` brings the cameras back and Refresh lists them.
template <typename Window, typename Unplug, typename Plug>
void expectNoCameraNoticeFollowsTheCameras(Window& window, Unplug unplug, Plug plug, const QString& expected)
{
    QLabel* notice = window.noCameraNotice();
    ASSERT_NE(notice, nullptr);
    const int cameras = window.CountRowsWithCheckBox();
    ASSERT_GT(cameras, 0);
    EXPECT_FALSE(notice->isVisible()) << "a notice over the listed cameras";
    unplug();
    window.refreshButton()->click();
    ASSERT_TRUE(waitUntil([&] { return window.CountRowsWithCheckBox() == 0 && notice->isVisible(); }, 10000))
        << "the empty table says nothing";
    EXPECT_EQ(notice->text(), expected);
    const QRect room = window.table()->viewport()->rect();
    EXPECT_TRUE(room.contains(notice->geometry())) << "notice " << describe(notice->geometry()) << " in "
                                                   << describe(room);
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width())) << "a line of the notice is cut off";
    plug();
    window.refreshButton()->click();
    EXPECT_TRUE(waitUntil([&] { return window.CountRowsWithCheckBox() == cameras && !notice->isVisible(); }, 10000))
        << "the notice stays over the cameras listed again";
}

}  // namespace dorvtest
