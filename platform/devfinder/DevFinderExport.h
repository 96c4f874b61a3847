/*
 * Exports marked symbols when DEVFINDER_LIBRARY is defined and imports them otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(DEVFINDER_LIBRARY)
#define DEVFINDER_EXPORT Q_DECL_EXPORT
#else
#define DEVFINDER_EXPORT Q_DECL_IMPORT
#endif
