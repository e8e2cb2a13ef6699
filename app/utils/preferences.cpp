#include "utils/preferences.h"

namespace tavik {

namespace {
// Values are stored with a type tag so that a list of one text, an empty list and a text read
// back as what they were (INI files otherwise flatten them). The tag at both ends keeps every
// stored list at two items or more, which an INI file always reads back as a list.
const QString kListMarker = QStringLiteral("@list");
const QString kListEnd = QStringLiteral("@end");
}  // namespace

Preferences::Preferences(QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                             QStringLiteral("Tavik"), QStringLiteral("Tavik")))
{
}

Preferences::Preferences(const QString &iniPath, QObject *parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

bool Preferences::contains(const QString &key) const
{
    return m_settings->contains(key);
}

void Preferences::remove(const QString &key)
{
    if (!m_settings->contains(key))
        return;
    m_settings->remove(key);
    Q_EMIT changed(key);
}

std::optional<QString> Preferences::string(const QString &key) const
{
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
    m_settings->setValue(key, value);
    Q_EMIT changed(key);
}

std::optional<QStringList> Preferences::stringList(const QString &key) const
{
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
    QStringList tagged{kListMarker};
    tagged.append(value);
    tagged.append(kListEnd);
    m_settings->setValue(key, tagged);
    Q_EMIT changed(key);
}

std::optional<qint64> Preferences::integer(const QString &key) const
{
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
    m_settings->setValue(key, value);
    Q_EMIT changed(key);
}

std::optional<bool> Preferences::flag(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QString v = m_settings->value(key).toString();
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
    m_settings->setValue(key, value);
    Q_EMIT changed(key);
}

void Preferences::sync()
{
    m_settings->sync();
}

}  // namespace tavik
