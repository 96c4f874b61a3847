// JUXCustomBackgroundWidget is declared with its related controls.
#pragma once

#include "JUXCustomContainers.h"
