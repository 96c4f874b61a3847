/*
 * Dialog that broadcasts GigE Vision action commands, once or at an interval, and lists what the
 * devices answer. SetNetworks fills the adapter rows, each of which carries its own copy of the
 * adapter data that sending and the camera picker read later. The start button checks the keys,
 * locks the inputs and then either sends once or starts the timer; both ways end in
 * onActionCommandTimer, which builds the request from the widgets. A scheduled command also needs
 * a benchmark camera chosen beforehand, because its clock gives the action time. The m_sending
 * flag decides whether the start button starts or stops.
 */
#include "ZELActionCommandWidget.h"

#include "CameraTaskHold.h"
#include "Evlog.h"
#include "JUXCustomButtons.h"
#include "JUXCustomEdits.h"
#include "JUXCustomLabels.h"
#include "JUXCustomLoadingDialog.h"
#include "JUXCustomObject.h"
#include "JUXCustomPathWidgets.h"
#include "JUXCustomPushButton.h"
#include "JUXCustomValueControls.h"
#include "QCameraTask.h"
#include "QDevListWidget.h"
#include "QFunction.h"
#include "ZELCamSelecteWidget.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QListWidget>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <cstring>
#include <algorithm>
#include <new>

namespace {

const char* const kResultListStyle = "QListWidget{ border:1px solid gray; color:#666666;background-color:#E4E5E7;}";
const char* const kBroadcastAll = "255.255.255.255";
constexpr quint32 kAcknowledgeTimeoutMs = 100;
constexpr int kButtonWidth = 100;

// What the key editors accept while typing: decimal or hexadecimal digits, an optional 0x.
const char* const kKeyPattern = "^(0[xX][0-9a-fA-F]{0,8}|[0-9a-fA-F]{0,10})$";

// The cast to quint32 makes a negative status print as its 32-bit pattern: -1 becomes "(Error Code
// : 0xffffffff)" instead of a number with a minus sign.
QString errorCodeText(int status)
{
    return QStringLiteral("(") + QObject::tr("Error Code : 0x") + QString::number(quint32(status), 16) +
           QStringLiteral(")");
}

}  // namespace

// The order is fixed: the layouts and connections use the widgets that the first step creates. If
// a step reports failure, the later ones are skipped and construction ends with an exception.
ZELActionCommandWidget::ZELActionCommandWidget(QWidget* parent) : JUXCustomDialog(StyleBare, parent)
{
    if (!CreateWidgets() || !CreateLayouts() || !CreateConnections())
        throw std::bad_alloc();
    RetranslateUi();
    // No state change has reached the slots yet, so these two calls bring the optional rows into
    // line with the initial check boxes.
    UpdateScheduledRows();
    onDelaySendChecked(m_periodic->checkState());
}

ZELActionCommandWidget::~ZELActionCommandWidget() = default;

JUXCustomLabel* ZELActionCommandWidget::MakeLabel(bool bold)
{
    auto* label = new JUXCustomLabel(BodyWidget());
    label->cSetFontSize(14);
    if (bold) {
        QFont font = label->font();
        font.setWeight(75);
        label->setFont(font);
    }
    return label;
}

bool ZELActionCommandWidget::CreateWidgets()
{
    QWidget* body = BodyWidget();
    m_timer = new QTimer(this);

    m_networkHeading = MakeLabel(true);
    m_commandHeading = MakeLabel(true);
    m_adapterList = new QListWidget(body);
    m_adapterList->setFixedSize(314, 98);

    m_deviceKeyCaption = MakeLabel(false);
    m_groupKeyCaption = MakeLabel(false);
    m_groupMaskCaption = MakeLabel(false);
    m_scheduledCaption = MakeLabel(false);
    m_benchmarkCaption = MakeLabel(false);
    m_delayCaption = MakeLabel(false);
    m_periodicCaption = MakeLabel(false);
    m_intervalCaption = MakeLabel(false);
    m_acknowledgeCaption = MakeLabel(false);

    const QRegularExpression keyPattern(QString::fromLatin1(kKeyPattern));
    m_deviceKey = new JUXCustomLineEdit(QStringLiteral("0x00000000"), body);
    m_groupKey = new JUXCustomLineEdit(QStringLiteral("0x00000000"), body);
    m_groupMask = new JUXCustomLineEdit(QStringLiteral("0xFFFFFFFF"), body);
    // The pattern also lets an empty field, a bare "0x" or ten hexadecimal digits through while
    // typing, so a text the validator accepts can still be refused by ParseKey. Each validator is
    // a child of its editor and is deleted with it.
    for (JUXCustomLineEdit* edit : {m_deviceKey, m_groupKey, m_groupMask}) {
        edit->setFixedSize(180, 32);
        edit->setValidator(new QRegularExpressionValidator(keyPattern, edit));
    }

    m_scheduled = new JUXCustomCheckBox(body);
    m_scheduled->setFixedSize(48, 32);
    m_benchmarkField = new JUXCustomFolderSelectWidget(body, false);
    m_benchmarkField->setFixedSize(180, 32);
    m_delay = new JUXCustomSpinBox(body);
    m_delay->setFixedSize(180, 32);
    // In nanoseconds, as the caption says: at most one millisecond ahead of the benchmark camera's
    // clock.
    m_delay->setRange(1, 1000000);
    m_delay->setValue(20);
    m_periodic = new JUXCustomCheckBox(body);
    m_periodic->setFixedSize(48, 32);
    m_interval = new JUXCustomSpinBox(body);
    m_interval->setFixedSize(180, 32);
    // In milliseconds, from 1 ms up to one hour; the value is handed to m_timer as it is.
    m_interval->setRange(1, 3600000);
    m_interval->setValue(1000);
    m_acknowledge = new JUXCustomCheckBox(body);
    m_acknowledge->setFixedSize(48, 32);
    m_acknowledge->setChecked(true);

    m_resultList = new QListWidget(body);
    m_resultList->setFixedHeight(110);
    m_resultList->setStyleSheet(QString::fromLatin1(kResultListStyle));

    m_startButton = new JUXCustomPushButton(body, JUXCustomPushButton::StylePrimary);
    m_startButton->setFixedSize(kButtonWidth, 26);
    m_closeButton = new JUXCustomPushButton(body, JUXCustomPushButton::StyleSecondary);
    m_closeButton->setFixedSize(kButtonWidth, 26);
    return true;
}

bool ZELActionCommandWidget::CreateLayouts()
{
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(6);
    grid->setHorizontalSpacing(22);
    // One pair for each grid row, caption in column 0 and input in column 1; the order here is the
    // order on screen. A row that can be hidden needs both of its widgets switched, as
    // UpdateScheduledRows does.
    const std::pair<QWidget*, QWidget*> rows[] = {
        {m_deviceKeyCaption, m_deviceKey},     {m_groupKeyCaption, m_groupKey}, {m_groupMaskCaption, m_groupMask},
        {m_scheduledCaption, m_scheduled},     {m_benchmarkCaption, m_benchmarkField},
        {m_delayCaption, m_delay},             {m_periodicCaption, m_periodic},
        {m_intervalCaption, m_interval},       {m_acknowledgeCaption, m_acknowledge},
    };
    int row = 0;
    for (const auto& pair : rows) {
        grid->addWidget(pair.first, row, 0);
        grid->addWidget(pair.second, row, 1, Qt::AlignLeft);
        ++row;
    }

    auto* adapters = new QHBoxLayout();
    adapters->addSpacing(8);
    adapters->addWidget(m_adapterList);
    adapters->addStretch();

    auto* inputs = new QHBoxLayout();
    inputs->addSpacing(8);
    inputs->addLayout(grid);
    inputs->addStretch();

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_closeButton);
    buttons->addSpacing(10);
    // Enter starts sending but on a button, which it presses; Escape closes.
    JUXCustom::answerEnter(this, m_startButton);

    auto* column = new QVBoxLayout();
    column->setSpacing(10);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(m_networkHeading);
    column->addLayout(adapters);
    column->addWidget(m_commandHeading);
    column->addLayout(inputs);
    column->addWidget(m_resultList);
    column->addLayout(buttons);
    SetLayoutEx(column);
    return true;
}

bool ZELActionCommandWidget::CreateConnections()
{
    // Each connection converts to false when it could not be made, which ends the chain and makes
    // the constructor throw. The close button only hides the dialog, so its inputs are still there
    // when it is shown again.
    return connect(m_timer, &QTimer::timeout, this, &ZELActionCommandWidget::onActionCommandTimer) &&
           connect(m_benchmarkField, &JUXCustomFolderSelectWidget::SigSelectClicked, this,
                   &ZELActionCommandWidget::onBindBtn) &&
           connect(m_scheduled, &QCheckBox::stateChanged, this, &ZELActionCommandWidget::onScheduledTimeChecked) &&
           connect(m_periodic, &QCheckBox::stateChanged, this, &ZELActionCommandWidget::onDelaySendChecked) &&
           connect(m_startButton, &QAbstractButton::clicked, this, &ZELActionCommandWidget::OnStartSending) &&
           connect(m_closeButton, &QAbstractButton::clicked, this, &QWidget::hide);
}

void ZELActionCommandWidget::RetranslateUi()
{
    SetTitleText(tr("GigE Vision Action Command"));
    m_networkHeading->setText(tr("Network Interfaces"));
    m_commandHeading->setText(tr("Action Command"));
    m_deviceKeyCaption->setText(tr("Device Key"));
    m_groupKeyCaption->setText(tr("Group Key"));
    m_groupMaskCaption->setText(tr("Group Mask"));
    m_scheduledCaption->setText(tr("Scheduled"));
    m_benchmarkCaption->setText(tr("Benchmark Camera"));
    m_delayCaption->setText(tr("Delay Time(ns)"));
    m_periodicCaption->setText(tr("Periodically Send"));
    m_intervalCaption->setText(tr("Sending Interval(ms)"));
    m_acknowledgeCaption->setText(tr("Request Acknowledgement"));
    m_closeButton->setText(tr("Close"));
    // Chosen by m_sending so that a language change in the middle of a periodic run keeps the stop
    // text. FitButtons has to come last because it measures the texts set here.
    m_startButton->setText(m_sending ? tr("Stop Sending") : tr("Start Sending"));
    FitButtons();
}

void ZELActionCommandWidget::FitButtons()
{
    // 100 pixels, or what the longer of the start button's two texts needs with this system's
    // fonts, so that neither is cut and the button keeps its width when it changes.
    const QString shown = m_startButton->text();
    int width = kButtonWidth;
    // The size hint follows the current text, so each text is put on the button in turn and the
    // shown one is restored afterwards. With hints of 92 and 118 pixels the width goes from 100 to
    // 100 and then to 118.
    for (const QString& text : {tr("Start Sending"), tr("Stop Sending")}) {
        m_startButton->setText(text);
        width = std::max(width, m_startButton->sizeHint().width());
    }
    m_startButton->setText(shown);
    m_startButton->setFixedWidth(width);
    m_closeButton->setFixedWidth(std::max(kButtonWidth, m_closeButton->sizeHint().width()));
}

void ZELActionCommandWidget::changeEvent(QEvent* event)
{
    JUXCustomDialog::changeEvent(event);
    // The test on m_startButton keeps a language event from touching the captions before the
    // widgets are built.
    if (event->type() == QEvent::LanguageChange && m_startButton)
        RetranslateUi();
}

// ---- Adapters -------------------------------------------------------------------------------

void ZELActionCommandWidget::SetNetworks(QDevListWidget* devList)
{
    m_devList = devList;
    // Waits before clearing: the wait runs an event loop, in which onNewNetwork may add rows.
    // Clearing afterwards and refilling from the device tree's list keeps such adapters from
    // appearing twice. The device tree can also disappear during the wait, hence the second test
    // of m_devList below.
    WaitForFirstEnumeration();
    m_adapterList->clear();
    if (m_devList) {
        for (const StructNetWork& adapter : m_devList->GetNetworkList())
            AddAdapterRow(adapter);
    }
    m_resultList->clear();
}

void ZELActionCommandWidget::WaitForFirstEnumeration()
{
    if (!m_devList || m_devList->IsFirstEnumFinished())
        return;
    // Guarded because the dialog is a child of the active window and can be destroyed with it
    // while the loop runs; the pointer is then null and the clean-up below is skipped.
    QPointer<JUXCustomLoadingDialog> loading = new JUXCustomLoadingDialog(QApplication::activeWindow());
    loading->SetLabelText(tr("Searching for the camera in the same subnet with the computer..."));
    loading->setModal(true);
    loading->show();

    // Waits in an event loop (no busy spin); a device tree that goes away ends the wait.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(20);
    // Capturing by reference is sound here because the loop and the timer are locals that live
    // until exec returns. The first check comes 20 ms after the start, the next ones at the same
    // interval.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!m_devList || m_devList->IsFirstEnumFinished())
            loop.quit();
    });
    poll.start();
    loop.exec();

    if (loading) {
        loading->close();
        loading->deleteLater();
    }
}

// Constructing the item with the list as its parent already appends it, and setItemWidget hands
// the check box to the list, so clearing the list disposes of both. New adapters start checked,
// which keeps the "all checked" case in onActionCommandTimer true until the user unchecks one.
void ZELActionCommandWidget::AddAdapterRow(const StructNetWork& adapter)
{
    auto* item = new QListWidgetItem(m_adapterList);
    item->setData(kAdapterRole, QVariant::fromValue(adapter));
    auto* check = new JUXCustomCheckBox(adapter.name, m_adapterList);
    check->setChecked(true);
    item->setSizeHint(check->sizeHint());
    m_adapterList->setItemWidget(item, check);
}

void ZELActionCommandWidget::onNewNetwork(QVariant oData)
{
    // A variant that holds another type is ignored; converting it would yield a default adapter
    // and an empty row.
    if (oData.userType() == qMetaTypeId<StructNetWork>())
        AddAdapterRow(oData.value<StructNetWork>());
}

// Null for a row outside the list or one without a check box; callers treat that as not checked.
JUXCustomCheckBox* ZELActionCommandWidget::AdapterCheckBox(int row) const
{
    QListWidgetItem* item = m_adapterList->item(row);
    return item ? qobject_cast<JUXCustomCheckBox*>(m_adapterList->itemWidget(item)) : nullptr;
}

QString ZELActionCommandWidget::AdapterBroadcast(const StructNetWork& adapter)
{
    if (adapter.addresses.isEmpty() || adapter.addresses.first().ip == kNoAddress)
        return QString();
    return QHostAddress(adapter.addresses.first().ip | 0xFFu).toString();
}

// ---- Inputs ---------------------------------------------------------------------------------

void ZELActionCommandWidget::onScheduledTimeChecked(int)
{
    UpdateScheduledRows();
}

void ZELActionCommandWidget::UpdateScheduledRows()
{
    const bool scheduled = m_scheduled->isChecked();
    m_benchmarkCaption->setVisible(scheduled);
    m_benchmarkField->setVisible(scheduled);
    m_delayCaption->setVisible(scheduled);
    m_delay->setVisible(scheduled);
}

// Periodic sending excludes acknowledgement: the box is cleared and locked, so the request goes
// out with a time-out of 0. Switching periodic off unlocks the box but does not check it again. A
// partially checked state counts as periodic.
void ZELActionCommandWidget::onDelaySendChecked(int nChecked)
{
    const bool periodic = nChecked != Qt::Unchecked;
    m_intervalCaption->setVisible(periodic);
    m_interval->setVisible(periodic);
    if (periodic)
        m_acknowledge->setChecked(false);
    m_acknowledge->setEnabled(!periodic && !m_sending);
}

bool ZELActionCommandWidget::ParseKey(const QString& text, quint32* value)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // Decimal is tried first, so digits alone are never read as hexadecimal: "10" is 10, "0x10" is
    // 16, and "1A" fails as decimal and becomes 26.
    qulonglong parsed = trimmed.toULongLong(&ok, 10);
    if (!ok) {
        QString digits = trimmed;
        if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            digits = digits.mid(2);
        // Requires at least one digit and nothing else, so a bare "0x" or a second prefix is
        // refused instead of being left to toULongLong.
        static const QRegularExpression hexDigits(QStringLiteral("^[0-9a-fA-F]+$"));
        if (hexDigits.match(digits).hasMatch())
            parsed = digits.toULongLong(&ok, 16);
    }
    // Parsing in 64 bits lets an oversized key be seen and refused: 4294967295 passes, while
    // 4294967296 fails instead of wrapping to 0.
    if (!ok || parsed > 0xFFFFFFFFull)
        return false;
    if (value)
        *value = quint32(parsed);
    return true;
}

// Stops at the first unreadable key and names it by its caption. Null pointers are allowed and
// make this a pure check, as OnStartSending uses it. On false, the keys before the bad one may
// already have been written, so the caller must drop all three.
bool ZELActionCommandWidget::ReadKeys(quint32* deviceKey, quint32* groupKey, quint32* groupMask)
{
    const std::pair<JUXCustomLineEdit*, JUXCustomLabel*> keys[] = {
        {m_deviceKey, m_deviceKeyCaption}, {m_groupKey, m_groupKeyCaption}, {m_groupMask, m_groupMaskCaption}};
    quint32* out[] = {deviceKey, groupKey, groupMask};
    for (int i = 0; i < 3; ++i) {
        if (!ParseKey(keys[i].first->text(), out[i])) {
            // A key that cannot be read is never sent as another value (such as 0).
            QFunction::ShowMessageBox(
                this, tr("%1 is invalid: enter a decimal number or a hexadecimal number from 0 to 0xFFFFFFFF.")
                          .arg(keys[i].second->text()),
                QString(), QString(), 3);
            return false;
        }
    }
    return true;
}

// ---- Sending --------------------------------------------------------------------------------

void ZELActionCommandWidget::SetSendingState(bool sending)
{
    m_sending = sending;
    m_startButton->setText(sending ? tr("Stop Sending") : tr("Start Sending"));
    for (QWidget* input : std::initializer_list<QWidget*>{m_adapterList, m_deviceKey, m_groupKey, m_groupMask,
                                                          m_scheduled, m_benchmarkField, m_delay, m_periodic,
                                                          m_interval, m_acknowledge})
        input->setEnabled(!sending);
}

void ZELActionCommandWidget::OnStartSending()
{
    if (m_sending) {
        SetSendingState(false);
        m_timer->stop();
        return;
    }
    // Checked before any state changes, so a bad key shows its message once and no timer is
    // started that would repeat it.
    if (!ReadKeys(nullptr, nullptr, nullptr))
        return;  // stays idle
    SetSendingState(true);
    if (m_periodic->isChecked()) {
        // The first periodic command goes out after one full interval, not at the click; with the
        // default value that is one second later.
        m_timer->start(m_interval->value());
        return;
    }
    // A single send runs to its end within this call, and the inputs are unlocked right after it,
    // whether or not it succeeded.
    onActionCommandTimer();
    SetSendingState(false);
}

// Index 0 acts like the start button, including stopping a run in progress; any other index hides
// the dialog.
void ZELActionCommandWidget::onButtonCliked(int nIndex)
{
    if (nIndex == 0)
        OnStartSending();
    else
        hide();
}

// Sends one command to each target and is used for both the timer and a single send. The widgets
// are read afresh on each call, and one request structure is reused for all targets, with only the
// address changing.
void ZELActionCommandWidget::onActionCommandTimer()
{
    WOX_ACTION_CMD_INFO request;
    std::memset(&request, 0, sizeof request);
    if (!ReadKeys(&request.nDeviceKey, &request.nGroupKey, &request.nGroupMask))
        return;
    const bool scheduled = m_scheduled->isChecked();
    request.bActionTimeEnable = scheduled ? 1u : 0u;
    request.nActionTime = 0;
    // With acknowledgement the request carries a 100 ms time-out; 0 stands for not asking for
    // answers.
    request.nTimeOut = m_acknowledge->isChecked() ? kAcknowledgeTimeoutMs : 0u;

    if (scheduled) {
        CameraTaskHold hold(m_benchmark.deviceId);
        if (!hold)
            return;  // no benchmark camera open: nothing is sent
        // The latch command copies the camera's running clock into GevTimestampValue, so it has to
        // run before the read; otherwise the value would be that of an earlier latch. A latched
        // value of 5000000 with the default delay of 20 gives an action time of 5000020.
        hold.task()->SetCommandNodeValue(QStringLiteral("GevTimestampControlLatch"));
        WOX_CC_INTVALUE_EX stamp;
        std::memset(&stamp, 0, sizeof stamp);
        if (hold.task()->GetLongLongNodeValue(QStringLiteral("GevTimestampValue"), &stamp))
            request.nActionTime = stamp.nCurValue + qint64(m_delay->value());
    }

    QStringList targets;
    int checked = 0;
    for (int row = 0; row < m_adapterList->count(); ++row) {
        JUXCustomCheckBox* box = AdapterCheckBox(row);
        checked += box && box->isChecked() ? 1 : 0;
    }
    // When all adapters are checked, or none are listed, one global broadcast replaces the
    // separate ones. With three rows and two checked, two subnet broadcasts are sent; with three
    // rows and none checked, the target list stays empty and nothing goes out.
    if (m_adapterList->count() == 0 || checked == m_adapterList->count()) {
        targets << QString::fromLatin1(kBroadcastAll);
    } else {
        for (int row = 0; row < m_adapterList->count(); ++row) {
            JUXCustomCheckBox* box = AdapterCheckBox(row);
            if (!box || !box->isChecked())
                continue;
            const StructNetWork adapter = m_adapterList->item(row)->data(kAdapterRole).value<StructNetWork>();
            const QString target = AdapterBroadcast(adapter);
            if (target.isEmpty()) {
                EVLOG_AT(3, "ZEL", "ZELActionCommandWidget::onActionCommandTimer",
                         "Adapter %s has no IPv4 address; skipped.", qPrintable(adapter.name));
                continue;
            }
            targets << target;
        }
    }

    for (const QString& target : targets) {
        // The request keeps only a pointer into this array, so the array must stay alive until the
        // call below has returned.
        const QByteArray address = target.toLatin1();
        request.pBroadcastAddress = address.constData();
        WOX_ACTION_CMD_RESULT_LIST results;
        std::memset(&results, 0, sizeof results);
        const int status = WOX_GIGE_IssueActionCommand(&request, &results);
        // A failed target is reported and the loop moves on, so the remaining adapters still get
        // their command.
        if (status != 0) {
            EVLOG_AT(5, "ZEL", "ZELActionCommandWidget::onActionCommandTimer",
                     "IssueActionCommand failed.0x%x [Target:%s]", unsigned(status), address.constData());
            QFunction::ShowMessageBox(this, tr("Failed to send action command.%1").arg(errorCodeText(status)),
                                      QString(), QString(), 3);
            continue;
        }
        for (quint32 i = 0; i < results.nNumResults && results.pResults; ++i) {
            const WOX_ACTION_CMD_RESULT& result = results.pResults[i];
            // The length is bounded by the field's size, so an address that fills the field
            // without a terminating zero is not read past its end.
            const QString device = QString::fromLatin1(
                result.strDeviceAddress, int(strnlen(result.strDeviceAddress, sizeof result.strDeviceAddress)));
            AppendResult(ResultLine(device, result.nStatus));
        }
    }
}

QString ZELActionCommandWidget::ResultLine(const QString& address, int status)
{
    return tr("[%1] Status:%2").arg(address, status == 0 ? QStringLiteral("OK") : errorCodeText(status));
}

void ZELActionCommandWidget::AppendResult(const QString& line)
{
    // Drops the oldest lines until there is room for one more, so a long periodic run cannot grow
    // the list beyond kMaxResultLines. takeItem gives up the list's ownership, which is why the
    // item is deleted here.
    while (m_resultList->count() >= kMaxResultLines)
        delete m_resultList->takeItem(0);
    auto* item = new QListWidgetItem(line, m_resultList);
    item->setSizeHint(QSize(60, 25));
    m_resultList->scrollToBottom();
}

// ---- Benchmark camera -----------------------------------------------------------------------

void ZELActionCommandWidget::onBindBtn()
{
    if (!m_devList)
        return;
    QVector<StructNetWork> adapters;
    // The picker is given only the checked adapters, along with the device tree's full camera
    // list.
    for (int row = 0; row < m_adapterList->count(); ++row) {
        JUXCustomCheckBox* box = AdapterCheckBox(row);
        if (box && box->isChecked())
            adapters.append(m_adapterList->item(row)->data(kAdapterRole).value<StructNetWork>());
    }
    ZELCamSelecteWidget picker(this);
    picker.SetDeviceList(adapters, m_devList->GetDeviceInfoList());
    if (picker.exec(false) != 1)
        return;  // cancelled: the previous choice stays
    // Stored only after the picker was accepted; the next scheduled send looks the camera up by
    // this device id. The tool tip repeats the text for cases where the field is too narrow to
    // show it.
    m_benchmark = picker.GetSelectedDevice();
    const QString text = ZELCamSelecteWidget::CameraText(m_benchmark);
    m_benchmarkField->setText(text);
    m_benchmarkField->setToolTip(text);
}

#include "moc_ZELActionCommandWidget.cpp"
