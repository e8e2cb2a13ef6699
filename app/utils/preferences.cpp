#include "utils/preferences.h"

#include "utils/log.h"
#include "utils/safe_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QUrl>

#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace tavik {

namespace {
// Values are stored with a type tag so that a list of one text, an empty list and a text read
// back as what they were (INI files otherwise flatten them). The tag at both ends keeps every
// stored list at two items or more, which an INI file always reads back as a list.
const QString kListMarker = QStringLiteral("@list");
const QString kListEnd = QStringLiteral("@end");

// The long texts' files: "<key>.txt", the key's UTF-8 percent-encoded (a leading dot too: no
// key's file is hidden like the temporary file of a write), at most this long.
const QString kLongSuffix = QStringLiteral(".txt");
constexpr qsizetype kLongNameMax = 240;
// A file longer than this is not one of ours.
constexpr qint64 kLongReadLimit = qint64(256) * 1024 * 1024;

// The file name of `key`'s long text; empty when the key cannot have one (empty, too long).
QString longFileName(const QString &key)
{
    QByteArray encoded = QUrl::toPercentEncoding(key);
    if (encoded.startsWith('.'))
        encoded.replace(0, 1, "%2E");
    if (encoded.isEmpty() || encoded.size() + kLongSuffix.size() > kLongNameMax)
        return {};
    return QString::fromLatin1(encoded) + kLongSuffix;
}

// The key whose long text a file of this name holds, if it is one.
std::optional<QString> keyOfLongFile(const QString &name)
{
    if (!name.endsWith(kLongSuffix) || name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString key = QString::fromUtf8(QByteArray::fromPercentEncoding(name.chopped(kLongSuffix.size()).toLatin1()));
    if (longFileName(key) != name)
        return std::nullopt;
    return key;
}
}  // namespace

// The long texts kept apart. `keys` belongs to the GUI thread; the rest is shared with the writer
// under `mutex`.
class Preferences::LongTexts {
public:
    // One text to write, formed once by whichever thread asks for it first.
    class Text {
    public:
        explicit Text(std::function<QString()> produce) : m_produce(std::move(produce)) {}
        // None when forming it failed.
        std::optional<QString> value()
        {
            const std::lock_guard lock(m_mutex);
            if (m_produce) {
                try {
                    m_value = m_produce();
                } catch (...) {
                    m_value.reset();
                }
                m_produce = nullptr;  // the data it held goes now
            }
            return m_value;
        }

    private:
        std::mutex m_mutex;
        std::function<QString()> m_produce;
        std::optional<QString> m_value;
    };
    // The latest change of a key not yet on disk: a text, or none to remove the file. One whose
    // write failed stays, so that the text is still read until the store is closed.
    struct Change {
        quint64 turn = 0;
        std::shared_ptr<Text> text;
    };

    QString folder;
    QSet<QString> keys;  // the keys with a text apart (on disk or on its way)
    std::mutex mutex;
    QHash<QString, Change> pending;
    QStringList migrated;  // written since last looked at: their copies in the preferences file go
    quint64 lastTurn = 0;
    QThreadPool writer;  // one thread: the changes reach the disk in order

    QString path(const QString &key) const { return folder + QLatin1Char('/') + longFileName(key); }

    // Queues a change of `key` (a text, or none to remove its file); the writer carries it out
    // unless a newer change of the key came meanwhile.
    void queue(Preferences *owner, const QString &key, std::shared_ptr<Text> text)
    {
        quint64 turn = 0;
        {
            const std::lock_guard lock(mutex);
            turn = ++lastTurn;
            pending.insert(key, Change{turn, std::move(text)});
        }
        writer.start([this, owner, key, turn]() { write(owner, key, turn); });
    }

    void write(Preferences *owner, const QString &key, quint64 turn)
    {
        Change change;
        {
            const std::lock_guard lock(mutex);
            const auto it = pending.constFind(key);
            if (it == pending.cend() || it->turn != turn)
                return;  // a newer change of the key is queued behind this one
            change = *it;
        }
        const QString file = path(key);
        bool ok = false;
        if (change.text) {
            if (const std::optional<QString> text = change.text->value()) {
                QDir().mkpath(folder);
                const AtomicWriteResult r = atomicWrite(file, text->toUtf8(), AtomicWriteMode::Replace);
                ok = r.ok();
                if (!ok)
                    logDebug(QStringLiteral("preferences: ") + file + QStringLiteral(" not written: ") + r.errorString());
            }
        } else {
            ok = ::unlink(QFile::encodeName(file).constData()) == 0 || errno == ENOENT;
            if (!ok)
                logDebug(QStringLiteral("preferences: ") + file + QStringLiteral(" not removed"));
        }
        bool migrate = false;
        {
            const std::lock_guard lock(mutex);
            const auto it = pending.find(key);
            if (ok && it != pending.end() && it->turn == turn)
                pending.erase(it);
            if (ok && change.text) {
                migrated.append(key);
                migrate = migrated.size() == 1;
            }
        }
        // The store outlives this job: its destructor waits for the writer.
        if (migrate)
            QMetaObject::invokeMethod(owner, [owner]() { owner->_removeMigrated(); }, Qt::QueuedConnection);
    }
};

Preferences::Preferences(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Tavik"), QStringLiteral("Tavik")))
{
    _init();
}

Preferences::Preferences(const QString &iniPath, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    _init();
}

Preferences::~Preferences()
{
    sync();
}

void Preferences::_init()
{
    m_long = std::make_shared<LongTexts>();
    const QFileInfo file(m_settings->fileName());
    m_long->folder = file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral("-textos");
    m_long->writer.setMaxThreadCount(1);
    const QStringList names = QDir(m_long->folder).entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        if (const auto key = keyOfLongFile(name))
            m_long->keys.insert(*key);
    // Texts still on their way reach the disk before the program ends.
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &Preferences::sync);
}

QString Preferences::longTextsFolder() const
{
    return m_long->folder;
}

bool Preferences::contains(const QString &key) const
{
    return m_long->keys.contains(key) || m_settings->contains(key);
}

void Preferences::remove(const QString &key)
{
    if (!m_long->keys.contains(key) && !m_settings->contains(key))
        return;
    _dropLong(key);
    m_settings->remove(key);
    Q_EMIT changed(key);
}

void Preferences::_dropLong(const QString &key)
{
    if (m_long->keys.remove(key))
        m_long->queue(this, key, nullptr);
}

void Preferences::_removeMigrated()
{
    QStringList keys;
    {
        const std::lock_guard lock(m_long->mutex);
        keys.swap(m_long->migrated);
    }
    // Only while the text is still kept apart: a value set since in the preferences file stays.
    for (const QString &key : std::as_const(keys))
        if (m_long->keys.contains(key) && m_settings->contains(key))
            m_settings->remove(key);
}

void Preferences::setLongString(const QString &key, std::function<QString()> produce)
{
    if (longFileName(key).isEmpty()) {
        setString(key, produce ? produce() : QString());
        return;
    }
    m_long->keys.insert(key);
    m_long->queue(this, key, std::make_shared<LongTexts::Text>(std::move(produce)));
    Q_EMIT changed(key);
}

std::optional<QString> Preferences::string(const QString &key) const
{
    if (m_long->keys.contains(key)) {
        // The change on its way, else the file; when neither holds a text, the preferences file.
        std::shared_ptr<LongTexts::Text> text;
        {
            const std::lock_guard lock(m_long->mutex);
            const auto it = m_long->pending.constFind(key);
            if (it != m_long->pending.cend())
                text = it->text;
        }
        if (text)
            if (std::optional<QString> value = text->value())
                return value;
        const FileReadResult read = readRegularFile(m_long->path(key), kLongReadLimit, false);
        if (read.ok())
            return QString::fromUtf8(read.bytes);
    }
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList)
        return std::nullopt;
    return v.toString();
}

QString Preferences::string(const QString &key, const QString &fallback) const
{
    return string(key).value_or(fallback);
}

void Preferences::setString(const QString &key, const QString &value)
{
    _dropLong(key);
    m_settings->setValue(key, value);
    Q_EMIT changed(key);
}

std::optional<QStringList> Preferences::stringList(const QString &key) const
{
    if (m_long->keys.contains(key))
        return std::nullopt;  // a text is not a list
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
    if (v.typeId() != QMetaType::QStringList && v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QStringList list = v.toStringList();
    if (list.size() < 2 || list.constFirst() != kListMarker || list.constLast() != kListEnd)
        return std::nullopt;
    return list.mid(1, list.size() - 2);
}

void Preferences::setStringList(const QString &key, const QStringList &value)
{
    _dropLong(key);
    QStringList tagged{kListMarker};
    tagged.append(value);
    tagged.append(kListEnd);
    m_settings->setValue(key, tagged);
    Q_EMIT changed(key);
}

std::optional<qint64> Preferences::integer(const QString &key) const
{
    if (m_long->keys.contains(key)) {
        bool ok = false;
        const qint64 v = string(key).value_or(QString()).toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::nullopt;
    }
    if (!m_settings->contains(key))
        return std::nullopt;
    bool ok = false;
    const qint64 v = m_settings->value(key).toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

qint64 Preferences::integer(const QString &key, qint64 fallback) const
{
    return integer(key).value_or(fallback);
}

void Preferences::setInteger(const QString &key, qint64 value)
{
    _dropLong(key);
    m_settings->setValue(key, value);
    Q_EMIT changed(key);
}

std::optional<bool> Preferences::flag(const QString &key) const
{
    if (!contains(key))
        return std::nullopt;
    const QString v = m_long->keys.contains(key) ? string(key).value_or(QString()) : m_settings->value(key).toString();
    if (v == QLatin1String("true"))
        return true;
    if (v == QLatin1String("false"))
        return false;
    return std::nullopt;
}

bool Preferences::flag(const QString &key, bool fallback) const
{
    return flag(key).value_or(fallback);
}

void Preferences::setFlag(const QString &key, bool value)
{
    _dropLong(key);
    m_settings->setValue(key, value);
    Q_EMIT changed(key);
}

void Preferences::sync()
{
    m_long->writer.waitForDone();
    _removeMigrated();
    m_settings->sync();
}

}  // namespace tavik
