// The hooks through which the client's lower layers reach the layers built on top of them:
// the shared state's camera lookup and its render-cell and feature-panel factories, and the
// enumeration-entry lookups of the embedded-information page and panel. The program installs
// them once before it builds the main window; tests install the same set.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Installs every hook below. GUI thread, before any window of the client exists.
void InstallClientSeams();
// Removes them again (the shared state then builds placeholders and finds no camera).
void RemoveClientSeams();

// The entry names of an enumeration node as a camera's feature panel holds them: false when
// the panel is not a feature panel, lacks the node, the node is unavailable or not an
// enumeration.
bool PanelEnumEntries(QWidget* panel, const QString& node, QStringList* names);
// The same through the feature panel of a camera; false when the camera has no panel yet.
bool CameraEnumEntries(int cameraId, const QString& node, QStringList* names);
