// The SDK's own log: one line per call of interest, appended to
// <folder>/WOXCameraControl_<yyyyMMdd>.log once WOX_CC_SetSDKLogPath named a folder.
#pragma once

#include <atomic>
#include <string>

namespace wox {

bool setSdkLogFolder(const std::string& folder);
void sdkLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For what a log tells once: true the first time it is asked with this flag since the log
// was last started (WOX_CC_SetSDKLogPath), so each log the user reads says it.
bool firstInThisLog(std::atomic<unsigned>& saidInLog);

}  // namespace wox
