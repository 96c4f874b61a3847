// JUXCustomRadioButton is declared with its related controls.
#pragma once

#include "JUXCustomButtons.h"
