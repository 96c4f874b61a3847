/*
 * Refreshes the feature tree's items from the camera on a worker thread, one pass at a time.
 * SetCameraData supplies the nodes, items and name lists; PrepareRun settles what happens to a
 * running pass and stores mode and flags, after which the thread can be started. The pass copies
 * its settings under m_dataLock, goes through the chosen items and ends with sigThreadEnd. For
 * each item the flags decide whether availability, value, lock and tooltip are renewed, and values
 * and texts are stored under CTreeItem's tree lock. Setting m_stop and a camera index of -1 cuts a
 * pass short.
 */
#include "QGetFeaturesThread.h"

#include "CTreeItem.h"
#include "CTreeItemValue.h"
#include "CameraTaskHold.h"
#include "QCameraTask.h"
#include "QFunction.h"
#include "QLocalCfg.h"
#include "ZELInterface.h"

#include <QColor>
#include <QMutexLocker>

#include <cstring>

namespace {
// GenICam access modes the camera reports.
constexpr uint32_t kAccessWriteOnly = 2;
constexpr uint32_t kAccessReadOnly = 3;
constexpr uint32_t kAccessReadWrite = 4;

const QColor kGrey(119, 119, 112);
const QColor kBlack(0, 0, 0);

QString grey(const QString& text)
{
    return QFunction::ToHtmlLogLine(text, kGrey);
}
QString black(const QString& text)
{
    return QFunction::ToHtmlLogLine(text, kBlack);
}
}  // namespace

QGetFeaturesThread::QGetFeaturesThread(QObject* parent)
    : QThread(parent)
{
}

// A QThread must not be destroyed while it runs. Setting the stop flag and dropping the index
// first lets the wait end after the current item instead of the whole pass.
QGetFeaturesThread::~QGetFeaturesThread()
{
    m_stop = true;
    m_cameraIndex = -1;
    EndPass();
}

// Blocks the caller until run() has returned, so it must not be called with m_dataLock held, which
// the pass needs.
void QGetFeaturesThread::EndPass()
{
    quit();
    wait();
}

// Copies everything under the lock, but the items are bare pointers and a running pass works from
// its own list of them. Handing over new ones does not make it let go of the old: a pass has to be
// ended before its items are deleted. The index is kept twice because a cut overwrites
// m_cameraIndex with -1.
void QGetFeaturesThread::SetCameraData(int cameraIndex, const QMap<QString, QDomElement>& nodeMap,
                                       const QMap<QString, CTreeItem*>& items, const QStringList& list2,
                                       const QStringList& list3)
{
    QMutexLocker guard(&m_dataLock);
    m_cameraIndex = cameraIndex;
    m_savedCameraIndex = cameraIndex;
    m_nodes = nodeMap;
    m_items = items;
    m_list2 = list2;
    m_list3 = list3;
}

// Must return true before the thread is started; false means the request is dropped. CanRestart
// comes before the lock because it may wait for a pass that needs the same lock.
bool QGetFeaturesThread::PrepareRun(uint32_t mode, const QStringList& list1, uint32_t flags)
{
    if (!CanRestart(mode))
        return false;
    m_passEnded = false;
    QMutexLocker guard(&m_dataLock);
    if (mode == FEATURE_REFRESH_LIST)
        m_list1 = list1;
    m_mode = mode;
    m_flags = flags;
    if (QLocalCfg* settings = QLocalCfg::GetInstance())
        m_userLevel = settings->GetUserLevel();
    return true;
}

// Undoes a cut once the pass is over: without the reset the next pass would return at once.
void QGetFeaturesThread::WaitForPass()
{
    EndPass();
    m_stop = false;
    m_cameraIndex = m_savedCameraIndex.load();
}

// Decides between refusing the request, waiting the running pass out and cutting it short. A full
// pass refuses another full or no-cache request; a no-cache pass refuses its like and is cut for a
// full one; a locked pass is cut for another locked one. Other pairs of these modes wait. True
// means that no pass is running any more.
bool QGetFeaturesThread::CanRestart(uint32_t newMode)
{
    // Stays set after Stop(true, true) until a Stop call with false lifts it, so no request gets
    // through in between.
    if (m_stop)
        return false;
    if (!isRunning())
        return true;
    // A pass that has signalled its end has had its last look at the settings, and its end
    // may have been handled already: a request left to it would be lost.
    if (m_passEnded) {
        WaitForPass();
        return true;
    }
    bool cut = false;
    switch (m_mode.load()) {
    case FEATURE_REFRESH_ALL:
        if (newMode == FEATURE_REFRESH_ALL || newMode == FEATURE_REFRESH_NO_CACHE)
            return false;
        break;
    case FEATURE_REFRESH_LIST:
        break;
    case FEATURE_REFRESH_LOCKED:
        cut = newMode == FEATURE_REFRESH_LOCKED;
        break;
    case FEATURE_REFRESH_NO_CACHE:
        if (newMode == FEATURE_REFRESH_NO_CACHE)
            return false;
        cut = newMode == FEATURE_REFRESH_ALL;
        break;
    default:
        cut = true;
        break;
    }
    if (cut) {
        // The flag ends the loop between items; the index of -1 also turns away reference tests
        // still due within the current item.
        m_stop = true;
        m_cameraIndex = -1;
    }
    WaitForPass();
    return true;
}

// With stop false this only lifts an earlier stop and starts nothing. With abandon the pass is cut
// and further requests stay refused until then; without it the pass is waited out and the flags
// stay as they were.
void QGetFeaturesThread::Stop(bool stop, bool abandon)
{
    if (!stop) {
        m_stop = false;
        m_cameraIndex = m_savedCameraIndex.load();
        return;
    }
    if (abandon) {
        m_stop = true;
        m_cameraIndex = -1;
    }
    EndPass();
}

// Level 0 shows the widest set and 2 the narrowest: an "Expert" feature is shown at 0 and 1 but
// not at 2. An empty visibility counts as shown at any level and "Invisible" at none; an unknown
// level shows only features with an empty one.
bool QGetFeaturesThread::IsShownAtLevel(const QString& visibility, int level)
{
    if (visibility.isEmpty())
        return true;
    if (visibility == QLatin1String("Invisible"))
        return false;
    switch (level) {
    case 0:
        return visibility == QLatin1String("Guru") || visibility == QLatin1String("Expert")
            || visibility == QLatin1String("Beginner");
    case 1:
        return visibility == QLatin1String("Expert") || visibility == QLatin1String("Beginner");
    case 2:
        return visibility == QLatin1String("Beginner");
    default:
        return false;
    }
}

bool QGetFeaturesThread::IsSupportedType(const QString& type)
{
    static const QStringList types{QStringLiteral("Category"), QStringLiteral("Boolean"),
                                   QStringLiteral("Command"),  QStringLiteral("Integer"),
                                   QStringLiteral("IntReg"),   QStringLiteral("Enumeration"),
                                   QStringLiteral("Float"),    QStringLiteral("StringReg")};
    return type.isEmpty() || types.contains(type);
}

void QGetFeaturesThread::run()
{
    RunPass();
}

void QGetFeaturesThread::RunPass()
{
    // Leaves without sigThreadEnd; a pass cut later, inside the loop, still emits it.
    if (m_stop)
        return;
    QList<CTreeItem*> items;
    uint32_t flags = 0;
    int userLevel = 0;
    {
        QMutexLocker guard(&m_dataLock);
        flags = m_flags;
        userLevel = m_userLevel;
        const uint32_t mode = m_mode;
        if (mode == FEATURE_REFRESH_ALL) {
            items = m_items.values();  // key order
        } else if (mode <= FEATURE_REFRESH_NO_CACHE) {
            // NO_CACHE has to stay the largest of these modes: a value above it is taken as
            // unknown, and a new one below it would be given m_list3.
            const QStringList& names = mode == FEATURE_REFRESH_LIST ? m_list1
                                     : mode == FEATURE_REFRESH_LOCKED ? m_list2
                                                                       : m_list3;
            for (const QString& name : names) {
                if (CTreeItem* item = m_items.value(name))
                    items.append(item);
            }
        } else {
            // The lock is released before the signal so that no slot runs with it held.
            guard.unlock();
            m_passEnded = true;
            emit sigThreadEnd();
            return;
        }
    }
    for (CTreeItem* item : items) {
        if (m_stop)
            break;
        RefreshItem(item, flags, userLevel);
    }
    m_lastPassLevel = userLevel;
    m_lastPassFlags = flags;
    // Set before the signal: once the end may have been handled, CanRestart has to see that this
    // pass can take no more requests.
    m_passEnded = true;
    emit sigThreadEnd();
}

// Reads the node a reference names and takes any non-zero value as true. emptyResult stands in
// when the XML has no such reference: true for implemented and available, false for locked. A
// failed read or a lost camera gives false, that is, not available or not locked.
bool QGetFeaturesThread::ReferenceTest(QCameraTask* task, const QString& reference, bool emptyResult) const
{
    if (reference.isEmpty())
        return emptyResult;
    if (!task || m_cameraIndex.load() < 0)
        return false;
    WOX_CC_INTVALUE value;
    std::memset(&value, 0, sizeof value);
    return task->GetIntegerNodeValue(reference, &value) && value.nCurValue != 0;
}

// The steps build on each other: availability comes first because the shown-value test reads it,
// then the value, and the lock state and tooltip last.
void QGetFeaturesThread::RefreshItem(CTreeItem* item, uint32_t flags, int userLevel)
{
    CTreeItemValue* holder = item ? item->GetItemValue() : nullptr;
    if (!holder)
        return;
    const QString name = holder->name;
    QDomElement node;
    {
        QMutexLocker guard(&m_dataLock);
        node = m_nodes.value(name);
    }
    if (node.isNull())
        return;

    QString streamable = QStringLiteral("No");
    bool readOnly = false;
    QString pIsImplemented, pIsAvailable, pIsLocked, representation;
    bool available = true;
    CameraTaskHold hold(m_cameraIndex.load());

    if (flags & (FEATURE_UPDATE_AVAILABILITY | FEATURE_UPDATE_LOCK)) {
        if (!hold || m_cameraIndex.load() < 0)
            return;
        const uint32_t access = hold.task()->GetNodeAccessMode(name);
        item->SetVisibility(QStringLiteral("Beginner"));
        if (access == kAccessReadOnly) {
            readOnly = true;
        } else if (access != kAccessWriteOnly && access != kAccessReadWrite) {
            item->SetVisibility(QStringLiteral("Invisible"));
            item->SetAvailable(false);
            return;
        }
        // Many cameras describe a feature by its ToolTip alone: that is its description then.
        bool described = false;
        QString toolTip;
        for (QDomElement child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            const QString tag = child.tagName();
            if (tag == QLatin1String("DisplayName") || tag == QLatin1String("Description")) {
                std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
                (tag == QLatin1String("DisplayName") ? holder->displayName : holder->description) = child.text();
                described = described || tag == QLatin1String("Description");
            } else if (tag == QLatin1String("ToolTip")) {
                toolTip = child.text().trimmed();
            } else if (tag == QLatin1String("Streamable")) {
                streamable = child.text();
            } else if (tag == QLatin1String("Visibility")) {
                item->SetVisibility(child.text());
            } else if (tag == QLatin1String("pIsImplemented")) {
                pIsImplemented = child.text();
            } else if (tag == QLatin1String("pIsAvailable")) {
                pIsAvailable = child.text();
            } else if (tag == QLatin1String("pIsLocked")) {
                pIsLocked = child.text();
            } else if (tag == QLatin1String("Representation")) {
                representation = child.text();
            }
        }
        if (!described && !toolTip.isEmpty()) {
            std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
            holder->description = toolTip;
        }
        // An unavailable feature is only locked further down, while one that is not implemented or
        // of an unsupported type is hidden.
        available = ReferenceTest(hold.task(), pIsAvailable, true);
        if (flags & FEATURE_UPDATE_AVAILABILITY) {
            if (!IsSupportedType(item->GetType()) || !ReferenceTest(hold.task(), pIsImplemented, true)) {
                item->SetVisibility(QStringLiteral("Invisible"));
                item->SetAvailable(false);
                return;
            }
            item->SetAvailable(IsShownAtLevel(item->GetVisibility(), userLevel));
        }
    }

    // Shown values are read only for items left available above, which spares the camera the
    // hidden ones; FEATURE_UPDATE_VALUE reads without that test.
    if ((flags & FEATURE_UPDATE_VALUE) || ((flags & FEATURE_UPDATE_SHOWN_VALUE) && item->IsAvailable())) {
        if (hold && m_cameraIndex.load() >= 0)
            ReadValue(item, hold.task(), node);
    }

    if (flags & FEATURE_UPDATE_LOCK) {
        const bool locked = ReferenceTest(hold.task(), pIsLocked, false);
        if (item->GetType() == QLatin1String("Integer")) {
            std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
            if (auto* h = dynamic_cast<CTreeIntergerItemValue*>(holder))
                h->representation = representation;
        }
        item->SetLocked(!available || locked || readOnly);
        // Built before the lock is taken because it may ask the camera about enum entries, and the
        // tree would be held up for that long.
        const QString tip = BuildToolTip(item, hold.task(), node, streamable);
        std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
        holder->toolTip = tip;
    }
}

// Each branch asks the camera first and takes the tree lock only to store the result, so a slow
// camera does not hold up the tree. A failed read leaves the old value in place. Category, Command
// and IntReg have no branch and read nothing.
void QGetFeaturesThread::ReadValue(CTreeItem* item, QCameraTask* task, const QDomElement& node)
{
    CTreeItemValue* holder = item->GetItemValue();
    const QString type = item->GetType();
    const QString name = holder->name;
    if (type == QLatin1String("Boolean")) {
        bool value = false;
        if (!task->GetBoolNodeValue(name, &value))
            return;
        std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
        if (auto* h = dynamic_cast<CTreeBooleanItemValue*>(holder))
            h->value = value;
    } else if (type == QLatin1String("Integer")) {
        WOX_CC_INTVALUE_EX value;
        std::memset(&value, 0, sizeof value);
        if (!task->GetLongLongNodeValue(name, &value))
            return;
        int64_t minimum = value.nMin;
        // Unsigned arithmetic wraps where signed would overflow: 9223372036854775807 + 1 gives
        // 9223372036854775808, which is also the unsigned form of the lowest int64_t. Bounds of 0
        // and -1, the full unsigned range, match as well.
        int64_t maximum = value.nMax;
        // A node reporting the whole 64-bit range shows its value as both bounds.
        if (uint64_t(minimum) == uint64_t(maximum) + 1u)
            minimum = maximum = value.nCurValue;
        std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
        if (auto* h = dynamic_cast<CTreeIntergerItemValue*>(holder)) {
            h->value = value.nCurValue;
            h->minimum = minimum;
            h->maximum = maximum;
            h->increment = value.nInc;
        }
    } else if (type == QLatin1String("Enumeration")) {
        WOX_CC_ENUMVALUE value;
        std::memset(&value, 0, sizeof value);
        if (!task->GetEnumNodeValue(name, &value))
            return;
        QMap<int32_t, QString> entries;
        QStringList names;
        for (QDomElement entry = node.firstChildElement(QStringLiteral("EnumEntry")); !entry.isNull();
             entry = entry.nextSiblingElement(QStringLiteral("EnumEntry"))) {
            const QString entryName = entry.attribute(QStringLiteral("Name"));
            const int32_t entryValue = ZELInterface::string2Int(entry.firstChildElement(QStringLiteral("Value")).text());
            const bool keep = ReferenceTest(task, entry.firstChildElement(QStringLiteral("pIsImplemented")).text(), true)
                && ReferenceTest(task, entry.firstChildElement(QStringLiteral("pIsAvailable")).text(), true)
                && !ReferenceTest(task, entry.firstChildElement(QStringLiteral("pIsLocked")).text(), false);
            if (!keep)
                continue;
            // Entries sharing a value collapse to the last name read, while the name list keeps
            // document order and drops repeats.
            entries.insert(entryValue, entryName);
            if (!names.contains(entryName))
                names.append(entryName);
        }
        std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
        if (auto* h = dynamic_cast<CTreeEnumationItemValue*>(holder)) {
            h->currentValue = int32_t(value.nCurValue);
            h->entries = entries;
            h->entryNames = names;
        }
    } else if (type == QLatin1String("Float")) {
        WOX_CC_FLOATVALUE value;
        std::memset(&value, 0, sizeof value);
        if (!task->GetFloatNodeValue(name, &value))
            return;
        std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
        if (auto* h = dynamic_cast<CTreeFloatItemValue*>(holder)) {
            h->value = value.fCurValue;
            h->minimum = value.fMin;
            h->maximum = value.fMax;
        }
    } else if (type == QLatin1String("StringReg")) {
        QString text;
        int64_t maxLength = 0;
        if (!task->GetStringNodeValue(name, &text, &maxLength))
            return;
        std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
        if (auto* h = dynamic_cast<CTreeStringItemValue*>(holder)) {
            h->value = text;
            h->maxLength = uint32_t(maxLength);
        }
    }
}

// Puts the tooltip together from the XML and from the limits that ReadValue stored, so it has to
// run after the value has been read.
QString QGetFeaturesThread::BuildToolTip(CTreeItem* item, QCameraTask* task, const QDomElement& node,
                                         const QString& streamable)
{
    const CTreeItemValue* holder = item->GetItemValue();
    QString name, description;
    {
        std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
        name = holder->name;
        description = holder->description;
    }
    const QString nodeName = node.attribute(QStringLiteral("Name"));
    QString nameSpace = node.attribute(QStringLiteral("NameSpace"));
    if (nameSpace.isEmpty())
        nameSpace = QStringLiteral("Standard");
    const QString tag = node.tagName();
    const QString nl = QStringLiteral("\n");

    QString info;
    static const QStringList kNoInfo{QStringLiteral("GevCurrentIPAddress"), QStringLiteral("GevCurrentSubnetMask"),
                                     QStringLiteral("GevCurrentDefaultGateway")};
    if (!kNoInfo.contains(name)) {
        info = grey(nl);
        if (tag == QLatin1String("Integer")) {
            static const QStringList kNoLimits{
                QStringLiteral("GevPersistentIPAddress"), QStringLiteral("GevPersistentSubnetMask"),
                QStringLiteral("GevPersistentDefaultGateway"), QStringLiteral("GevSCDA"), QStringLiteral("GevSCSP")};
            int64_t minimum = 0, maximum = 0, increment = 0;
            {
                std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
                if (auto* h = dynamic_cast<const CTreeIntergerItemValue*>(holder)) {
                    minimum = h->minimum;
                    maximum = h->maximum;
                    increment = h->increment;
                }
            }
            if (!kNoLimits.contains(name))
                info += QStringLiteral("Min:%1Max:%2")
                            .arg(grey(QString::number(minimum) + nl), grey(QString::number(maximum) + nl));
            if (increment > 0)
                info += QStringLiteral("Inc:%1").arg(grey(QString::number(increment) + nl));
        } else if (tag == QLatin1String("Enumeration")) {
            for (QDomElement entry = node.firstChildElement(QStringLiteral("EnumEntry")); !entry.isNull();
                 entry = entry.nextSiblingElement(QStringLiteral("EnumEntry"))) {
                // Unlike in ReadValue, pIsLocked is not asked, so a locked entry is missing from
                // the choices but still described here.
                if (!ReferenceTest(task, entry.firstChildElement(QStringLiteral("pIsImplemented")).text(), true)
                    || !ReferenceTest(task, entry.firstChildElement(QStringLiteral("pIsAvailable")).text(), true))
                    continue;
                const QString entryName = entry.attribute(QStringLiteral("Name"));
                const QDomElement visibility = entry.firstChildElement(QStringLiteral("Visibility"));
                info += QStringLiteral("%1Enum Entry Name:%2Enum Entry Value:%3Name Space:%4Visibility:%5")
                            .arg(grey(nl + entryName + nl), grey(entryName + nl),
                                 grey(entry.firstChildElement(QStringLiteral("Value")).text() + nl),
                                 grey(entry.attribute(QStringLiteral("NameSpace")) + nl),
                                 grey((visibility.isNull() ? QStringLiteral("Beginner") : visibility.text()) + nl));
            }
        } else if (tag == QLatin1String("Float")) {
            float minimum = 0, maximum = 0;
            {
                std::lock_guard<std::recursive_mutex> guard(CTreeItem::TreeLock());
                if (auto* h = dynamic_cast<const CTreeFloatItemValue*>(holder)) {
                    minimum = h->minimum;
                    maximum = h->maximum;
                }
            }
            // Limits appear only if the top is above 0.0001: 0 to 10 is printed, an unfilled 0 to
            // 0 is not.
            if (double(maximum) > 0.0001)
                info += QStringLiteral("Min:%1Max:%2")
                            .arg(grey(QString::number(double(minimum), 'g', 6) + nl),
                                 grey(QString::number(double(maximum), 'g', 6) + nl));
        }
    }
    description.replace(QLatin1Char('"'), QLatin1Char('\''));
    // One arg() call fills all eight places at once, so a "%4" inside a description is left as it
    // is. info comes last and is empty for the three address features in kNoInfo.
    return QStringLiteral("%1%2Node Name:%3Type:%4Name Space:%5Visibility:%6Streamable:%7%8")
        .arg(grey(nodeName + nl), description + black(QStringLiteral("\n\n")), grey(nodeName + nl), grey(tag + nl),
             grey(nameSpace + nl), grey(item->GetVisibility() + nl), grey(streamable + nl), info);
}
