/*
 * Hands the user-data folder to the camera SDK and returns true even when the SDK refuses it.
 */
#include "CameraToolInit.h"

#include "Evlog.h"
#include "WOXCameraControl.h"
#include "ZELInterface.h"

bool SetCameraSdkLogFolder(const char* logTag)
{
    const QByteArray folder = ZELInterface::userDataPath().toLatin1();
    if (WOX_CC_SetSDKLogPath(folder.constData()) != 0)
        EVLOG_AT(5, logTag, "Init", "WOX_CC_SetSDKLogPath Failed.");
    return true;
}
