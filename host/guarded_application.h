#pragma once

// The application object of Tavik_Workspace. Every asynchronous step catches what its work
// throws and reports it; this is the backstop for anything that still reaches the event loop:
// the exception is reported (reportUnhandled) and the event counts as not handled, so the
// application goes on instead of ending.

#include <QApplication>

namespace tavik {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace tavik
