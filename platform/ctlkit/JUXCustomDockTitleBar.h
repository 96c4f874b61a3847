// JUXCustomDockTitleBar is declared with its related controls.
#pragma once

#include "JUXCustomDockWidget.h"
