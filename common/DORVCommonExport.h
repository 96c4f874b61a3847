/*
 * Exports the marked symbols while the library itself is built and imports them elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(DORVCOMMON_LIBRARY)
#define DORVCOMMON_EXPORT Q_DECL_EXPORT
#else
#define DORVCOMMON_EXPORT Q_DECL_IMPORT
#endif
