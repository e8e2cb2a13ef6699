#pragma once

// A preferences store of its own for one test: an INI file in a temporary folder.

#include "utils/preferences.h"

#include <QTemporaryDir>

#include <memory>

namespace tavik::testing {

class TempPreferences {
public:
    TempPreferences();

    tavik::Preferences &prefs() { return *m_prefs; }
    tavik::Preferences *operator->() { return m_prefs.get(); }
    QString path() const;

    // Writes what is pending and opens what the file now holds, as the next run of the app
    // would read it (a store on a copy: changes to it stay there).
    std::unique_ptr<tavik::Preferences> reopen();

private:
    QTemporaryDir m_dir;
    int m_reopened = 0;
    std::unique_ptr<tavik::Preferences> m_prefs;
};

}  // namespace tavik::testing
