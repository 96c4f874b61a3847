// JUXCustomLineEdit is declared with its related controls.
#pragma once

#include "JUXCustomEdits.h"
