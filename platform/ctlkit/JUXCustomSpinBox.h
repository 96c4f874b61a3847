// JUXCustomSpinBox is declared with its related controls.
#pragma once

#include "JUXCustomValueControls.h"
