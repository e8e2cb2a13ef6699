#include "tests/support/temp_preferences.h"

#include <QDir>
#include <QFile>

namespace tavik::testing {

TempPreferences::TempPreferences()
{
    if (!m_dir.isValid())
        qFatal("TempPreferences: cannot create a temporary folder");
    m_prefs = std::make_unique<tavik::Preferences>(path());
}

QString TempPreferences::path() const
{
    return m_dir.filePath(QStringLiteral("preferences.ini"));
}

std::unique_ptr<tavik::Preferences> TempPreferences::reopen()
{
    // QSettings keeps each file's values cached for the whole process; a copy under a new name
    // is read from disk, with only what the file really holds.
    m_prefs->sync();
    const QString copy = m_dir.filePath(QStringLiteral("reopened-%1.ini").arg(++m_reopened));
    QFile::remove(copy);
    // No file at all (nothing was ever stored) reads as an empty store.
    if (QFile::exists(path()) && !QFile::copy(path(), copy))
        qFatal("TempPreferences: cannot copy the preferences file");
    // The long texts kept apart go with it, into the folder the copy's store reads them from.
    const QDir textos(m_prefs->longTextsFolder());
    const QString destino = tavik::Preferences(copy).longTextsFolder();
    QDir(destino).removeRecursively();
    for (const QString &name : textos.entryList(QDir::Files | QDir::NoDotAndDotDot)) {
        QDir().mkpath(destino);
        if (!QFile::copy(textos.filePath(name), destino + QLatin1Char('/') + name))
            qFatal("TempPreferences: cannot copy a long text");
    }
    return std::make_unique<tavik::Preferences>(copy);
}

}  // namespace tavik::testing
