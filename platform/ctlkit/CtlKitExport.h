/*
 * Exports the library's symbols while CTLKIT_LIBRARY is defined, otherwise imports them.
 */
#pragma once

#include <QtGlobal>

#if defined(CTLKIT_LIBRARY)
#define CTLKIT_EXPORT Q_DECL_EXPORT
#else
#define CTLKIT_EXPORT Q_DECL_IMPORT
#endif
