// Early start-up of the three camera tools, before their window: the camera SDK writes its
// own log into the user-data folder. A failure is only logged, under the tool's log tag.
#pragma once

bool SetCameraSdkLogFolder(const char* logTag);
