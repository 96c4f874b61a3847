#include "QZelCentralWindow.h"
