// The SDK's own log: one line per call of interest, appended to
// <folder>/WOXCameraControl_<yyyyMMdd>.log once WOX_CC_SetSDKLogPath named a folder.
#pragma once

#include <string>

namespace wox {

bool setSdkLogFolder(const std::string& folder);
void sdkLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace wox
