// JUXCustomCheckHeaderView is declared with its related controls.
#pragma once

#include "JUXCustomTableWidget.h"
