#pragma once

// A private home for one test: a temporary folder with HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and
// XDG_CACHE_HOME as existing folders, the environment pointed at them and QStandardPaths in test
// mode. Everything is put back as it was when the object goes away. Create it before anything
// reads those paths (e.g. in initTestCase or at the top of a test).

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>
#include <vector>

namespace tavik::testing {

class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv &) = delete;
    TestEnv &operator=(const TestEnv &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString root() const { return m_dir.path(); }
    QString home() const;
    QString configHome() const;
    QString dataHome() const;
    QString cacheHome() const;

    // Sets (or with nothing, unsets) one more variable, restored like the others.
    void setVariable(const char *name, const std::optional<QByteArray> &value);

private:
    void remember(const char *name);

    QTemporaryDir m_dir;
    bool m_previousTestMode = false;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

}  // namespace tavik::testing
