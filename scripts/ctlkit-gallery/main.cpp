// CtlKit gallery: every control of the kit in one window, plus the boxes and dialogs beside
// it. "--lang zh" loads CtlKit_zh_CN.qm from the program folder; "--shot <png>" grabs the
// screen once everything is shown and quits.
#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomButtons.h"
#include "JUXCustomComboBoxes.h"
#include "JUXCustomContainers.h"
#include "JUXCustomDialog.h"
#include "JUXCustomDockWidget.h"
#include "JUXCustomDrawRect.h"
#include "JUXCustomMultiSquare.h"
#include "JUXCustomPathWidgets.h"
#include "JUXCustomRoundRectDialog.h"
#include "JUXCustomTableWidget.h"
#include "JUXCustomEdits.h"
#include "JUXCustomLabels.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMainWindow.h"
#include "JUXCustomMenu.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomSaveDoneHintDlg.h"
#include "JUXCustomValueControls.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

// Read by t() each time a text is fetched. main sets it from the command line before the first
// widget is built; a later change would not touch texts that widgets already hold.
bool g_zh = false;

// Texts of the gallery itself, in both languages (the kit's own come from its .qm).
QString t(const char* en, const char* zh)
{
    // Both literals are decoded as UTF-8, because the Chinese ones hold multi-byte characters that
    // a Latin-1 conversion would break up.
    return g_zh ? QString::fromUtf8(zh) : QString::fromUtf8(en);
}

// A four-state picture set drawn at run time for the picture button.
QStringList makeStatePictures(const QString& folder)
{
    // The index is the button state: buttonsGroup passes picture i to cSetBackgroundImage as state
    // i, so the order of these fills decides which colour belongs to which state.
    const QColor fills[4] = {QColor(0x2C, 0x88, 0xE5), QColor(0x4A, 0x9B, 0xEE), QColor(0x1F, 0x6F, 0xC2),
                             QColor(0xC9, 0xD3, 0xDF)};
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before painting; the corners
        // outside the rounded square stay transparent.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fills[i]);
        p.drawRoundedRect(QRectF(4, 4, 56, 56), 12, 12);
        p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock. The arc
        // starts at 30 degrees and sweeps 300 to end at 330, which leaves a gap of 60 degrees on
        // the right, like a refresh sign.
        p.drawArc(QRectF(18, 18, 28, 28), 30 * 16, 300 * 16);
        // Painting is finished before the image is written, so the file gets the complete drawing.
        p.end();
        const QString path = folder + QStringLiteral("/refresh_%1.png").arg(i);
        image.save(path);
        paths << path;
    }
    // The list holds file paths, not images, so the folder has to exist for as long as a button
    // may load from it. main keeps the temporary folder until the event loop has ended.
    return paths;
}

QWidget* buttonsGroup(const QStringList& pictures)
{
    // The group has no parent yet; main puts it into a page layout, which gives it one. The same
    // holds for the other group functions.
    auto* group = new JUXCustomGroupBox(t("Buttons", "按钮"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    auto* primary = new JUXCustomPushButton(t("Save", "保存"), group, 1);
    primary->setFixedSize(90, 30);
    auto* secondary = new JUXCustomPushButton(t("Cancel", "取消"), group, 2);
    secondary->setFixedSize(90, 30);
    auto* plain = new JUXCustomPushButton(t("Refresh", "刷新"), group, 0);
    auto* disabled = new JUXCustomPushButton(t("Upgrade", "升级"), group, 1);
    disabled->setFixedSize(90, 30);
    disabled->setEnabled(false);
    auto* picture = new JUXCustomPushButton(group, 0);
    picture->setFixedSize(24, 24);
    for (int i = 0; i < 4; ++i)
        picture->cSetBackgroundImage(pictures.at(i), i, QStringList());
    picture->setToolTip(t("Refresh", "刷新"));
    auto* pictureText = new JUXCustomPushButton(t("Batch Modify IP", "批量修改IP"), group, 0);
    for (int i = 0; i < 4; ++i)
        pictureText->cSetBackgroundImage(pictures.at(i), i, QStringList());
    pictureText->setIconSize(QSize(18, 18));
    // The size hint is read here once, so text, pictures and icon size must be set before this
    // line. A hint of 100 x 24 would give a fixed size of 124 x 28.
    pictureText->setFixedSize(pictureText->sizeHint() + QSize(24, 4));
    grid->addWidget(primary, 0, 0);
    grid->addWidget(secondary, 0, 1);
    grid->addWidget(disabled, 0, 2);
    grid->addWidget(plain, 1, 0);
    grid->addWidget(picture, 1, 1, Qt::AlignLeft);
    grid->addWidget(pictureText, 1, 2);
    // Column 3 holds no widget and takes the spare width, which keeps the buttons together on the
    // left.
    grid->setColumnStretch(3, 1);
    return group;
}

QWidget* choicesGroup()
{
    auto* group = new JUXCustomGroupBox(t("Choices", "选项"));
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(10);
    auto* on = new JUXCustomCheckBox(t("Camera List Auto-Refresh", "相机列表自动刷新"), group);
    on->setChecked(true);
    auto* off = new JUXCustomCheckBox(t("Adaptive Drop Frame", "自适应丢帧"), group);
    auto* partial = new JUXCustomCheckBox(t("All", "全部"), group);
    // With the third state switched on, clicking the box also steps through the partial state
    // instead of just on and off.
    partial->setTristate(true);
    partial->setCheckState(Qt::PartiallyChecked);
    auto* dis = new JUXCustomCheckBox(t("Fixed Interval", "固定间隔"), group);
    // Checked and then disabled, to show the greyed look of a set box beside the enabled ones
    // above.
    dis->setChecked(true);
    dis->setEnabled(false);
    // Radio buttons with the same parent exclude one another, so the three need no button group:
    // choosing DHCP clears Static IP.
    auto* r1 = new JUXCustomRadioButton(t("Static IP", "静态IP"), group, 0);
    r1->setChecked(true);
    auto* r2 = new JUXCustomRadioButton(t("DHCP", "DHCP"), group, 0);
    auto* r3 = new JUXCustomRadioButton(t("LLA", "LLA"), group, 0);
    r3->setEnabled(false);
    grid->addWidget(on, 0, 0);
    grid->addWidget(off, 0, 1);
    grid->addWidget(partial, 1, 0);
    grid->addWidget(dis, 1, 1);
    auto* radios = new QHBoxLayout;
    radios->setSpacing(18);
    radios->addWidget(r1);
    radios->addWidget(r2);
    radios->addWidget(r3);
    radios->addStretch(1);
    // The radio buttons get a row layout of their own that spans both columns, so their widths do
    // not depend on the check box columns above.
    grid->addLayout(radios, 2, 0, 1, 2);
    return group;
}

QWidget* inputsGroup()
{
    auto* group = new JUXCustomGroupBox(t("Values", "数值"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // Makes the grey captions as children of the group. The pointer is captured by value; the
    // lambda is used up within this function.
    auto caption = [group](const QString& text) {
        auto* label = new JUXCustomStaticLabel(text, group);
        label->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontSecondary));
        return label;
    };
    auto* ip = new JUXCustomLineEdit(QStringLiteral("192.168.1.64"), group);
    ip->setFixedHeight(28);
    auto* search = new JUXCustomLineEdit(group);
    search->setPlaceholderText(t("Search features", "搜索属性"));
    search->setFixedHeight(28);
    // It is handed the finished search edit and is not added to the grid, so the layout places the
    // edit alone.
    new JUXCustomSearchWidget(group, search);
    auto* spin = new JUXCustomSpinBox(group);
    // The range comes before the value, because a spin box clamps a value to the range it has at
    // that moment.
    spin->setRange(1, 99);
    spin->setValue(25);
    spin->setFixedHeight(28);
    auto* slider = new JUXCustomSlider(Qt::Horizontal, group);
    slider->setRange(0, 100);
    slider->setValue(62);
    auto* combo = new JUXCustomComboBox(group, 1);
    combo->addItem(QStringLiteral("AVI"), 0);
    // The second argument is data stored with the entry and is not the row: RAW sits in row 1 but
    // carries 2. Code that reads the choice has to tell index and data apart.
    combo->addItem(QStringLiteral("RAW"), 2);
    combo->setFixedHeight(28);
    auto* property = new JUXCustomPropertyComboBox(group);
    property->SetNodeName(QStringLiteral("TriggerMode"));
    property->AddItem(t("Off", "关闭"), 0);
    property->AddItem(t("On", "开启"), 1);
    // Row and data agree for both entries here, so 1 means On whichever of the two is looked up.
    property->SetCurrentSel(1);
    property->setFixedHeight(28);
    grid->addWidget(caption(t("IP Address:", "IP地址：")), 0, 0);
    grid->addWidget(ip, 0, 1);
    grid->addWidget(caption(t("Search:", "搜索：")), 0, 2);
    grid->addWidget(search, 0, 3);
    grid->addWidget(caption(t("Frame rate:", "帧率：")), 1, 0);
    grid->addWidget(spin, 1, 1);
    grid->addWidget(caption(t("Gain:", "增益：")), 1, 2);
    grid->addWidget(slider, 1, 3);
    grid->addWidget(caption(t("Format:", "格式：")), 2, 0);
    grid->addWidget(combo, 2, 1);
    grid->addWidget(caption(t("Trigger Mode:", "触发模式：")), 2, 2);
    grid->addWidget(property, 2, 3);
    // The two editor columns share the spare width equally, while the caption columns stay as wide
    // as their texts need.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return group;
}

QWidget* textGroup()
{
    auto* group = new JUXCustomGroupBox(t("Text", "文本"));
    auto* column = new QVBoxLayout(group);
    column->setSpacing(8);
    auto* title = new JUXCustomLabel(t("HDR Image 1", "HDR图像 1"), group);
    title->cSetFontSize(14);
    title->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontStrong));
    auto* secondary = new JUXCustomLabel(t("Gain and shutter of the first exposure.", "第一次曝光的增益和快门。"), group);
    secondary->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontSecondary));
    column->addWidget(title);
    column->addWidget(secondary);
    // The stretch takes the spare height, so the labels stay at the top and the status bar and the
    // log sit at the bottom.
    column->addStretch(1);
    auto* statusBar = new JUXCustomBackgroundWidget(group);
    statusBar->SetBackgroundColor(QColor(0x32, 0x32, 0x32));
    statusBar->SetRadius(4);
    statusBar->setFixedHeight(25);
    auto* row = new QHBoxLayout(statusBar);
    // No vertical margins: the bar is just 25 pixels high and the labels need all of it.
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    for (const QString& s : {t("Acquisition Rate: 30.0 fps", "采集帧率：30.0 fps"),
                             t("Resolution: 2448 x 2048", "分辨率：2448 x 2048"), t("Errors: 0", "错误：0")})
        row->addWidget(new JUXCustomStatusLabel(s, statusBar));
    // Without this stretch the status labels would be spread over the whole width of the bar
    // instead of lining up on the left.
    row->addStretch(1);
    column->addWidget(statusBar);
    auto* log = new JUXCustomTextEdit(group);
    log->setPlainText(t("[10:21:05] Camera MV-GE2000C is connected.\n[10:21:07] MV-GE2000C started acquisition.",
                        "[10:21:05] 相机 MV-GE2000C 已连接。\n[10:21:07] MV-GE2000C 开始采集。"));
    log->setFixedHeight(64);
    column->addWidget(log);
    return group;
}

QWidget* docksGroup()
{
    auto* group = new JUXCustomGroupBox(t("Docks", "停靠窗口"));
    auto* column = new QVBoxLayout(group);
    // Dock widgets can be placed and tabbed by a QMainWindow alone, so a small one is nested in
    // the group to hold them.
    auto* host = new QMainWindow(group);
    // QMainWindow sets the window flag in its constructor. Resetting the flags to a plain widget
    // embeds it in the group; otherwise it would open as a window of its own.
    host->setWindowFlags(Qt::Widget);
    // QMainWindow creates the tab bar for tabbed docks itself, so the style is set on the host and
    // reaches that bar by inheritance.
    host->setStyleSheet(JUXCustom::styleSheet(QStringLiteral("CustomTabBar")));
    // Tabbed docks have their tabs at the bottom by default; this moves them to the top for all
    // four areas.
    host->setTabPosition(Qt::AllDockWidgetAreas, QTabWidget::North);
    auto* tree = new JUXCustomTreeWidget;
    tree->setIdentifyString(QStringLiteral("DeviceTree"));
    tree->setHeaderHidden(true);
    // An item built with the tree or another item as its parent adds itself there, so no separate
    // insert call is needed, and the tree owns it.
    auto* gige = new QTreeWidgetItem(tree, {QStringLiteral("GigE Vision (192.168.1.10)")});
    new QTreeWidgetItem(gige, {QStringLiteral("MV-GE2000C (192.168.1.64)")});
    auto* selected = new QTreeWidgetItem(gige, {QStringLiteral("MV-GE500M (192.168.1.65)")});
    auto* usb = new QTreeWidgetItem(tree, {QStringLiteral("USB3 Vision")});
    new QTreeWidgetItem(usb, {QStringLiteral("MV-U3-1200C")});
    // This opens the nodes that exist at the moment of the call, so it comes after the last item
    // has been added.
    tree->expandAll();
    tree->setCurrentItem(selected);
    // The title is given twice: the dock's own window title labels its tab, while the custom title
    // bar draws the text it is handed.
    auto* device = new JUXCustomDockWidget(t("Device", "设备"));
    device->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                        QDockWidget::DockWidgetFloatable);
    device->setTitleBarWidget(new JUXCustomDockTitleBar(t("Device", "设备"), device));
    device->setWidget(tree);
    auto* log = new JUXCustomDockWidget(t("Log", "日志"));
    auto* logBar = new JUXCustomDockTitleBar(t("Log", "日志"), log);
    logBar->SetDrawHeightMinus();
    log->setTitleBarWidget(logBar);
    log->setWidget(new JUXCustomTextEdit);
    host->addDockWidget(Qt::LeftDockWidgetArea, device);
    host->addDockWidget(Qt::LeftDockWidgetArea, log);
    // Both docks must already be in the host before they can be tabbed together. Tabbing lays the
    // second one, Log, over the first.
    host->tabifyDockWidget(device, log);
    // Brings Device back to the front, since tabbing has just put Log on top of it.
    device->raise();
    column->addWidget(host);
    return group;
}

QWidget* scrollGroup()
{
    auto* group = new JUXCustomGroupBox(t("Scroll area", "滚动区域"));
    auto* column = new QVBoxLayout(group);
    auto* area = new JUXCustomScrollArea(group);
    auto* inner = new QWidget;
    auto* lines = new QVBoxLayout(inner);
    for (int i = 1; i <= 12; ++i)
        lines->addWidget(new JUXCustomLabel(t("Entry %1", "条目 %1").arg(i)));
    // The layout and its labels are in place before the widget is handed over: a scroll area does
    // not show a widget that gets its layout later without an explicit show. The area takes
    // ownership of the widget.
    area->setWidget(inner);
    column->addWidget(area);
    return group;
}


QWidget* tableGroup()
{
    auto* group = new JUXCustomGroupBox(t("Camera table", "相机列表"));
    auto* column = new QVBoxLayout(group);
    auto* table = new JUXCustomTableWidget(group);
    table->setColumnCount(6);
    // Six rows are created but four are filled below. Rows 4 and 5 have no items, so item()
    // returns null for them.
    table->setRowCount(6);
    auto* header = new JUXCustomCheckHeaderView(Qt::Horizontal, table);
    // The header is replaced before widths, resize modes and the sort indicator are set. These
    // belong to the header object and would be lost with the old one.
    table->setHorizontalHeader(header);
    table->setHorizontalHeaderLabels({QString(), t("Model Name", "型号"), t("Serial Number", "序列号"),
                                      t("Status", "状态"), t("Firmware Version", "固件版本"),
                                      t("Update Status", "升级状态")});
    // Section 0 has an empty label because it carries the check box that stands for the whole
    // column.
    header->setCheckBoxVisible(0, true);
    header->setFixedHeight(28);
    // Sorting is enabled for columns 1 to 5; column 0 holds the check boxes and is left out.
    for (int c = 1; c < 6; ++c)
        header->enableSort(c, true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(1, Qt::AscendingOrder);
    // The user cannot drag the check box column wider or narrower; it keeps the 28 pixels set
    // below.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    // The last column fills whatever width is left, which is why column 5 gets no width below.
    header->setStretchLastSection(true);
    table->setColumnWidth(0, 28);
    table->setColumnWidth(1, 102);
    table->setColumnWidth(2, 104);
    table->setColumnWidth(3, 58);
    table->setColumnWidth(4, 116);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->connetSectionResized(true);
    // One camera per entry. Just the status exists in two languages; model, serial number and
    // version read the same in both. The last member decides whether the row's check box can be
    // used.
    struct Row {
        const char* model;
        const char* serial;
        const char* status;
        const char* statusZh;
        const char* version;
        bool free;
    };
    const Row rows[] = {{"MV-GE2000C", "DA0012345", "Free", "空闲", "1.4.2", true},
                        {"MV-GE500M", "DA0012388", "Free", "空闲", "1.4.2", true},
                        {"MV-U3-1200C", "U30004411", "In Use", "占用", "2.0.1", false},
                        {"MV-GE1200C", "DA0013001", "Free", "空闲", "1.3.9", true}};
    for (int r = 0; r < 4; ++r) {
        // Columns 0 and 5 get empty items on purpose. The alignment loop and the setText calls
        // below dereference item(r, 5), which would be null without one.
        table->setItem(r, 0, new QTableWidgetItem);
        table->setItem(r, 1, new QTableWidgetItem(QString::fromLatin1(rows[r].model)));
        table->setItem(r, 2, new QTableWidgetItem(QString::fromLatin1(rows[r].serial)));
        table->setItem(r, 3, new QTableWidgetItem(t(rows[r].status, rows[r].statusZh)));
        table->setItem(r, 4, new QTableWidgetItem(QString::fromLatin1(rows[r].version)));
        table->setItem(r, 5, new QTableWidgetItem);
        for (int c = 1; c < 6; ++c)
            table->item(r, c)->setTextAlignment(Qt::AlignCenter);
        table->setCheckBoxVisible(r, 0, true);
        // The camera in use, row 2, shows its check box but greyed out; the other three rows can
        // be ticked.
        table->setCheckBoxEnable(r, 0, rows[r].free);
    }
    table->setCellCheckState(0, 0, Qt::Checked, false);
    table->setCellCheckState(1, 0, Qt::Checked, false);
    // Two of the four rows were ticked above, neither none nor all, so the header box is set to
    // the partial state to match.
    header->setCheckState(0, Qt::PartiallyChecked, false);
    // Column 5 shows a different stage per row: a bar at 64 of 100 in row 0, a finished text in
    // row 1, nothing in row 2 and a failure in row 3.
    table->setProgressBarVisible(0, 5, true, 0, 100);
    table->updateProgressBarValue(0, 5, 64);
    table->item(1, 5)->setText(t("Upgraded.", "升级完成。"));
    table->item(3, 5)->setText(t("Failed", "失败"));
    table->item(3, 5)->setForeground(JUXCustom::fontColor(JUXCustom::FontError));
    // The cell has room for one word, so the reason goes into a detail tip attached to the same
    // cell, row 3, column 5.
    table->setDetailTip(3, 5, t("The Reasons of failure :\r\nThe package does not fit this model.",
                                "失败原因：\r\n升级包与该型号不匹配。"));
    table->selectRow(1);
    column->addWidget(table);
    return group;
}

// A stand-in for a live-view cell: a title strip over a dark image area.
QWidget* fakeCell(const QString& title, const QColor& image)
{
    // Built without a parent; gridGroup hands the finished cell to the grid. The two-part column
    // has no margins or spacing, so strip and image area touch.
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The two leading blanks set the title off from the left edge, as the style below defines no
    // padding.
    auto* bar = new QLabel(QStringLiteral("  ") + title);
    bar->setFixedHeight(26);
    bar->setStyleSheet(QStringLiteral("QLabel{background:#2B2F36;color:#E6E9ED;font-size:12px;}"));
    auto* view = new JUXCustomBackgroundWidget;
    view->SetBackgroundColor(image);
    column->addWidget(bar);
    // The stretch of 1 gives the image area all the height that the 26 pixel strip leaves.
    column->addWidget(view, 1);
    return cell;
}

QPixmap noCameraPicture()
{
    QPixmap pixmap(220, 120);
    // A new pixmap has undefined content, so it is cleared first; the transparent ground lets the
    // cell colour show through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x8A, 0x92, 0x9C), 3));
    p.drawRoundedRect(QRectF(80, 16, 60, 42), 8, 8);
    // The lens sits in the centre of the body: 80 + 60 / 2 = 110 across and 16 + 42 / 2 = 37 down.
    p.drawEllipse(QPointF(110, 37), 11, 11);
    QFont font = QApplication::font();
    // The text size is set in pixels because the pixmap has a fixed pixel size; a point size would
    // grow with the screen's DPI and might not fit.
    font.setPixelSize(15);
    p.setFont(font);
    p.drawText(QRectF(0, 70, 220, 40), Qt::AlignCenter, t("No camera", "无相机"));
    return pixmap;
}

QWidget* gridGroup(const QString& pictureFolder)
{
    auto* group = new JUXCustomGroupBox(t("Live view grid", "实时画面网格"));
    auto* column = new QVBoxLayout(group);
    auto* grid = new JUXCustomMultiSquare(group);
    grid->setRowAndColumn(2, 2);
    grid->setMinimumHeight(300);
    const QString picture = pictureFolder + QStringLiteral("/no-camera.png");
    // The grid takes its background as a file path, so the drawing has to be on disk before the
    // path is handed over.
    noCameraPicture().save(picture);
    grid->changeBackgroundImgae(picture);
    grid->setShowBackgroundRect(true);
    // Three of the four cells get a view, two marked as acquiring and one as idle. Cell (1, 1) is
    // left without one.
    grid->setCentralWidget(fakeCell(QStringLiteral("MV-GE2000C  30.0 fps"), QColor(0x3F, 0x5C, 0x78)), 0, 0,
                           JUXCustomMultiSquare::LabelAcquiring);
    grid->setCentralWidget(fakeCell(QStringLiteral("MV-GE500M"), QColor(0x4B, 0x55, 0x5F)), 0, 1,
                           JUXCustomMultiSquare::LabelIdle);
    grid->setCentralWidget(fakeCell(QStringLiteral("MV-GE1200C  12.5 fps"), QColor(0x3A, 0x62, 0x55)), 1, 0,
                           JUXCustomMultiSquare::LabelAcquiring);
    grid->setCurrentIndex(0, 0);
    column->addWidget(grid);
    // The full-screen tool bar look: a rounded dark bar floating over the grid.
    auto* bar = new JUXCustomRoundRectDialog(20, grid);
    bar->setBorderWidth(0);
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(10, 4, 10, 4);
    for (const QString& text : {t("Stop", "停止"), t("Capture", "抓图"), t("Record", "录像"), t("Exit Full Screen", "退出全屏")}) {
        auto* button = new JUXCustomPushButton(text, buttons, 0);
        // Light text on a transparent ground, as the buttons lie on a dark bar; the style for
        // hovering adds a faint white tint.
        button->setStyleSheet(QStringLiteral("QPushButton{color:#E6E9ED;background:transparent;border:none;padding:6px 10px;font-size:13px;}"
                                             "QPushButton:hover{background:rgba(255,255,255,30);border-radius:4px;}"));
        row->addWidget(button);
    }
    bar->setCentralWidget(buttons);
    // Sized once the buttons are in, because main uses the width of the bar to centre it.
    bar->adjustSize();
    // The bar is not shown here, as the grid has no screen position yet. The property lets main
    // find it again; it is stored as a plain QObject pointer and has to be read back as the same
    // type.
    grid->setProperty("toolbar", QVariant::fromValue<QObject*>(bar));
    return group;
}

QWidget* editorsGroup()
{
    auto* group = new JUXCustomGroupBox(t("Area and paths", "区域与路径"));
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    auto* rect = new JUXCustomDrawRect(10000, 10000, group);
    rect->setFixedSize(220, 170);
    // The limits replace the 10000 x 10000 from the constructor and come before the rectangle,
    // which is given in the same units. 612 and 512 are a quarter, 1224 and 1024 a half of 2448
    // and 2048.
    rect->setMaxValue(2448, 2048);
    rect->setCurrentRect(612, 512, 1224, 1024);
    // The area spans rows 0 to 4, so the captions and editors stack up beside it in columns 1 and
    // 2.
    grid->addWidget(rect, 0, 0, 5, 1);
    auto caption = [group](const QString& text) {
        auto* label = new JUXCustomStaticLabel(text, group);
        label->cSetFontColor(JUXCustom::fontColor(JUXCustom::FontSecondary));
        return label;
    };
    auto* folder = new JUXCustomFolderSelectWidget(group);
    folder->setText(QStringLiteral("/home/user/DORV/Recordings"));
    folder->setFixedHeight(28);
    auto* camera = new JUXCustomFolderSelectWidget(group, false);
    camera->setText(QStringLiteral("MV-GE2000C (192.168.1.64)"));
    camera->setFixedHeight(28);
    auto* package = new JUXCustomBrowserBtn(group);
    package->setText(QStringLiteral("/home/user/firmware/MV-GE_1.4.3.bin"));
    package->setFixedHeight(28);
    grid->addWidget(caption(t("Save to:", "保存到：")), 0, 1);
    grid->addWidget(folder, 0, 2);
    grid->addWidget(caption(t("Benchmark Camera:", "基准相机：")), 1, 1);
    grid->addWidget(camera, 1, 2);
    grid->addWidget(caption(t("Upgrade File:", "升级文件：")), 2, 1);
    grid->addWidget(package, 2, 2);
    // The grey widget surrounds a white inner one, so what stays visible of it is a border along
    // its edges.
    auto* frame = new JUXCustomBackgroundWidget(QColor(0x77, 0x77, 0x70), JUXCustomBackgroundWidget::EdgeAll, group);
    auto* inner = new QWidget;
    inner->setStyleSheet(QStringLiteral("QWidget{background-color:#FFFFFF;}"));
    auto* innerRow = new QHBoxLayout(inner);
    innerRow->addWidget(new JUXCustomLabel(t("Cross line: width 100, colour red", "十字线：宽度 100，红色")));
    frame->setCentralWidget(inner);
    frame->setFixedHeight(44);
    grid->addWidget(frame, 3, 1, 1, 2);
    grid->setColumnStretch(2, 1);
    // Row 4 has no editor of its own and takes the spare height, which keeps rows 0 to 3 close
    // together at the top.
    grid->setRowStretch(4, 1);
    return group;
}
}  // namespace

int main(int argc, char** argv)
{
    // Must come first: the fonts, pixmaps and widgets below need a running application object.
    QApplication app(argc, argv);
    QString shot;
    int page = 0;
    const QStringList args = app.arguments();
    // Starts at 1 to skip the program name. An option with a value moves i past that value, so
    // "--page 1 --lang zh" is read at i = 1 and i = 3. An option at the very end without a value
    // is ignored.
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--lang") && i + 1 < args.size())
            g_zh = args.at(++i).startsWith(QLatin1String("zh"));
        else if (args.at(i) == QLatin1String("--shot") && i + 1 < args.size())
            shot = args.at(++i);
        else if (args.at(i) == QLatin1String("--page") && i + 1 < args.size())
            page = args.at(++i).toInt();
    }
    // Set before the first widget is built, because buttonsGroup fixes a button size from a hint
    // that depends on the font.
    app.setFont(JUXCustom::applicationFont());
    // The application does not take ownership of a translator, so it lives in main until the event
    // loop has ended.
    QTranslator translator;
    if (g_zh) {
        if (!translator.load(QStringLiteral("CtlKit_zh_CN.qm"), QCoreApplication::applicationDirPath()))
            qWarning("CtlKit_zh_CN.qm not found beside the program");
        // Installed before any window exists, since the kit's texts are looked up while its
        // widgets are being built.
        app.installTranslator(&translator);
    }
    // The folder and its pictures are deleted when main returns, so they outlast every widget that
    // was given a path into them.
    QTemporaryDir pictureDir;
    const QStringList pictures = makeStatePictures(pictureDir.path());

    JUXCustomMainWindow window(0, nullptr);
    window.SetTitleText(t("CtlKit Gallery", "CtlKit 控件库"));
    window.setCanShowMax(true);
    window.setShowDragImage(true);
    // The title bar gets the addresses of these menus. They live on the stack of main and so stay
    // valid while the event loop runs.
    JUXCustomMenu fileMenu;
    fileMenu.addAction(t("Open Project...", "打开工程..."));
    fileMenu.addAction(t("Save Project", "保存工程"));
    fileMenu.addSeparator();
    fileMenu.addAction(t("Exit", "退出"));
    JUXCustomMenu viewMenu;
    auto* log = viewMenu.addAction(t("Log", "日志"));
    log->setCheckable(true);
    log->setChecked(true);
    JUXCustomMenu helpMenu;
    helpMenu.addAction(t("About", "关于"));
    window.AddTitleBarMenu(t("File", "文件"), &fileMenu);
    window.AddTitleBarMenu(t("View", "视图"), &viewMenu);
    window.AddTitleBarMenu(t("Help", "帮助"), &helpMenu);

    auto* page1 = new QWidget;
    auto* grid = new QGridLayout(page1);
    grid->setContentsMargins(0, 12, 0, 0);
    grid->setSpacing(14);
    grid->addWidget(buttonsGroup(pictures), 0, 0);
    grid->addWidget(choicesGroup(), 0, 1);
    grid->addWidget(inputsGroup(), 1, 0, 1, 2);
    grid->addWidget(textGroup(), 2, 0);
    auto* side = new QHBoxLayout;
    // The docks and the scroll area share the width 3 to 2: of 500 pixels, 300 go to the docks.
    side->addWidget(docksGroup(), 3);
    side->addWidget(scrollGroup(), 2);
    grid->addLayout(side, 2, 1);
    // Row 3 is empty and takes the spare height, so the groups above are not pulled apart in a
    // tall window.
    grid->setRowStretch(3, 1);

    auto* page2 = new QWidget;
    auto* grid2 = new QGridLayout(page2);
    grid2->setContentsMargins(0, 12, 0, 0);
    grid2->setSpacing(14);
    grid2->addWidget(tableGroup(), 0, 0);
    QWidget* gridBox = gridGroup(pictureDir.path());
    // Spans both rows of the right column. The pointer is kept because the tool bar is looked up
    // through this box after the window is shown.
    grid2->addWidget(gridBox, 0, 1, 2, 1);
    grid2->addWidget(editorsGroup(), 1, 0);
    grid2->setColumnStretch(0, 4);
    grid2->setColumnStretch(1, 3);

    auto* tabs = new QTabWidget;
    tabs->setDocumentMode(true);
    // The extra rule is appended to the kit's style sheet, so it wins over an equally specific
    // pane rule before it.
    tabs->setStyleSheet(JUXCustom::styleSheet(QStringLiteral("CustomTabBar")) +
                        QStringLiteral("QTabWidget::pane{border:none;border-top:1px solid #E1E6EC;}"));
    tabs->addTab(page1, t("Controls", "控件"));
    tabs->addTab(page2, t("Tables and grid", "表格与网格"));
    // An index without a tab is ignored and leaves the first page in front. Text that is no number
    // has already become 0.
    tabs->setCurrentIndex(page);
    auto* outer = new QVBoxLayout;
    outer->setContentsMargins(16, 12, 16, 16);
    outer->addWidget(tabs);
    auto* grid_ = outer;
    window.SetLayoutEx(grid_);
    window.resize(1040, 760);
    // With 1040 pixels of width starting at x = 20, the window ends at about 1060, which leaves a
    // gap before the column of boxes at 1080.
    window.move(20, 20);
    window.show();
    // The floating tool bar sits near the bottom of the grid, as in full screen.
    if (auto* bar = qobject_cast<JUXCustomRoundRectDialog*>(gridBox->findChild<JUXCustomMultiSquare*>()->property("toolbar").value<QObject*>())) {
        // The grid is on the second tab. With another page in front it is hidden, and a bar shown
        // then would float over unrelated controls.
        if (page == 1) {
            // Lets the pending layout and show events run first; the grid's size and screen
            // position below would otherwise be those from before the layout.
            QApplication::processEvents();
            QWidget* g = gridBox->findChild<JUXCustomMultiSquare*>();
            // Centred across and four fifths down: a grid 500 wide and 300 high with a bar 300
            // wide gives the point (100, 240). It is mapped to the screen because the bar is a
            // window of its own.
            const QPoint at = g->mapToGlobal(QPoint((g->width() - bar->width()) / 2, g->height() * 4 / 5));
            bar->move(at);
            bar->show();
        }
    }

    // Boxes and dialogs, non-modal, in a column beside the window.
    const int boxX = 1080;
    auto* hint = JUXCustomMessageBox::newMessageBox(
        &window, t("Failed to connect camera.", "连接相机失败。"),
        t("The device did not answer within 2000 ms.", "设备在 2000 毫秒内未响应。"), QString(), 3);
    hint->move(boxX, 20);
    // Shown before the next box is placed, since its height is read for that and is settled by the
    // layout on showing.
    hint->show();
    // The button texts come from the kit's own translations through tr(), unlike the other texts
    // here, so they follow the installed translator and not t().
    auto* askBox = new JUXCustomMessageBox(&window, JUXCustomBoxRecord::Ask, JUXCustomAdaptiveStringWidget::HintQuestion,
                                           t("Exit the client?", "退出客户端？"), QString(), t("Prompt", "提示"),
                                           {JUXCustomMessageBox::tr("Yes"), JUXCustomMessageBox::tr("No")}, {1, 0});
    // Set before showing, as a change of modality takes effect with the next show. A modal box
    // would block the gallery window.
    askBox->setModal(false);
    // Equals the top of the first box, 20, plus its height and a gap of 20. A box 150 high ends at
    // 170 and puts this one at 190.
    askBox->move(boxX, hint->height() + 40);
    askBox->show();
    auto* saved = new JUXCustomSaveDoneHintDlg(&window);
    saved->SetMsgText(t("Picture saved.", "图片已保存。"), QStringLiteral("/select,") + QDir::homePath());
    saved->setModal(false);
    saved->move(boxX, askBox->y() + askBox->height() + 20);
    saved->show();
    auto* loading = new JUXCustomLoadingDialog(&window);
    loading->SetLabelText(t("Opening the project file...", "正在打开工程文件..."));
    loading->setModal(false);
    loading->show();
    // Moved after showing, unlike the other boxes, so this position replaces whatever place it
    // took when it appeared. The next dialog is placed from its y and height.
    loading->move(boxX, saved->y() + saved->height() + 20);
    auto* dialog = new JUXCustomDialog(2, &window);
    dialog->SetTitleText(t("Add Remote Camera", "添加远程相机"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 16, 20, 8);
    auto* label = new JUXCustomLabel(t("Camera IP Address:", "相机IP地址："));
    auto* edit = new JUXCustomLineEdit(QStringLiteral("10.0.0.5"));
    edit->setFixedHeight(28);
    row->addWidget(label);
    row->addWidget(edit, 1);
    // Label and edit were made without parents; they get one when the layout is installed in the
    // dialog, so the row is filled first.
    dialog->SetLayoutEx(row);
    dialog->setFixedSize(372, 169);
    dialog->setModal(false);
    dialog->move(boxX, loading->y() + loading->height() + 20);
    dialog->show();

    if (!shot.isEmpty()) {
        // The delay gives all windows time to be painted. The timer fires inside exec() below, so
        // the locals captured by reference are still alive.
        QTimer::singleShot(1500, [&] {
            QScreen* screen = QGuiApplication::primaryScreen();
            // Window 0 means the whole screen, so the separate boxes and the floating bar are in
            // the picture as well as the main window.
            screen->grabWindow(0).save(shot);
            app.quit();
        });
    }
    return app.exec();
}
