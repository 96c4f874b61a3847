// Empty bodies of the central window's operations whose own sources are not part of this
// branch yet, so that the library links. Each topic's source replaces its bodies here.
#include "QZelCentralWindow.h"

// ---- Saving -----------------------------------------------------------------------------------
void QZelCentralWindow::OnActionSaveImg() {}  // pending
void QZelCentralWindow::OnActionRecord(long, bool, bool, bool) {}  // pending
void QZelCentralWindow::OnActionSaveGenICamXml() {}  // pending
void QZelCentralWindow::OnSigStopRecording(long, bool, bool) {}  // pending

// ---- Project files ----------------------------------------------------------------------------
bool QZelCentralWindow::SaveProjectFile(const QString&) { return false; }  // pending
int QZelCentralWindow::OpenProjectFile(const QString&, QStringList*) { return 0; }  // pending
int QZelCentralWindow::CountLostCameras(const QList<int>&) const { return 0; }  // pending
void QZelCentralWindow::OnEndFeatureExport(bool) {}  // pending
void QZelCentralWindow::OnEndFeatureImport(bool) {}  // pending

// ---- Language switch and tools ----------------------------------------------------------------
void QZelCentralWindow::LaunchIpConfigurator() {}  // pending
void QZelCentralWindow::LaunchFirmwareUpdater() {}  // pending
void QZelCentralWindow::LaunchSystemInfo() {}  // pending
void QZelCentralWindow::LaunchImportExportTool() {}  // pending
void QZelCentralWindow::LaunchNicConfigurator() {}  // pending
void QZelCentralWindow::SwitchToEnglish() {}  // pending
void QZelCentralWindow::SwitchToChinese() {}  // pending
