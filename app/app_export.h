/*
 * Marks symbols as exported while building the library, imported elsewhere.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TAVIK_APP_BUILD)
#define TAVIK_APP_EXPORT Q_DECL_EXPORT
#else
#define TAVIK_APP_EXPORT Q_DECL_IMPORT
#endif
