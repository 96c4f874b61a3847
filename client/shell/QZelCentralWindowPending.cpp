// Empty bodies of the central window's operations whose own sources are not part of this
// branch yet, so that the library links. Each topic's source replaces its bodies here.
#include "QZelCentralWindow.h"
