#include "StructDeviceInfo.h"

void registerDevFinderMetaTypes()
{
    // Registration by name is idempotent and thread-safe in Qt.
    qRegisterMetaType<StructDeviceInfo>("StructDeviceInfo");
    qRegisterMetaType<StructNetWork>("StructNetWork");
}
