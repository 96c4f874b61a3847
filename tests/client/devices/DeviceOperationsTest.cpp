#include "DeviceTreeFixture.h"
