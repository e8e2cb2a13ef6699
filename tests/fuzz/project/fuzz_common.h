#pragma once

// What the fuzzers share: a quiet Qt, a hard stop with a reason, and the JSON reader the app
// itself uses.

#include "utils/json.h"

#include <QCoreApplication>
#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

[[noreturn]] inline void broken(const char *fuzzer, const char *what)
{
    fprintf(stderr, "%s: %s\n", fuzzer, what);
    abort();
}

inline void start(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
}

}  // namespace fuzz
