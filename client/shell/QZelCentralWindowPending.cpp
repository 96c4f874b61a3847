// Empty bodies of the central window's operations whose own sources are not part of this
// branch yet, so that the library links. Each topic's source replaces its bodies here.
#include "QZelCentralWindow.h"

// ---- Camera operations ----------------------------------------------------------------------
void QZelCentralWindow::ToggleConnect() {}  // pending
void QZelCentralWindow::ToggleGrabbing() {}  // pending
void QZelCentralWindow::StartAllGrabbing() {}  // pending
void QZelCentralWindow::StopAllGrabbing() {}  // pending
void QZelCentralWindow::OnCameraException(void*, int) {}  // pending
void QZelCentralWindow::CheckDriverWorking(int) {}  // pending
void QZelCentralWindow::CheckLinkSpeed(int) {}  // pending
void QZelCentralWindow::CheckJumboFrame(int) {}  // pending
void QZelCentralWindow::OnMultiRenderContinousShot(long) {}  // pending
bool QZelCentralWindow::OnOpenCamera(long, bool) { return false; }  // pending
bool QZelCentralWindow::OnOpenCamera(long) { return false; }  // pending
void QZelCentralWindow::OnCloseCamera(long) {}  // pending
void QZelCentralWindow::OnStartGrabbing(long, bool) {}  // pending
void QZelCentralWindow::OnStartGrabbing(long) {}  // pending
void QZelCentralWindow::OnStopGrabbing(long, bool, bool) {}  // pending
void QZelCentralWindow::OnStopGrabbing(long, bool) {}  // pending
void QZelCentralWindow::OnStopGrabbing(long) {}  // pending
void QZelCentralWindow::OnCameraDisconnect(long) {}  // pending
void QZelCentralWindow::OnSigAdjustMsgBtn(QString) {}  // pending
void QZelCentralWindow::OnSingleStopRander() {}  // pending
void QZelCentralWindow::OnLossPacketSerious() {}  // pending

// ---- Action dispatcher and view settings ------------------------------------------------------
void QZelCentralWindow::SetDisplayMode(int, int) {}  // pending
void QZelCentralWindow::ApplyDisplayMode(int, int) {}  // pending
void QZelCentralWindow::ApplyRenderMode(int, int) {}  // pending
void QZelCentralWindow::OnActionChangeMultiFrame(int) {}  // pending
void QZelCentralWindow::ApplyDivision() {}  // pending
void QZelCentralWindow::ShowOptions(int, bool) {}  // pending
void QZelCentralWindow::OpenBasicFeatures() {}  // pending
void QZelCentralWindow::OnMenuActionTriggered(QAction*) {}  // pending
void QZelCentralWindow::OnToolBarBtnClicked(int) {}  // pending
void QZelCentralWindow::OnClassifedFeatuerClosed() {}  // pending

// ---- Cross lines ------------------------------------------------------------------------------
void QZelCentralWindow::ToggleCrossLines() {}  // pending
void QZelCentralWindow::ToggleCrossHelper() {}  // pending
void QZelCentralWindow::PlaceCrossHelperEditor() {}  // pending
void QZelCentralWindow::OnMainWindowMoved() {}  // pending
void QZelCentralWindow::OnSetCrossLineStyle() {}  // pending
void QZelCentralWindow::UpdateCrossLineButtons() {}  // pending
void QZelCentralWindow::OnFullScreenChanged(bool) {}  // pending
bool QZelCentralWindow::IsCrossHelperVisible() { return false; }  // pending
bool QZelCentralWindow::IsCrossHelperActive() { return false; }  // pending
void QZelCentralWindow::ShowCrossHelper(bool) {}  // pending
