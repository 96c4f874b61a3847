// JUXCustomStaticLabel is declared with its related controls.
#pragma once

#include "JUXCustomLabels.h"
