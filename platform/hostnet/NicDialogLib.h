// The adapter dialogs the network adapter configurator opens: the adapter's IPv4 settings
// and its device properties. Both are modal, read what they show from the system when they
// open, and change nothing on the host.
#pragma once

#include "NicKernel.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QWidget;

// Shows the IPv4 settings of the adapter with this description.
void ShowIPv4PropertiesDialog(QWidget* parent, const QByteArray& description);
// `command` is "/DeviceID " followed by the adapter's instance id; anything else does nothing.
// `showCommand` is accepted for the caller's sake; the sheet is always shown normally.
void DeviceProperties_RunDLL(QWidget* parent, const QByteArray& command, int showCommand);

// Where the dialogs read the system from ("" = this host); for tests.
void setNicDialogRootPrefix(const QString& prefix);
QString nicDialogRootPrefix();
// The interfaces the dialogs take for this namespace's (empty = the kernel's); for tests.
void setNicDialogInterfaces(std::function<QList<NicInterface>()> interfaces);
