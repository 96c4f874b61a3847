// One id space for every command of the menus, the control tool bar and the device
// caption bar. Menu entries carry the id in their action's data, tool-bar buttons as
// their button-group id. The main window handles 0 to 5; 6 to 56 reach the central
// window's dispatcher.
#pragma once

namespace ActionId {
enum : int {
    OpenProject = 0,
    // 1 is not used.
    RecentProject = 2,
    SaveProject = 3,
    SaveProjectAs = 4,
    Exit = 5,

    ZoomIn = 6,
    ZoomOut = 7,
    FitWindow = 8,
    ActualSize = 9,
    RotateLeft = 10,
    RotateRight = 11,
    CrossLines = 12,
    CrossHelper = 13,

    DisplayMode30 = 14,
    DisplayMode60 = 15,
    DisplayOff = 16,

    FilterDisabled = 17,
    FilterNearest = 18,
    FilterBilinear = 19,
    FilterAnisotropic = 20,
    FilterPyramid = 21,
    FilterGaussian = 22,
    VerticalSyncOn = 23,
    VerticalSyncOff = 24,

    EngineDirect3D = 25,
    EngineGDI = 26,

    Division1 = 27,
    Division4 = 28,
    Division9 = 29,

    Connect = 30,
    Grab = 31,
    StartAll = 32,
    StopAll = 33,
    SaveImage = 34,
    Record = 35,
    BasicFeatures = 36,
    ImportFeatures = 37,
    ExportFeatures = 38,
    FileAccess = 39,
    EventMonitor = 40,
    SaveGenICamXml = 41,
    AddRemoteCamera = 42,

    OptionsGeneral = 43,
    OptionsRecording = 44,
    OptionsNetwork = 45,
    OptionsBuffer = 46,
    OptionsResend = 47,

    IpConfigurator = 48,
    FirmwareUpdater = 49,
    SystemInfo = 50,
    ImportExportTool = 51,
    ActionCommand = 52,
    English = 53,
    Chinese = 54,
    UserManual = 55,
    About = 56,

    FirstDispatched = ZoomIn,
    LastDispatched = About,
};
}  // namespace ActionId
