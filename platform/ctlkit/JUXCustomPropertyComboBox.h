// JUXCustomPropertyComboBox is declared with its related controls.
#pragma once

#include "JUXCustomComboBoxes.h"
