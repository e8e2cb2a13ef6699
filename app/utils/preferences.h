#pragma once

// The preferences store: a small typed wrapper over QSettings. Keys are flat. A stored empty
// list is told apart from a missing key with contains().
//
// Long texts (a library's index of thousands of entries) are kept apart, each in a file of its
// own in the folder "<preferences file's base name>-textos" beside the preferences file, and are
// formed and written on a worker thread: the preferences file stays small, so neither writing a
// long text nor any later save of the other preferences (QSettings rewrites the whole file each
// time) holds up the GUI thread. They are read with string() like any other text.

#include "app_export.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>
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
    // Finishes the long texts still being written (see sync()).
    ~Preferences() override;

    bool contains(const QString &key) const;
    void remove(const QString &key);

    std::optional<QString> string(const QString &key) const;
    QString string(const QString &key, const QString &fallback) const;
    void setString(const QString &key, const QString &value);

    // Keeps a long text apart (see above). `produce` forms it; it runs once, on the worker, or on
    // this thread when string(key) asks for the text before the worker got to it, so it must be
    // safe to run on another thread (it should work on its own copies of the data).
    // From the call on string(key) answers the new text and contains(key) is true. The files of
    // one key are written in the order of the calls; a newer call makes an older one that has not
    // started yet moot, so an older text never replaces a newer one. Each write is atomic: the
    // file holds the whole old text or the whole new one. A text stored under the key in the
    // preferences file (as setString stores it) is read until the first write of the file
    // succeeds, and is removed from the preferences file then. The other setters and remove()
    // drop a text kept apart under their key. When the file cannot be written the text stays
    // readable until the store is closed.
    void setLongString(const QString &key, std::function<QString()> produce);

    std::optional<QStringList> stringList(const QString &key) const;
    void setStringList(const QString &key, const QStringList &value);

    std::optional<qint64> integer(const QString &key) const;
    qint64 integer(const QString &key, qint64 fallback) const;
    void setInteger(const QString &key, qint64 value);

    std::optional<bool> flag(const QString &key) const;
    bool flag(const QString &key, bool fallback) const;
    void setFlag(const QString &key, bool value);

    // Writes pending changes to disk now, waiting for the long texts still being formed or
    // written. Also run when the application is about to quit.
    void sync();
    // The folder of the long texts kept apart.
    QString longTextsFolder() const;

Q_SIGNALS:
    void changed(const QString &key);

private:
    class LongTexts;
    void _init();
    // A text kept apart under `key` is dropped (a value of another kind takes its place).
    void _dropLong(const QString &key);
    // The preferences-file copies of texts now written apart go.
    void _removeMigrated();

    std::unique_ptr<QSettings> m_settings;
    std::shared_ptr<LongTexts> m_long;
};

}  // namespace tavik
