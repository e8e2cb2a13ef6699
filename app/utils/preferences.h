#pragma once

// The preferences store: a small typed wrapper over QSettings. Keys are flat. A stored empty
// list is told apart from a missing key with contains().

#include "app_export.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tavik {

class TAVIK_APP_EXPORT Preferences : public QObject {
    Q_OBJECT
public:
    // The user's preferences of this application.
    explicit Preferences(QObject *parent = nullptr);
    // A preferences file of its own (INI format), for tests and tools.
    explicit Preferences(const QString &iniPath, QObject *parent = nullptr);

    bool contains(const QString &key) const;
    void remove(const QString &key);

    std::optional<QString> string(const QString &key) const;
    QString string(const QString &key, const QString &fallback) const;
    void setString(const QString &key, const QString &value);

    std::optional<QStringList> stringList(const QString &key) const;
    void setStringList(const QString &key, const QStringList &value);

    std::optional<qint64> integer(const QString &key) const;
    qint64 integer(const QString &key, qint64 fallback) const;
    void setInteger(const QString &key, qint64 value);

    std::optional<bool> flag(const QString &key) const;
    bool flag(const QString &key, bool fallback) const;
    void setFlag(const QString &key, bool value);

    // Writes pending changes to disk now.
    void sync();

Q_SIGNALS:
    void changed(const QString &key);

private:
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace tavik
