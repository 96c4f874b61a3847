/*
 * Runs the window that lists cameras, shows the selected one in a detail box and lets its IP mode,
 * addresses and user ID be edited. A table selection stores the camera's id in m_detailCamId,
 * copies the camera's record into labels and editors, then enables what its state allows. Each
 * edit goes through showSettingProblem(), which paints the faulty editor red, states the reason
 * and decides about Save. Saving one camera or a batch hands a task to m_worker, starts it and
 * keeps a loading dialog open until the worker reports its end. The worker's messages and
 * questions block its thread until the window has handled them.
 */
#include "MainWidget.h"

#include "IPCDevFinder.h"
#include "IpChecks.h"
#include "QBatchSettingDlg.h"
#include "QSaveThread.h"

#include "CameraInfoView.h"
#include "CameraUserId.h"
#include "JUXCustomAdaptiveStringWidget.h"
#include "JUXCustomButtons.h"
#include "JUXCustomCheckHeaderView.h"
#include "JUXCustomContainers.h"
#include "JUXCustomEdits.h"
#include "JUXCustomLabels.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomMessageBox.h"
#include "JUXCustomObject.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomTableWidget.h"
#include "ZELInterface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The order is that of m_nameLabels and m_valueLabels: ShowDeviceDetail() fills values 0 to 5 from
// table columns and 6 and 7 from the camera record, so a moved name would stand beside the wrong
// value. QT_TRANSLATE_NOOP only marks the texts for translation; tr() looks them up each time they
// are shown, which lets them follow a language change.
const char* const kDetailNames[] = {
    QT_TRANSLATE_NOOP("MainWidget", "Model Name:"),      QT_TRANSLATE_NOOP("MainWidget", "Device User ID:"),
    QT_TRANSLATE_NOOP("MainWidget", "Serial Number:"),   QT_TRANSLATE_NOOP("MainWidget", "MAC Address:"),
    QT_TRANSLATE_NOOP("MainWidget", "IP Configuration:"), QT_TRANSLATE_NOOP("MainWidget", "IP Address:"),
    QT_TRANSLATE_NOOP("MainWidget", "Subnet Mask:"),     QT_TRANSLATE_NOOP("MainWidget", "Default Gateway:")};
const char kNameStyle[] = "color:#323232; font-size:13px; font-family:Microsoft YaHei;";
const char kValueStyle[] = "color:#666666; font-size:13px; font-family:Microsoft YaHei;";
const char kEditStyle[] = "color:#666666; font-size:14px; font-family:Microsoft YaHei;";
// The address editors switch between this style and kInvalidStyle, while the user ID editor
// switches between kEditStyle and kInvalidEditStyle.
const char kValidStyle[] = "color:#666666; font-size:13px; font-family:Segoe UI;";
// The font stays that of a valid text: a field must not change its size when it turns red.
const char kInvalidStyle[] = "color:red; font-size:13px; font-family:Segoe UI;";
const char kInvalidEditStyle[] = "color:red; font-size:14px; font-family:Microsoft YaHei;";
const char kProblemStyle[] = "color:red; font-size:12px;";

// One arg() call replaces all four %1 marks, so a base of "refresh" needs refresh.png,
// refresh_hov.png, refresh_sel.png and refresh_dis.png under :/ZEL/btn/.
QString refreshButtonStyle(const QString& base)
{
    // The picture sits in the left margin the padding keeps free, so the text starts beside
    // it instead of under it.
    return QStringLiteral(
               "QPushButton{border:none;color:#3F85E4;font-size:13px;background-color:#FFFFFF;text-align:left;"
               "padding-left:22px;background-origin:border;background-repeat:no-repeat;"
               "background-position:left center;background-image:url(:/ZEL/btn/%1.png);}"
               "QPushButton:hover{color:#2C88E5;background-image:url(:/ZEL/btn/%1_hov.png);}"
               "QPushButton:pressed{color:#2C88E5;background-image:url(:/ZEL/btn/%1_sel.png);}"
               "QPushButton:disabled{color:#DDDDDD;background-image:url(:/ZEL/btn/%1_dis.png);}")
        .arg(base);
}

// States 2 and 4 lock the whole editing column. The user ID has a stricter rule of its own in
// ApplyDeviceState(): it can be edited in state 1 only.
bool isInUse(unsigned state)
{
    return state == 2 || state == 4;
}

}  // namespace

MainWidget::MainWidget(QWidget* parent) : CameraToolWindow(CameraToolKind::IpConfigurator, parent)
{
    // Init() connects a signal of m_finder and starts the first refresh, so the device enumeration
    // has to be set up before it.
    InitDeviceEnum();
    Init();
}

MainWidget::~MainWidget()
{
    if (m_worker) {
        // The worker may be waiting for this window to take a message: release it, then
        // let its run end before it is deleted.
        disconnect(m_worker, nullptr, this, nullptr);
        // Disconnecting does not withdraw a call that is already posted. Removing the posted
        // MetaCall event destroys it, which releases a worker blocked on it. The loop repeats this
        // every 10 ms, because the worker may have posted another call just before the disconnect;
        // wait() returns true once the thread has ended or if it was never started.
        while (!m_worker->wait(10))
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
        // The worker was created without a parent, so nothing else deletes it, and a QThread must
        // not be destroyed while it still runs.
        delete m_worker;
        m_worker = nullptr;
    }
    delete m_finder;
    m_finder = nullptr;
}

QDevFinder* MainWidget::createFinder()
{
    return new IPCDevFinder();
}

// The widgets come first because the connections and the layout use their pointers. If a widget
// step or a connection fails, the method stops with false before the layout is built and the first
// refresh is started.
bool MainWidget::Init()
{
    SetTitleText(tr("IP Configurator"));
    setFixedSize(875, 563);
    setShowDragImage(false);
    setCanShowMax(false);
    if (!CreateWidgets() || !CreateConnections())
        return false;
    CreateLayout();
    // No camera is shown until the first is listed: nothing to edit, nothing for Save to change.
    ResetDetail();
    OnBtnRefresh();
    // No row can be chosen for a batch yet; updateOperationButtons() enables the button once a row
    // is checked.
    m_batchBtn->setEnabled(false);
    readMaxCameraNumOnce();
    return true;
}

// Creates every widget that CreateConnections() and CreateLayout() rely on. m_saveBtn is made
// after the widgets RetranslateUi() touches, and changeEvent() depends on that order.
bool MainWidget::CreateWidgets()
{
    auto* refresh = new JUXCustomPushButton(tr("Refresh"), this, JUXCustomPushButton::StylePlain);
    refresh->setShortcut(QKeySequence(Qt::Key_F5));
    refresh->setStyleSheet(refreshButtonStyle(QStringLiteral("refresh")));
    refresh->setIconSize(QSize(20, 20));
    // The size hint is read after the style sheet is set, since the sheet's left padding and font
    // size count in it.
    refresh->setFixedSize(refresh->sizeHint() + QSize(5, 0));
    setRefreshButton(refresh);
    m_batchBtn = new JUXCustomPushButton(tr("   Batch Modify IP"), this, JUXCustomPushButton::StylePlain);
    m_batchBtn->setStyleSheet(refreshButtonStyle(QStringLiteral("forceip")));
    m_batchBtn->setIconSize(QSize(20, 20));
    m_batchBtn->setFixedSize(m_batchBtn->sizeHint() + QSize(5, 0));
    if (!InitTableWidget())
        return false;

    m_detailBox = new JUXCustomGroupBox(this);
    m_detailBox->setFixedHeight(300);
    m_detailBox->setStyleSheet(
        QStringLiteral("QGroupBox{color:#323232;font-size:13px;font-weight:bold;font-family:Microsoft YaHei;}"));
    // The eight pairs match the entries of kDetailNames. The name labels stay empty here and get
    // their texts from ShowDeviceDetail() or RetranslateUi().
    for (int i = 0; i < 8; ++i) {
        auto* name = new JUXCustomStaticLabel(m_detailBox);
        auto* value = new JUXCustomStaticLabel(m_detailBox);
        name->setStyleSheet(kNameStyle);
        value->setStyleSheet(kValueStyle);
        m_nameLabels.append(name);
        m_valueLabels.append(value);
    }
    m_staticRadio = new JUXCustomRadioButton(tr("Static IP"), m_detailBox, 0);
    m_dhcpRadio = new JUXCustomRadioButton(tr("DHCP"), m_detailBox, 0);
    m_llaRadio = new JUXCustomRadioButton(tr("LLA"), m_detailBox, 0);
    for (JUXCustomRadioButton* radio : {m_staticRadio, m_dhcpRadio, m_llaRadio}) {
        radio->setStyleSheet(kNameStyle);
        radio->setFixedSize(radio->sizeHint());
    }
    m_ipCaption = new JUXCustomStaticLabel(tr("IP Address:"), m_detailBox);
    m_maskCaption = new JUXCustomStaticLabel(tr("Subnet Mask:"), m_detailBox);
    m_gatewayCaption = new JUXCustomStaticLabel(tr("Default Gateway:"), m_detailBox);
    m_userIdCaption = new JUXCustomStaticLabel(tr("Device User ID:"), m_detailBox);
    for (JUXCustomStaticLabel* caption : {m_ipCaption, m_maskCaption, m_gatewayCaption, m_userIdCaption})
        caption->setStyleSheet(kNameStyle);
    m_ipEdit = new JUXCustomLineEdit(m_detailBox);
    m_maskEdit = new JUXCustomLineEdit(m_detailBox);
    m_gatewayEdit = new JUXCustomLineEdit(m_detailBox);
    m_userIdEdit = new JUXCustomLineEdit(m_detailBox);
    m_userIdEdit->setToolTip(tr("The camera keeps at most 15 bytes of its name: 15 letters or digits, or 7 Chinese "
                                "characters."));
    for (JUXCustomLineEdit* edit : {m_ipEdit, m_maskEdit, m_gatewayEdit, m_userIdEdit}) {
        edit->setFixedSize(200, 26);  // never squashed by the rows beside them
        edit->setStyleSheet(kEditStyle);
    }
    m_problem = new QLabel(m_detailBox);
    m_problem->setStyleSheet(QString::fromLatin1(kProblemStyle));
    m_problem->setWordWrap(true);
    // A style sheet's font reaches the widget only when it is polished. Without this call the
    // metrics below could measure the default font instead of the 12px one, and the fixed height
    // would be wrong.
    m_problem->ensurePolished();
    // Room for two lines at all times: the editors do not move when a reason appears.
    m_problem->setFixedHeight(2 * QFontMetrics(m_problem->font()).lineSpacing() + 10);  // CJK lines are taller
    m_problem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_saveBtn = new JUXCustomPushButton(tr("Save"), m_detailBox, JUXCustomPushButton::StylePrimary);
    m_saveBtn->setFixedSize(90, 30);

    // Created without a parent, so the destructor has to wait for it and delete it.
    m_worker = new QSaveThread();
    m_batchDlg = new QBatchSettingDlg(this);
    m_loading = new JUXCustomLoadingDialog(this);
    keepUntilDone(m_loading);
    return true;
}

// The && chain stops at the first connect that fails, and Init() then gives up. The three worker
// signals connected with BlockingQueuedConnection hold the worker until the slot returns, so those
// slots must never wait for the worker, or both threads would stand still. The user ID editor uses
// two signals: textEdited comes only from typing and shortens the name, while textChanged also
// follows setText() and checks the result.
bool MainWidget::CreateConnections()
{
    return connect(m_staticRadio, SIGNAL(clicked()), this, SLOT(OnSelectStaticIp())) &&
           connect(m_dhcpRadio, SIGNAL(clicked()), this, SLOT(OnSelectDHCP())) &&
           connect(m_llaRadio, SIGNAL(clicked()), this, SLOT(OnSelectLLA())) &&
           connect(m_refreshBtn, SIGNAL(clicked()), this, SLOT(OnBtnRefresh())) &&
           connect(m_finder, SIGNAL(SigEndEnumThread()), this, SLOT(OnEndRefresh())) &&
           connect(m_saveBtn, SIGNAL(clicked()), this, SLOT(OnBtnSave())) &&
           connect(m_table, SIGNAL(itemSelectionChanged()), this, SLOT(OnSelectItemChanged())) &&
           connect(m_ipEdit, SIGNAL(textChanged(const QString)), this, SLOT(OnIpAddrChanged(QString))) &&
           connect(m_maskEdit, SIGNAL(textChanged(const QString)), this, SLOT(OnSubnetMaskChanged(QString))) &&
           connect(m_gatewayEdit, SIGNAL(textChanged(const QString)), this, SLOT(OnGatewayChanged(QString))) &&
           connect(m_userIdEdit, &QLineEdit::textEdited, this, &MainWidget::fitTypedUserId) &&
           connect(m_userIdEdit, &QLineEdit::textChanged, this, &MainWidget::showSettingProblem) &&
           connect(m_batchDlg, SIGNAL(SigOk()), this, SLOT(OnBatchSettingBtnOk())) &&
           connect(m_worker, SIGNAL(SigEndThread()), this, SLOT(OnEndSaveThread())) &&
           connect(m_worker, SIGNAL(SigRefresh()), this, SLOT(OnBtnRefresh())) &&
           connect(m_batchBtn, SIGNAL(clicked()), this, SLOT(OnBatchForceIpBtn())) &&
           connect(m_worker, SIGNAL(SigShowMsg(QString, QString, bool)), this, SLOT(OnShowMsg(QString, QString, bool)),
                   Qt::BlockingQueuedConnection) &&
           connect(m_worker, SIGNAL(SigShowBatchInfo(long, QString, bool)), this,
                   SLOT(OnBatchSettingResult(long, QString, bool)), Qt::BlockingQueuedConnection) &&
           connect(m_worker, SIGNAL(SigAskUnchecked(QString)), this, SLOT(OnAskUncheckedAddress(QString)),
                   Qt::BlockingQueuedConnection) &&
           connectTableSignals();
}

// Places the finished widgets in three nested parts: the button row, the table, and the detail box
// with its values on the left and its editors on the right.
void MainWidget::CreateLayout()
{
    auto* grid = new QGridLayout;
    // Eight rows fit the box in either language, with room for every caption's descenders.
    grid->setContentsMargins(21, 12, 21, 12);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(0, 2);
    grid->setColumnStretch(1, 3);
    for (int i = 0; i < 8; ++i) {
        grid->addWidget(m_nameLabels[i], i + 1, 0);
        grid->addWidget(m_valueLabels[i], i + 1, 1);
    }
    auto* separator = new QLabel(m_detailBox);
    separator->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    separator->setFixedSize(1, 250);
    separator->setStyleSheet(QStringLiteral("background:rgba(153, 153, 153, 20%);"));

    // The editing column, one grid in either language: the mode radios across it, every caption
    // (the user ID's too) in one column under the Static IP radio's text, every editor in the next,
    // and Save under the editors, its right edge on theirs.
    enum EditColumn { Indent, Captions, Gap, Editors };
    auto* edit = new QGridLayout;
    edit->setHorizontalSpacing(0);
    edit->setVerticalSpacing(4);  // every row whole in the box's fixed height
    edit->setColumnMinimumWidth(Indent, 20);
    edit->setColumnMinimumWidth(Gap, 20);
    edit->setColumnStretch(Captions, 1);  // the editors' column stays as wide as the editors
    // The counter runs as follows: Static IP in row 0, the three address editors in rows 1 to 3,
    // the reason in 4, DHCP and LLA in 5, the user ID in 6 and Save in 7. Where a caption and an
    // editor share a row, only the second addWidget() advances it.
    int row = 0;
    edit->addWidget(m_staticRadio, row++, Indent, 1, 4);
    const std::pair<JUXCustomStaticLabel*, JUXCustomLineEdit*> rows[] = {
        {m_ipCaption, m_ipEdit}, {m_maskCaption, m_maskEdit}, {m_gatewayCaption, m_gatewayEdit}};
    for (const auto& pair : rows) {
        edit->addWidget(pair.first, row, Captions);
        edit->addWidget(pair.second, row++, Editors);
    }
    // What keeps Save disabled, under the editors it is about.
    edit->addWidget(m_problem, row++, Captions, 1, 3);
    // DHCP and LLA share a line, which leaves the reason its room in the fixed box.
    auto* otherModes = new QHBoxLayout;
    otherModes->addWidget(m_dhcpRadio);
    otherModes->addSpacing(40);
    otherModes->addWidget(m_llaRadio);
    otherModes->addStretch();
    edit->addLayout(otherModes, row++, Indent, 1, 4);
    edit->addWidget(m_userIdCaption, row, Captions);
    edit->addWidget(m_userIdEdit, row++, Editors);
    edit->addWidget(m_saveBtn, row++, Editors, Qt::AlignRight);

    // Passing m_detailBox to the constructor installs this layout on the box, so the two grids
    // inside it position the box's children.
    auto* inside = new QHBoxLayout(m_detailBox);
    inside->addLayout(grid, 1);
    inside->addWidget(separator);
    inside->addSpacing(20);
    inside->addLayout(edit, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(m_refreshBtn);
    top->addSpacing(10);
    top->addWidget(m_batchBtn);
    top->addStretch();
    auto* main = new QVBoxLayout;
    main->setContentsMargins(18, 8, 18, 8);
    main->addLayout(top);
    // The table takes the room the window has; the detail box keeps its height.
    main->addWidget(m_table, 1);
    main->addSpacing(10);
    main->addWidget(m_detailBox);
    main->addSpacing(10);
    SetLayoutEx(main);
    // Enter presses the button that has the focus, as Space does.
    JUXCustom::answerEnter(this);
}

// These three judge one text by itself. Whether address, mask and gateway fit together is decided
// by staticSettingProblem(), which is what Save depends on.
bool MainWidget::IsValidIpAddress(const QString& text) { return ipchecks::isValidStaticAddress(text); }
bool MainWidget::IsValidGateway(const QString& text) { return ipchecks::isValidStaticGateway(text); }
bool MainWidget::IsValidSubnetMask(const QString& text) { return ipchecks::isValidStaticMask(text); }

QString MainWidget::IpConfigText(uint32_t bits)
{
    // The translation is looked up in the QObject context. FillIpSettings() and OnSelectStaticIp()
    // compare this result with QObject::tr() texts; the plain tr() of this class uses another
    // context, and a differing translation there would make the comparison fail.
    return QObject::tr(ipchecks::ipConfigTextKey(bits));
}

// Writes the IP mode and the address into columns 6 and 7 of the camera's row, then brings the
// editors up to date if this is the camera they show. When no camera is shown yet, the first one
// to arrive here gets selected.
void MainWidget::updateToolColumns(int row, const StructDeviceInfo& info)
{
    const CameraInfoView view(info.cameraInfo);
    QTableWidgetItem* configItem = m_table->item(row, 6);
    if (!configItem)
        return;
    configItem->setText(IpConfigText(view.gigeIpConfig()));
    QTableWidgetItem* ipItem = m_table->item(row, 7);
    if (!ipItem)
        return;
    ipItem->setText(ZELInterface::numIP2StrIP(static_cast<int>(view.gigeIp())));
    // The editors belong to a camera, not to a row: sorting and removed rows move cameras
    // to other rows.
    if (info.deviceId == m_detailCamId || m_detailCamId < 0) {
        // Selecting a row makes the column at the view's left edge current and scrolls it whole
        // into view, which pushed a result just scrolled into view past the right edge: the
        // table stays where it was scrolled sideways.
        QScrollBar* sideways = m_table->horizontalScrollBar();
        const int scrolled = sideways->value();
        m_table->selectRow(row);
        sideways->setValue(scrolled);
    }
    // Selecting a row that is already selected emits no itemSelectionChanged, so new data of the
    // shown camera would not reach the detail box without this direct call. The id is compared
    // again because selectRow() may just have made this camera the shown one.
    if (info.deviceId == m_detailCamId)
        OnSelectItemChanged();
}

void MainWidget::updateOperationButtons(Qt::CheckState)
{
    // The check state passed in is ignored: it tells of one change, while the button depends on
    // whether any row is still checked.
    m_batchBtn->setEnabled(AnyRowChecked());
}

// The worker waits in its signal while this runs and goes on only after the slot has returned.
void MainWidget::OnShowMsg(QString strTitle, QString strContent, bool bFailed)
{
    JUXCustomMessageBox::simple(this, strContent, QString(), strTitle,
                                bFailed ? JUXCustomAdaptiveStringWidget::HintFailure
                                        : JUXCustomAdaptiveStringWidget::HintWarning);
}

void MainWidget::OnAskUncheckedAddress(QString address)
{
    // No is suggested: Enter, typed on from the Save that led here, must not give a camera an
    // address that may collide with another device.
    const int answer = JUXCustomMessageBox::ask(
        this,
        tr("Whether %1 is already used by another device could not be checked: this computer does not let "
           "the IP Configurator ping it (ping needs the permission to send echo requests, and a route to "
           "the address).\nTwo devices with one address both lose their connection. Use %1 anyway?")
            .arg(address),
        tr("Prompt"), JUXCustomMessageBox::BtnYesNo, QString(), QString(), 0);
    // The worker is still blocked in SigAskUnchecked at this point, so the answer is stored before
    // it can read it. Only 1 means go on; any other result leaves the address unused.
    m_worker->setGoOnUnchecked(answer == 1);
}

// The row is searched anew on each call, since sorting and removals change it while the id stays
// the same. The result is -1 when no camera is shown.
int MainWidget::detailRow() const
{
    return m_detailCamId < 0 ? -1 : FindRowByCamId(m_detailCamId);
}

// Gives a copy of the record of the camera in the editors. *info is valid only when the result is
// true; *id may already be written when the camera turns out to be missing from m_devices.
bool MainWidget::currentCamera(long* id, StructDeviceInfo* info) const
{
    if (m_detailCamId < 0)
        return false;
    *id = m_detailCamId;
    const auto found = m_devices.constFind(*id);
    if (found == m_devices.constEnd())
        return false;
    *info = found.value();
    return true;
}

void MainWidget::OnSelectItemChanged()
{
    const int row = m_table->currentRow();
    // The current cell is -1 when the table has none. Returning here keeps the camera shown so far
    // in the editors.
    if (row < 0 || m_table->currentColumn() < 0)
        return;
    const QTableWidgetItem* item = m_table->item(row, 0);
    if (!item)
        return;
    const long id = item->data(kCameraIdRole).value<long>();
    const auto found = m_devices.constFind(id);
    if (found == m_devices.constEnd())
        return;
    // The id must be set before ShowDeviceDetail(): for a camera that is not on a static IP,
    // FillDefaultStaticIp() proposes addresses through currentCamera() and would otherwise use the
    // previous camera's host address. ApplyDeviceState() comes last because it reads the radio
    // button chosen while filling.
    m_detailCamId = id;
    ShowDeviceDetail(row);
    ApplyDeviceState(found.value().deviceState);
}

void MainWidget::ShowDeviceDetail(int row)
{
    // The composed operation: editors, user ID, then the detail box.
    FillIpSettings(row);
    if (QTableWidgetItem* user = m_table->item(row, 2))
        m_userIdEdit->setText(user->text());
    // These table columns feed value labels 0 to 5 in this order, for example column 6 goes to
    // label 4 and column 7 to label 5. All of them are checked for an item first, as the code
    // below uses the items without asking again.
    const int columns[] = {1, 2, 3, 4, 6, 7};
    for (int c : columns)
        if (!m_table->item(row, c))
            return;
    const long id = m_table->item(row, 0) ? m_table->item(row, 0)->data(kCameraIdRole).value<long>() : -1;
    const auto found = m_devices.constFind(id);
    if (found == m_devices.constEnd())
        return;
    const CameraInfoView view(found.value().cameraInfo);
    // A camera nobody named goes by its model, as everywhere else in the suite; "(serial)"
    // alone reads as a name gone missing.
    const QString userId = m_table->item(row, 2)->text();
    const QString name = userId.trimmed().isEmpty() ? m_table->item(row, 1)->text() : userId;
    const QString serial = m_table->item(row, 3)->text();
    // A camera named Cam with the serial 123 gets the title Cam(123). Both values go into one
    // arg() call, so a name that itself contains %2 is not replaced a second time.
    m_detailBox->setTitle(name.trimmed().isEmpty() ? serial : QStringLiteral("%1(%2)").arg(name, serial));
    for (int i = 0; i < 8; ++i)
        m_nameLabels[i]->setText(tr(kDetailNames[i]));
    for (int i = 0; i < 6; ++i)
        m_valueLabels[i]->setText(m_table->item(row, columns[i])->text());
    // The mask and the gateway are not taken from the table, so they come from the camera record.
    m_valueLabels[6]->setText(ZELInterface::numIP2StrIP(static_cast<int>(view.gigeMask())));
    m_valueLabels[7]->setText(ZELInterface::numIP2StrIP(static_cast<int>(view.gigeGateway())));
}

// An index outside the value labels gives an empty string instead of reading past the list.
QString MainWidget::detailValue(int pair) const
{
    return pair >= 0 && pair < m_valueLabels.size() ? m_valueLabels[pair]->text() : QString();
}

// Checks the radio of the camera's present mode and fills the address editors. setChecked() emits
// no clicked(), so the OnSelect slots do not run, and the caller has to enable or disable the
// editors afterwards through ApplyDeviceState(). A mode that is neither static nor DHCP is shown
// as LLA.
void MainWidget::FillIpSettings(int row)
{
    const QTableWidgetItem* first = m_table->item(row, 0);
    if (!first)
        return;
    const auto found = m_devices.constFind(first->data(kCameraIdRole).value<long>());
    if (found == m_devices.constEnd())
        return;
    const CameraInfoView view(found.value().cameraInfo);
    const QString text = IpConfigText(view.gigeIpConfig());
    if (text == QObject::tr("Static IP")) {
        m_staticRadio->setChecked(true);
        m_ipEdit->setText(ZELInterface::numIP2StrIP(static_cast<int>(view.gigeIp())));
        m_maskEdit->setText(ZELInterface::numIP2StrIP(static_cast<int>(view.gigeMask())));
        m_gatewayEdit->setText(ZELInterface::numIP2StrIP(static_cast<int>(view.gigeGateway())));
        return;
    }
    if (text == QObject::tr("DHCP"))
        m_dhcpRadio->setChecked(true);
    else
        m_llaRadio->setChecked(true);
    // The camera's present address was not set by hand, so the editors hold a proposal in case the
    // user switches to Static IP.
    FillDefaultStaticIp();
}

void MainWidget::FillDefaultStaticIp()
{
    long id = 0;
    StructDeviceInfo info;
    if (!currentCamera(&id, &info))
        return;
    const uint32_t host = CameraInfoView(info.cameraInfo).gigeHostIp();
    m_ipEdit->setText(ipchecks::proposedAddressPrefix(host));
    m_maskEdit->setText(QStringLiteral("255.255.255.0"));
    m_gatewayEdit->setText(ipchecks::proposedGateway(host));
}

void MainWidget::setAddressEditorsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_ipCaption, m_maskCaption, m_gatewayCaption, m_ipEdit,
                                                      m_maskEdit, m_gatewayEdit})
        w->setEnabled(enabled);
}

// Enables the editors by the camera's state and the checked mode, so the radio buttons must be
// right before the call. Save is never enabled here directly; showSettingProblem() at the end
// decides about it.
void MainWidget::ApplyDeviceState(unsigned int state)
{
    if (isInUse(state)) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_staticRadio, m_dhcpRadio, m_llaRadio, m_userIdCaption,
                                                          m_userIdEdit, m_saveBtn})
            w->setEnabled(false);
        setAddressEditorsEnabled(false);
        showSettingProblem();
        return;
    }
    setAddressEditorsEnabled(m_staticRadio->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{m_staticRadio, m_dhcpRadio, m_llaRadio})
        w->setEnabled(true);
    // This must precede showSettingProblem(), because settingProblem() checks the name only while
    // its editor is enabled.
    m_userIdCaption->setEnabled(state == 1);
    m_userIdEdit->setEnabled(state == 1);
    showSettingProblem();
}

// Starts from the camera's own addresses if it already has a static IP, and from the proposal
// otherwise. The radio is already checked when clicked() arrives, so ApplyDeviceState() enables
// the address editors.
void MainWidget::OnSelectStaticIp()
{
    long id = 0;
    StructDeviceInfo info;
    if (!currentCamera(&id, &info))
        return;
    const CameraInfoView view(info.cameraInfo);
    if (IpConfigText(view.gigeIpConfig()) == QObject::tr("Static IP")) {
        m_ipEdit->setText(ZELInterface::numIP2StrIP(static_cast<int>(view.gigeIp())));
        m_maskEdit->setText(ZELInterface::numIP2StrIP(static_cast<int>(view.gigeMask())));
        m_gatewayEdit->setText(ZELInterface::numIP2StrIP(static_cast<int>(view.gigeGateway())));
    } else {
        FillDefaultStaticIp();
    }
    ApplyDeviceState(info.deviceState);
    OnIpAddrChanged(m_ipEdit->text());
}

// The address texts stay in their disabled editors but have no effect: settingProblem() checks
// them and OnBtnSave() copies them only while Static IP is checked.
void MainWidget::OnSelectDHCP()
{
    long id = 0;
    StructDeviceInfo info;
    if (!currentCamera(&id, &info))
        return;
    ApplyDeviceState(info.deviceState);
    setAddressEditorsEnabled(false);
    showSettingProblem();  // no address is sent: only the user ID is checked
}

void MainWidget::OnSelectLLA()
{
    // LLA needs no addresses either, so the editors behave as for DHCP. The two modes part only in
    // OnBtnSave(), which reads the radio buttons.
    OnSelectDHCP();
}

ipchecks::SettingProblem MainWidget::staticSettingProblem() const
{
    return ipchecks::staticSettingProblem(m_ipEdit->text(), m_maskEdit->text(), m_gatewayEdit->text(),
                                          m_ipCaption->text(), m_maskCaption->text(), m_gatewayCaption->text());
}

// Returns the first reason against saving, in the order in use, addresses, user ID; an empty text
// means there is none. The in-use reason carries IpField::None, so it is shown without turning an
// editor red. isEnabledTo(this) leaves out the state of the window itself, so a disabled window
// does not skip the check of the name.
ipchecks::SettingProblem MainWidget::settingProblem() const
{
    // Nothing of a camera another program has open can be changed: the greyed editors alone
    // leave the user guessing why, and what to do.
    long id = 0;
    StructDeviceInfo info;
    if (currentCamera(&id, &info) && isInUse(info.deviceState))
        return {ipchecks::IpField::None, tr("In use by another program: close the camera there, then press Refresh.")};
    if (m_staticRadio->isChecked()) {
        const ipchecks::SettingProblem problem = staticSettingProblem();
        if (!problem.text.isEmpty())
            return problem;
    }
    // The name is sent only when the camera is free to be renamed (the editor enabled).
    if (!m_userIdEdit->isEnabledTo(this))
        return {};
    return ipchecks::userIdProblem(m_userIdEdit->text(), m_userIdCaption->text());
}

void MainWidget::fitTypedUserId(const QString& text)
{
    const QString fitted = camerauserid::fit(text);
    if (fitted == text)
        return;
    // The cursor is read before setText(), which moves it to the end. If it stood at 16 and the
    // fitted text has 15 characters, it is put at 15.
    const int cursor = std::min(m_userIdEdit->cursorPosition(), int(fitted.size()));
    // setText() emits textChanged but not textEdited, so the shortened name is checked again
    // without this slot calling itself.
    m_userIdEdit->setText(fitted);
    m_userIdEdit->setCursorPosition(cursor);
}

// The one place where the red marks, the reason and the state of Save are worked out together from
// the current editors. It has to run after any change to the texts, the mode or the enabled state.
void MainWidget::showSettingProblem()
{
    const ipchecks::SettingProblem problem = settingProblem();
    const std::pair<JUXCustomLineEdit*, ipchecks::IpField> edits[] = {{m_ipEdit, ipchecks::IpField::Address},
                                                                      {m_maskEdit, ipchecks::IpField::Mask},
                                                                      {m_gatewayEdit, ipchecks::IpField::Gateway},
                                                                      {m_userIdEdit, ipchecks::IpField::UserId}};
    for (const auto& edit : edits) {
        const bool userId = edit.first == m_userIdEdit;
        // At most one editor turns red, as a problem names a single field. The others are set back
        // to their normal style in the same pass, which clears an earlier mark.
        const bool faulty = problem.field == edit.second;
        edit.first->setStyleSheet(QString::fromLatin1(userId ? (faulty ? kInvalidEditStyle : kEditStyle)
                                                             : (faulty ? kInvalidStyle : kValidStyle)));
    }
    m_problem->setText(problem.text);
    long id = 0;
    StructDeviceInfo info;
    // Without a shown camera Save stays disabled even when the texts are valid, as there would be
    // nothing to send them to.
    m_saveBtn->setEnabled(problem.text.isEmpty() && currentCamera(&id, &info) && !isInUse(info.deviceState));
}

void MainWidget::OnIpAddrChanged(QString)
{
    showSettingProblem();
}

void MainWidget::OnSubnetMaskChanged(QString)
{
    showSettingProblem();
}

void MainWidget::OnGatewayChanged(QString)
{
    showSettingProblem();
}

// Builds the wanted record from a copy of the camera's present one and passes both to the worker,
// then stays in the loading dialog until the run has ended.
void MainWidget::OnBtnSave()
{
    ClearResultColumn();
    long id = 0;
    StructDeviceInfo info;
    if (!currentCamera(&id, &info))
        return;
    {
        // Even asked directly, nothing is sent that the camera would refuse or change without
        // naming why.
        const QString problem = settingProblem().text;
        if (!problem.isEmpty()) {
            JUXCustomMessageBox::simple(this, problem, QString(), tr("Prompt"),
                                        JUXCustomAdaptiveStringWidget::HintWarning);
            return;
        }
    }
    const CameraDeviceInfo current = info.cameraInfo;
    // Starting from a full copy keeps every field that has no editor as the camera reported it.
    CameraDeviceInfo next = current;
    WOX_GIGE_DEVICE_INFO& gige = next.SpecialInfo.stGigEInfo;
    const uint32_t bits = current.SpecialInfo.stGigEInfo.nIpCfgCurrent;
    if (m_staticRadio->isChecked()) {
        // The mode is replaced only when it has to change. With bits 5 the lowest bit is set, so
        // the value stays 5; with bits 6 it is clear, so kIpModeStatic is written.
        if (!(bits & 1u))
            gige.nIpCfgCurrent = kIpModeStatic;
        gige.nCurrentIp = ZELInterface::strIP2IntIP(m_ipEdit->text());
        gige.nCurrentSubNetMask = ZELInterface::strIP2IntIP(m_maskEdit->text());
        gige.nDefultGateWay = ZELInterface::strIP2IntIP(m_gatewayEdit->text());
    } else if (m_dhcpRadio->isChecked()) {
        // DHCP counts as already active only if bit value 2 is set and 1 is not: 6 is kept as it
        // is, while 7 is replaced by kIpModeDhcp.
        if (!((bits & 2u) && !(bits & 1u)))
            gige.nIpCfgCurrent = kIpModeDhcp;
    } else {
        gige.nIpCfgCurrent = kIpModeLla;
    }
    // Clears the whole field first, so that no bytes of a longer old name remain behind a shorter
    // new one.
    std::memset(gige.chUserDefinedName, 0, sizeof gige.chUserDefinedName);
    // Whole characters only: a name cut inside a character would read back as garbage.
    static_assert(sizeof gige.chUserDefinedName == camerauserid::kFieldBytes, "the name's field");
    ZELInterface::string2Uchar(camerauserid::fit(m_userIdEdit->text()),
                               reinterpret_cast<unsigned char*>(gige.chUserDefinedName), camerauserid::kTextBytes,
                               cameracodepage::kName);
    // The text may fill all kTextBytes, so the end mark is written explicitly. kTextBytes
    // therefore has to stay below kFieldBytes.
    gige.chUserDefinedName[camerauserid::kTextBytes] = '\0';

    m_saveBtn->setEnabled(false);
    m_refreshBtn->setEnabled(false);
    m_batchBtn->setEnabled(AnyRowChecked());
    // The task must be set before start(), since the worker's thread may begin at once. It gets
    // the records of all listed cameras besides the old and the new record of this one.
    m_worker->SetSingleTask(m_devices.values(), current, next);
    m_worker->start(QThread::InheritPriority);
    // This call does not return until the dialog is closed, so the worker has to be started before
    // it. While it is open, its event loop delivers the worker's blocking signals to this window.
    ShowLoadingDialog(true, tr("Saving..."));
}

// Showing blocks the caller inside exec(); hiding ends that exec() through done(), so the two
// calls come from different slots.
void MainWidget::ShowLoadingDialog(bool show, const QString& text)
{
    if (show) {
        m_loading->SetLabelText(text);
        m_loading->exec();
    } else {
        m_loading->done(0);
    }
}

void MainWidget::OnEndSaveThread()
{
    m_saveBtn->setEnabled(true);
    m_refreshBtn->setEnabled(true);
    m_batchBtn->setEnabled(AnyRowChecked());
    // Closes the dialog that OnBtnSave() or OnBatchSettingBtnOk() is waiting in, and lets that
    // method return.
    ShowLoadingDialog(false);
}

// The batch applies to the checked rows, but the dialog is given the data of the camera shown in
// the editors, so one must be shown. SetDeviceInfo() has to come before exec(), which blocks until
// the dialog is closed.
void MainWidget::OnBatchForceIpBtn()
{
    long id = 0;
    StructDeviceInfo info;
    if (!currentCamera(&id, &info))
        return;
    ClearResultColumn();
    m_batchDlg->SetDeviceInfo(info.cameraInfo.SpecialInfo.stGigEInfo);
    m_batchDlg->exec();
}

void MainWidget::OnBatchSettingBtnOk()
{
    m_saveBtn->setEnabled(false);
    m_batchBtn->setEnabled(false);
    m_refreshBtn->setEnabled(false);
    BatchIpSetting setting;
    m_batchDlg->GetSetting(setting);
    QList<StructDeviceInfo> devices;
    // Walking the rows gathers the checked cameras in the order the table shows them now, not in
    // the order of m_devices. The records are copied, so the worker's list does not depend on
    // later changes to the table.
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QTableWidgetItem* item = m_table->item(r, 0);
        if (!item)
            break;
        const auto found = m_devices.constFind(item->data(kCameraIdRole).value<long>());
        if (found != m_devices.constEnd() && m_table->cellCheckState(r, 0) == Qt::Checked)
            devices.append(found.value());
    }
    m_worker->SetBatchTask(devices, setting);
    m_worker->start(QThread::InheritPriority);
    ShowLoadingDialog(true, tr("Configuring..."));
}

void MainWidget::OnBatchSettingResult(long lCamID, QString strMsg, bool bFailed)
{
    // The row is looked up when the result arrives, because rows may have moved since the batch
    // began. A result for a camera no longer listed is dropped.
    const int row = FindRowByCamId(lCamID);
    if (row < 0)
        return;
    writeResult(row, strMsg, bFailed, tr("The Reasons of Failure :"));
}

// Removing another camera's row leaves the editors alone. After the shown camera is removed, the
// id of -1 makes updateToolColumns() select the next camera it updates.
void MainWidget::cameraRowRemoved(long id)
{
    if (id != m_detailCamId)
        return;
    // The camera of the editors is gone: nothing is left that Save could change.
    m_detailCamId = -1;
    ResetDetail();
    // ResetDetail() has just disabled the batch button, yet other rows may still be checked.
    m_batchBtn->setEnabled(AnyRowChecked());
}

// Empties the values and disables all editing, but leaves m_detailCamId to the caller. Checking
// the static radio emits no clicked(), so no slot fills the editors again.
void MainWidget::ResetDetail()
{
    m_detailBox->setTitle(QString());
    for (JUXCustomStaticLabel* label : m_valueLabels)
        label->clear();
    m_staticRadio->setChecked(true);
    for (QWidget* w : std::initializer_list<QWidget*>{m_staticRadio, m_dhcpRadio, m_llaRadio, m_userIdCaption,
                                                      m_userIdEdit, m_saveBtn, m_batchBtn})
        w->setEnabled(false);
    setAddressEditorsEnabled(false);
}

void MainWidget::RetranslateUi()
{
    SetTitleText(tr("IP Configurator"));
    m_staticRadio->setText(tr("Static IP"));
    m_dhcpRadio->setText(tr("DHCP"));
    m_llaRadio->setText(tr("LLA"));
    m_ipCaption->setText(tr("IP Address:"));
    m_maskCaption->setText(tr("Subnet Mask:"));
    m_gatewayCaption->setText(tr("Default Gateway:"));
    m_userIdCaption->setText(tr("Device User ID:"));
    m_userIdEdit->setToolTip(tr("The camera keeps at most 15 bytes of its name: 15 letters or digits, or 7 Chinese "
                                "characters."));
    m_saveBtn->setText(tr("Save"));
    m_batchBtn->setText(tr("   Batch Modify IP"));
    m_refreshBtn->setText(tr("Refresh"));
    QStringList labels;
    // Columns without a label, such as one holding only a check box, keep an empty header and are
    // not sent through tr().
    for (const CameraTableColumn& column : spec().columns)
        labels << (column.label[0] ? tr(column.label) : QString());
    m_table->setHorizontalHeaderLabels(labels);
    for (int i = 0; i < 8; ++i)
        m_nameLabels[i]->setText(tr(kDetailNames[i]));
    // Comes after the captions are set, because the reason begins with an editor's caption and has
    // to be built again in the new language.
    showSettingProblem();
}

void MainWidget::changeEvent(QEvent* event)
{
    CameraToolWindow::changeEvent(event);
    // A LanguageChange event may arrive before the widgets exist. m_saveBtn is created after
    // everything RetranslateUi() uses, so once it is set the rest is there too.
    if (event->type() == QEvent::LanguageChange && m_saveBtn)
        RetranslateUi();
}

// The key is not passed to the base class; ignoring the event lets Qt offer it to a parent widget
// instead.
void MainWidget::keyPressEvent(QKeyEvent* event)
{
    event->ignore();  // Escape must not close the tool; F5 works through the shortcut
}

void MainWidget::closeEvent(QCloseEvent* event)
{
    // A change that went on after the window had gone would leave the user without its result.
    if (m_worker && m_worker->isRunning()) {
        // Ignoring the event keeps the window open. The user can close it once the worker has
        // finished; m_worker is tested first as it may be null if the widgets were not all
        // created.
        event->ignore();
        return;
    }
    CameraToolWindow::closeEvent(event);
}
