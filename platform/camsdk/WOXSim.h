/*
 * WOXSim: test control of the simulated cameras behind WOXCameraControl.
 *
 * Cameras are named by their serial number. All functions may be called from any
 * thread; they return WOX_OK or a WOX_E_* status unless said otherwise.
 */
#ifndef WOX_SIM_H
#define WOX_SIM_H

#include "WOXCameraControl.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Drops every simulated camera (open handles see them as lost), clears injected
   failures, scripted answers and the call list, builds the camera set again from
   DORV_SIM_CAMERAS, <program data>/SimCameras.ini or the default set, and forgets the
   persistent state the cameras share with the suite's other programs (addresses, user
   names, firmware versions and user sets given since). */
WOXCC_API void WOXSIM_Reset(void);

/* This program ends and starts again: every simulated camera is dropped (open handles
   see them as lost) and built again from the camera set and from what the cameras keep
   for the user (addresses, user names, firmware versions, saved user sets), which stays. */
WOXCC_API void WOXSIM_Restart(void);

/* The next call of the named SDK function (e.g. "WOX_CC_OpenDevice") returns nStatus
   without doing anything. Several may be queued; each is used once. */
WOXCC_API void WOXSIM_FailNextCall(const char* strFunction, unsigned int nStatus);

/* Serves the given bytes as the camera's GenICam XML (a copy is taken). nFailStatus
   other than 0 makes the fetch fail with it; bReportLength false then leaves the
   caller's length untouched. Pass null data to restore the camera's own XML. */
WOXCC_API int WOXSIM_SetScriptedXml(const char* strSerial, const void* pData, size_t nLength,
                                    unsigned int nFailStatus, bool bReportLength);

/* Sets a feature inside the camera, as the camera itself would (no access checks). */
WOXCC_API int WOXSIM_SetFeature(const char* strSerial, const char* strName, const char* strValue);

/* SDK calls made since the last WOXSIM_ClearCallList, one function name a line; of a long
   run without a clear the newest calls, at least 1 MiB of them. Calls are recorded from the
   first WOXSIM_Reset, WOXSIM_FailNextCall or call-list function on.
   Copies at most nSize - 1 bytes and a NUL; returns the length of the whole list. */
WOXCC_API size_t WOXSIM_GetCallList(char* pBuffer, size_t nSize);
WOXCC_API void WOXSIM_ClearCallList(void);

/* Calls are neither recorded nor failed any more, as in a program of the suite (which keeps
   no list and takes no process-wide lock for each call), until the next WOXSIM_Reset,
   WOXSIM_FailNextCall or call-list function; for a benchmark that resets the cameras and
   then measures the SDK as the programs use it. Clears the list and queued failures. */
WOXCC_API void WOXSIM_StopRecordingCalls(void);

/* How many callers wait in WOX_CC_GetOneFrameTimeout on the handle now (0 for an unknown
   handle). */
WOXCC_API unsigned int WOXSIM_GetWaitingCallers(WOX_HANDLE handle);

/* Packet and frame loss on the camera's stream, in parts per thousand. */
WOXCC_API int WOXSIM_SetLossRate(const char* strSerial, unsigned int nPacketLossPermille,
                                 unsigned int nFrameLossPermille);

/* Pulls the camera's cable (the device is lost: open handles get the exception
   callback and fail) or plugs it back in (the camera appears again, closed). */
WOXCC_API int WOXSIM_PullCable(const char* strSerial);
WOXCC_API int WOXSIM_PlugCable(const char* strSerial);

/* The camera stops answering on its control channel (a hung firmware, a switch port down
   while the link stays up), or answers again. Its stream goes on. The first control call
   after it stopped waits the time-out a call of a silent camera costs (500 ms, a real
   camera's GVCP time-out shortened) and fails with WOX_E_GC_TIMEOUT; later calls fail with it
   at once until the camera answers again. Silent for two thirds of its heartbeat time
   (GevHeartbeatTimeout, 3 s unless set otherwise) after its last answer or timed-out call,
   the camera is lost (open handles get the exception callback); answering again after that,
   it appears again, closed, as after WOXSIM_PlugCable. */
WOXCC_API int WOXSIM_SetControlFault(const char* strSerial, bool bOn);
/* Control calls of the camera that waited out the whole time-out of its silent control
   channel, since the camera set was built (0 for an unknown camera). */
WOXCC_API unsigned int WOXSIM_GetControlTimeouts(const char* strSerial);

/* Sends a device event from the camera to every handle with an event callback. */
WOXCC_API int WOXSIM_FireEvent(const char* strSerial, const char* strEventName, unsigned short nEventId);

/* A rising edge on an input line (hardware trigger source Line0..Line2). */
WOXCC_API int WOXSIM_PulseLine(const char* strSerial, unsigned int nLine);

/* The camera's stream thread wakes nFramePeriods frame periods late for its next free-running
   frame, as a thread the machine kept off its cores would, and hands over the frames due
   meanwhile at once. A thread held up for four periods or more (and at high rates for over
   100 ms) hands over none of them: the stream starts again from then. */
WOXCC_API int WOXSIM_WakeStreamLate(const char* strSerial, unsigned int nFramePeriods);

/* Marks the camera as opened by another host (its open fails with WOX_E_ACCESS_DENIED). */
WOXCC_API int WOXSIM_SetInUseElsewhere(const char* strSerial, bool bInUse);

/* Duration of a firmware upgrade in milliseconds (default 3000). */
WOXCC_API void WOXSIM_SetUpgradeDuration(unsigned int nMilliseconds);

/* Firmware upgrades stop advancing once their progress reaches nPercent and stay there, as a
   camera whose flashing hangs does; 100 or more lets them end again. The value at start and
   after WOXSIM_Reset is DORV_SIM_UPGRADE_STALL_AT when set, else 100. */
WOXCC_API void WOXSIM_StallUpgradeAt(unsigned int nPercent);

/* Camera file transfers, either way, stop advancing once nPercent of the file has moved and
   wait there, as a camera that is slow to take the next block does, until the camera is lost
   or the hold is lifted; 100 or more (the value at start and after WOXSIM_Reset) lets them run. */
WOXCC_API void WOXSIM_HoldFileAccessAt(unsigned int nPercent);

#ifdef __cplusplus
}
#endif

#endif /* WOX_SIM_H */
