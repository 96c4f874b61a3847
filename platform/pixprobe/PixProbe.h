// PixProbe: the colour of the screen pixel under the mouse cursor.
#pragma once

#include <functional>

// Writes the colour of the screen pixel under the cursor to *pColour as 0x00BBGGRR (red in bits
// 0-7, green 8-15, blue 16-23) and returns 1. Where the platform gives no pixel (no screen there,
// no grab possible, called off the GUI thread) it writes 0 and returns 0. A null pointer: 0.
int PP_GetScreenPixel(unsigned int* pColour);

// Test seam: while set, the hook answers in place of the screen, with the cursor's global
// position; its 0x00BBGGRR colour is returned as read (the top byte is cleared). An empty
// function restores reading the screen.
using PixProbeHook = std::function<unsigned int(int globalX, int globalY)>;
void PP_SetProbeHook(PixProbeHook hook);
