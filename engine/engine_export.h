/*
 * Marks engine symbols exported while the engine is built, imported otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(TAVIK_ENGINE_BUILD)
#define TAVIK_ENGINE_EXPORT Q_DECL_EXPORT
#else
#define TAVIK_ENGINE_EXPORT Q_DECL_IMPORT
#endif
