#include "SysInfoReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QTextStream>
#include <QtGlobal>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr qint64 kBytesPerMegabyte = 0x100000;
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;  // /proc/cpuinfo of a large machine fits

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(file.read(kMaxFileBytes)).split(QLatin1Char('\n'));
}

// "key : value" lines of /proc files; the key is compared without its padding.
QString fieldValue(const QString& line, const QString& key, bool* matched)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    *matched = colon > 0 && line.left(colon).trimmed() == key;
    return *matched ? line.mid(colon + 1).trimmed() : QString();
}

QString unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
        value.endsWith(value.at(0))) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

QString readTrimmed(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// RandR 1.3 names the primary output and reads the current set-up without probing the outputs.
constexpr uint32_t kRandrMajor = 1;
constexpr uint32_t kRandrMinor = 3;

template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
XReply<Reply> own(Reply* reply)
{
    return XReply<Reply>(reply, &std::free);
}

// The sizes of the monitors lit on one X screen: each CRTC that drives a connected output,
// once however many outputs mirror it, the primary output's first. A CRTC's size is its
// mode turned as the monitor is, the pixels the user has.
QList<QSize> randrSizes(xcb_connection_t* connection, xcb_window_t root)
{
    QList<QSize> sizes;
    const auto resources = own(xcb_randr_get_screen_resources_current_reply(
        connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
    if (!resources)
        return sizes;
    const auto primary =
        own(xcb_randr_get_output_primary_reply(connection, xcb_randr_get_output_primary(connection, root), nullptr));
    const xcb_randr_output_t primaryOutput = primary ? primary->output : xcb_randr_output_t(XCB_NONE);
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int outputCount = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    QList<xcb_randr_crtc_t> seen;
    for (int i = 0; i < outputCount; ++i) {
        const auto output = own(xcb_randr_get_output_info_reply(
            connection, xcb_randr_get_output_info(connection, outputs[i], resources->config_timestamp), nullptr));
        if (!output || output->connection != XCB_RANDR_CONNECTION_CONNECTED || output->crtc == XCB_NONE ||
            seen.contains(output->crtc))
            continue;
        const auto crtc = own(xcb_randr_get_crtc_info_reply(
            connection, xcb_randr_get_crtc_info(connection, output->crtc, resources->config_timestamp), nullptr));
        if (!crtc || crtc->mode == XCB_NONE || crtc->width == 0 || crtc->height == 0)
            continue;
        seen.append(output->crtc);
        const QSize size(crtc->width, crtc->height);
        if (outputs[i] == primaryOutput)
            sizes.prepend(size);
        else
            sizes.append(size);
    }
    return sizes;
}

}  // namespace

SysInfoReader::SysInfoReader(const QString& rootPrefix)
    : m_prefix(rootPrefix), m_architecture(QSysInfo::currentCpuArchitecture())
{
}

QString SysInfoReader::processorName() const
{
    // x86 names the model "model name"; ARM and others use one of the later keys.
    const QStringList lines = readLines(m_prefix + QStringLiteral("/proc/cpuinfo"));
    for (const QString& key : {QStringLiteral("model name"), QStringLiteral("Model"), QStringLiteral("cpu model"),
                               QStringLiteral("cpu"), QStringLiteral("Hardware")}) {
        for (const QString& line : lines) {
            bool matched = false;
            const QString value = fieldValue(line, key, &matched);
            if (matched && !value.isEmpty()) {
                return value;
            }
        }
    }
    return QString();
}

int SysInfoReader::processorCount() const
{
    int count = 0;
    for (const QString& line : readLines(m_prefix + QStringLiteral("/proc/cpuinfo"))) {
        bool matched = false;
        fieldValue(line, QStringLiteral("processor"), &matched);
        count += matched ? 1 : 0;
    }
    return count;
}

QString SysInfoReader::availableMemory() const
{
    for (const QString& line : readLines(m_prefix + QStringLiteral("/proc/meminfo"))) {
        bool matched = false;
        const QString value = fieldValue(line, QStringLiteral("MemAvailable"), &matched);
        if (!matched) {
            continue;
        }
        const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        const qint64 kib = parts.value(0).toLongLong(&ok);
        if (!ok || kib < 0 || parts.value(1) != QLatin1String("kB")) {
            return QString();
        }
        return QString::number(kib * 1024 / kBytesPerMegabyte) + QStringLiteral("MB");
    }
    return QString();
}

QString SysInfoReader::byteOrder()
{
    // The tool's own words, in the interface language as "Not Supported" is.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    return QCoreApplication::translate("SysInfoGroup", "Little Endian");
#else
    return QCoreApplication::translate("SysInfoGroup", "Big Endian");
#endif
}

QString SysInfoReader::operatingSystem() const
{
    QString name;
    QString fallbackName;
    QString version;
    for (const QString& line : readLines(m_prefix + QStringLiteral("/etc/os-release"))) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            continue;
        }
        const QString key = line.left(eq).trimmed();
        if (key == QLatin1String("PRETTY_NAME")) {
            name = unquote(line.mid(eq + 1));
        } else if (key == QLatin1String("NAME")) {
            fallbackName = unquote(line.mid(eq + 1));
        } else if (key == QLatin1String("VERSION")) {
            version = unquote(line.mid(eq + 1));
        }
    }
    if (name.isEmpty()) {
        name = (fallbackName + QLatin1Char(' ') + version).trimmed();
    }
    const bool is64 = m_architecture.contains(QLatin1String("64")) || m_architecture == QLatin1String("s390x");
    const QString architecture = is64 ? QStringLiteral("64-Bit") : QStringLiteral("32-Bit");
    const QString build = readTrimmed(m_prefix + QStringLiteral("/proc/sys/kernel/osrelease"));
    return name + QStringLiteral(" (") + architecture + QStringLiteral(")") + QStringLiteral(" (Build %1)").arg(build);
}

namespace {

// "driver (vendor:device)" of a device folder in sysfs; the ids alone without a driver, the
// driver alone without ids; empty when the folder tells neither.
QString describeDevice(const QString& device)
{
    const QString driver = QFileInfo(QFileInfo(device + QStringLiteral("/driver")).symLinkTarget()).fileName();
    QString vendor = readTrimmed(device + QStringLiteral("/vendor"));
    QString model = readTrimmed(device + QStringLiteral("/device"));
    vendor.remove(QStringLiteral("0x"));
    model.remove(QStringLiteral("0x"));
    if (vendor.isEmpty() || model.isEmpty())
        return driver;
    const QString ids = vendor + QLatin1Char(':') + model;
    return driver.isEmpty() ? ids : driver + QStringLiteral(" (") + ids + QLatin1Char(')');
}

}  // namespace

QString SysInfoReader::graphicsChipset() const
{
    // The first display card the kernel drives: its driver and PCI ids, e.g. "i915 (8086:3e92)".
    const QDir drm(m_prefix + QStringLiteral("/sys/class/drm"));
    static const QRegularExpression card(QStringLiteral("^card\\d+$"));
    QStringList cards = drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System).filter(card);
    std::sort(cards.begin(), cards.end(), [](const QString& a, const QString& b) {
        return a.mid(4).toInt() < b.mid(4).toInt();
    });
    for (const QString& name : cards) {
        const QString text = describeDevice(drm.filePath(name) + QStringLiteral("/device"));
        if (!text.isEmpty())
            return text;
    }
    // A display controller on the PCI bus that no graphics driver took (none installed, or
    // the card handed to a virtual machine): still the machine's chipset, by its ids.
    const QDir pci(m_prefix + QStringLiteral("/sys/bus/pci/devices"));
    for (const QString& name : pci.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString device = pci.filePath(name);
        // Base class 0x03: VGA, XGA, 3D and other display controllers.
        if (!readTrimmed(device + QStringLiteral("/class")).startsWith(QLatin1String("0x03")))
            continue;
        const QString text = describeDevice(device);
        if (!text.isEmpty())
            return text;
    }
    return QString();
}

QList<QSize> SysInfoReader::xScreenSizes(const QByteArray& display)
{
    int defaultScreen = 0;
    xcb_connection_t* connection = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &defaultScreen);
    if (!connection)
        return {};
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return {};
    }
    bool randr = false;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_randr_id);
    if (extension && extension->present) {
        const auto version = own(xcb_randr_query_version_reply(
            connection, xcb_randr_query_version(connection, kRandrMajor, kRandrMinor), nullptr));
        randr = version && (version->major_version > kRandrMajor ||
                            (version->major_version == kRandrMajor && version->minor_version >= kRandrMinor));
    }
    QList<QSize> sizes;
    int index = 0;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem;
         xcb_screen_next(&it), ++index) {
        QList<QSize> screen = randr ? randrSizes(connection, it.data->root) : QList<QSize>();
        // A server without RandR, or with every monitor off: the screen's own size.
        if (screen.isEmpty())
            screen.append(QSize(it.data->width_in_pixels, it.data->height_in_pixels));
        if (index == defaultScreen)
            sizes = screen + sizes;
        else
            sizes += screen;
    }
    xcb_disconnect(connection);
    return sizes;
}

QString SysInfoReader::screenResolution()
{
    // Asked of the X server itself: Qt's screens are in logical pixels, and their size times
    // the scale factor is off by rounding whenever the factor is not a whole number.
    QList<QSize> sizes;
    if (QGuiApplication::platformName() == QLatin1String("xcb") || !qEnvironmentVariableIsEmpty("DISPLAY"))
        sizes = xScreenSizes();
    if (sizes.isEmpty()) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QSize size = screen->size() * screen->devicePixelRatio();
            if (screen == primary)
                sizes.prepend(size);
            else
                sizes.append(size);
        }
    }
    QStringList texts;
    for (const QSize& size : sizes)
        texts << QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    return texts.join(QStringLiteral(", "));
}
