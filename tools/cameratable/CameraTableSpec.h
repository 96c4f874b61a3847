// What the camera tables of the three camera tools have in common and where they differ:
// columns, result column, look, placeholder rows and the rules that map a device state
// to the row's status text and check box.
#pragma once

#include <QString>
#include <QVector>

enum class CameraToolKind { IpConfigurator, FeatureImEx, FirmwareUpdater };

struct CameraTableColumn {
    const char* label;  // untranslated; empty for the check-box column
    int width;
};

struct CameraTableSpec {
    QVector<CameraTableColumn> columns;
    int resultColumn = 0;
    int sortFirst = 1;  // columns sortFirst..sortLast sort
    int sortLast = 1;
    bool fixedFirstColumn = false;
    bool stretchLastColumn = false;
    // The table's height at the least: it takes whatever room its window has beside its other widgets.
    int minTableHeight = 0;
    int placeholderRows = 0;
    bool gridAndAlternating = true;
    bool plainFirmwareLook = false;  // word wrap off, the table's own sorting off
    bool noContextMenu = false;
    unsigned int enumType = 5;  // 1 GigE only, 5 GigE and USB3
};

const CameraTableSpec& cameraTableSpec(CameraToolKind kind);

// Row heights and header height of every camera table.
constexpr int kCameraRowHeight = 28;
constexpr int kCameraHeaderHeight = 28;
// Data roles of the table items.
constexpr int kCameraIdRole = 0x0100 + 1;    // Qt::UserRole + 1, column 0
constexpr int kNoFailureRole = 0x0100 + 2;   // Qt::UserRole + 2, result column
// The limit when "ToolsConfig.ini" is missing or has no value.
constexpr int kDefaultMaxCameraNum = 20;

enum class CameraRowStatus { InUse, Free, Unreachable };

// Status of a device state in a tool's table.
CameraRowStatus cameraRowStatus(CameraToolKind kind, unsigned int deviceState);
const char* cameraRowStatusText(CameraRowStatus status);
QString cameraRowStatusIcon(CameraRowStatus status);

// "MaxCameraNum" of group "Common" in <program data>/ToolsConfig.ini; 20 when the file
// does not exist or has no such key; a value that is not a number reads as 0.
int readMaxCameraNum();
