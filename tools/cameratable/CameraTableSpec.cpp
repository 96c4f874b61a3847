/*
 * Holds the fixed description of the camera table for each of three tools, and the rules that turn
 * a device state into a row status, its text and its icon. The table window reads its columns,
 * sort range and look from the description, and passes each camera's state through the status
 * functions when it fills a row. The descriptions are built once and never change, while the
 * camera limit is read from an ini file on each call.
 */
#include "CameraTableSpec.h"

#include "ZELInterface.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

// Column labels and status texts are translated in the context of the tools' windows
// ("MainWidget"), where the window translates them.
const CameraTableSpec& cameraTableSpec(CameraToolKind kind)
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const CameraTableSpec ip = [] {
        CameraTableSpec s;
        s.columns = {{"", 28},
                     {QT_TRANSLATE_NOOP("MainWidget", "Model Name"), 105},
                     {QT_TRANSLATE_NOOP("MainWidget", "Device User ID"), 90},
                     {QT_TRANSLATE_NOOP("MainWidget", "Serial Number"), 90},
                     {QT_TRANSLATE_NOOP("MainWidget", "MAC Address"), 115},
                     {QT_TRANSLATE_NOOP("MainWidget", "Status"), 104},
                     {QT_TRANSLATE_NOOP("MainWidget", "IP Configuration"), 115},
                     {QT_TRANSLATE_NOOP("MainWidget", "IP Address"), 100},
                     {QT_TRANSLATE_NOOP("MainWidget", "Config Status"), 90}};
        // Column numbers count from 0 with the check box, so this is the last of the nine. It must
        // be moved along when a column is added before it.
        s.resultColumn = 8;
        s.sortFirst = 1;
        // Sorting stops before the result column here, as in the firmware table; the third table
        // lets its result column sort as well.
        s.sortLast = 7;
        s.fixedFirstColumn = true;
        // The header and four rows: at the window's usual size the table has what the detail box
        // leaves it, a little more.
        s.minTableHeight = kCameraHeaderHeight + 4 * kCameraRowHeight;
        // Empty rows shown before any camera is found. Cameras fill them first, and the window
        // inserts a row only from the sixth camera on.
        s.placeholderRows = 5;
        s.noContextMenu = true;
        s.enumType = 1;
        return s;
    }();
    static const CameraTableSpec imex = [] {
        CameraTableSpec s;
        s.columns = {{"", 28},
                     {QT_TRANSLATE_NOOP("MainWidget", "Model Name"), 120},
                     {QT_TRANSLATE_NOOP("MainWidget", "Device User ID"), 100},
                     {QT_TRANSLATE_NOOP("MainWidget", "Serial Number"), 100},
                     {QT_TRANSLATE_NOOP("MainWidget", "MAC Address"), 120},
                     {QT_TRANSLATE_NOOP("MainWidget", "Status"), 130},
                     {QT_TRANSLATE_NOOP("MainWidget", "Operation Status"), 110}};
        s.resultColumn = 6;
        s.sortFirst = 1;
        s.sortLast = 6;
        s.stretchLastColumn = true;
        // Equal to the header and the ten placeholder rows: 28 + 10 * 28 = 308.
        s.minTableHeight = 308;
        s.placeholderRows = 10;
        return s;
    }();
    static const CameraTableSpec firmware = [] {
        CameraTableSpec s;
        s.columns = {{"", 28},
                     {QT_TRANSLATE_NOOP("MainWidget", "Model Name"), 105},
                     {QT_TRANSLATE_NOOP("MainWidget", "Device User ID"), 90},
                     {QT_TRANSLATE_NOOP("MainWidget", "Serial Number"), 90},
                     {QT_TRANSLATE_NOOP("MainWidget", "MAC Address"), 115},
                     {QT_TRANSLATE_NOOP("MainWidget", "Status"), 104},
                     {QT_TRANSLATE_NOOP("MainWidget", "Firmware Version"), 150},
                     {QT_TRANSLATE_NOOP("MainWidget", "Update Status"), 100}};
        s.resultColumn = 7;
        s.sortFirst = 1;
        s.sortLast = 6;
        s.fixedFirstColumn = true;
        s.stretchLastColumn = true;
        s.minTableHeight = 308;
        s.placeholderRows = 10;
        // The window then leaves the table's grid and row colours as the widget sets them.
        s.gridAndAlternating = false;
        s.plainFirmwareLook = true;
        return s;
    }();
    switch (kind) {
    case CameraToolKind::IpConfigurator:
        return ip;
    case CameraToolKind::FeatureImEx:
        return imex;
    case CameraToolKind::FirmwareUpdater:
        // Leaves the switch for the return below, so a value outside the enumeration also gets the
        // firmware table instead of no result.
        break;
    }
    return firmware;
}

// The same number can mean different things by tool: state 7 is Free for the other two but
// Unreachable for the IP configurator, and state 8 is InUse there but Unreachable here. Unknown
// states count as Unreachable, which blocks the check box except in the IP configurator.
CameraRowStatus cameraRowStatus(CameraToolKind kind, unsigned int state)
{
    if (kind == CameraToolKind::IpConfigurator) {
        if (state == 2 || state == 4)
            return CameraRowStatus::InUse;
        if (state == 1)
            return CameraRowStatus::Free;
        return CameraRowStatus::Unreachable;
    }
    switch (state) {
    case 2: case 4: case 8: case 12:
        return CameraRowStatus::InUse;
    case 1: case 7: case 11:
        return CameraRowStatus::Free;
    default:
        return CameraRowStatus::Unreachable;
    }
}

// Returns the English source text, which the caller must still translate in the "MainWidget"
// context. The macro only marks the literal for translation, so the pointer stays valid and must
// not be freed.
const char* cameraRowStatusText(CameraRowStatus status)
{
    switch (status) {
    case CameraRowStatus::InUse:
        return QT_TRANSLATE_NOOP("MainWidget", "In Use");
    case CameraRowStatus::Free:
        return QT_TRANSLATE_NOOP("MainWidget", "Free");
    case CameraRowStatus::Unreachable:
        break;
    }
    return QT_TRANSLATE_NOOP("MainWidget", "Unreachable");
}

QString cameraRowStatusIcon(CameraRowStatus status)
{
    switch (status) {
    case CameraRowStatus::InUse:
        return QStringLiteral(":/ZEL/State/notuse.png");
    case CameraRowStatus::Free:
        return QStringLiteral(":/ZEL/State/use.png");
    case CameraRowStatus::Unreachable:
        break;
    }
    return QStringLiteral(":/ZEL/State/notreach.png");
}

int readMaxCameraNum()
{
    const QString path = ZELInterface::programDataPath() + QStringLiteral("/ToolsConfig.ini");
    if (!QFileInfo::exists(path))
        return kDefaultMaxCameraNum;
    QSettings settings(path, QSettings::IniFormat);
    // The number is not checked for range, so a zero or negative entry reaches the caller as it
    // is.
    return settings.value(QStringLiteral("Common/MaxCameraNum"), kDefaultMaxCameraNum).toInt();
}
