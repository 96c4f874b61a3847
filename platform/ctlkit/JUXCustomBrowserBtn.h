// JUXCustomBrowserBtn is declared with its related controls.
#pragma once

#include "JUXCustomPathWidgets.h"
