/*
 * Finds an installed desktop entry by its visible name or file name and has gio launch it.
 * abrirApp asks entradaPara for the file, which reads the entries folder by folder through
 * leerEntrada and compares names folded by plegar. Nothing is cached, so each launch reads the
 * folders again and sees newly installed applications.
 */
#include "platform/app_launcher.h"

#include "platform/process_runner.h"
#include "utils/context_guard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QStandardPaths>

namespace tavik {

namespace {

// Decomposing splits an accented letter into its base and a combining mark, and the marks are then
// dropped: " Música " becomes "musica".
QString plegar(const QString &text)
{
    const QString folded = text.trimmed().toLower().normalized(QString::NormalizationForm_D);
    QString out;
    for (const QChar c : folded)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out;
}

struct Entrada {
    QString name;
    bool visible = false;
};

// A file that cannot be opened or is larger than 256 KiB comes back not visible, which makes the
// search pass over it.
Entrada leerEntrada(const QString &file)
{
    Entrada e;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > 256 * 1024)
        return e;
    bool inMain = false;
    bool application = false;
    bool hidden = false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Other groups, such as those for an entry's extra actions, have Name keys of their
            // own that must not replace the main one.
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain)
            continue;
        // Translated keys such as "Name[es]=" do not match this prefix, so only the untranslated
        // name is compared.
        if (line.startsWith("Name="))
            e.name = QString::fromUtf8(line.mid(5));
        else if (line == "Type=Application")
            application = true;
        else if (line == "NoDisplay=true" || line == "Hidden=true")
            hidden = true;
    }
    e.visible = application && !hidden;
    return e;
}

}  // namespace

DesktopEntryAppLauncher::DesktopEntryAppLauncher(ProcessRunner *runner, QStringList carpetas)
    : m_runner(runner)
    , m_carpetas(carpetas.isEmpty() ? QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)
                                    : std::move(carpetas))
{
}

QString DesktopEntryAppLauncher::entradaPara(const QString &nombre) const
{
    const QString wanted = plegar(nombre);
    // An empty name would otherwise match a visible entry that has no Name key.
    if (wanted.isEmpty())
        return {};
    // The first match wins, so folder order decides between entries of the same name, then file
    // name order within a folder.
    for (const QString &folder : m_carpetas) {
        const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            const Entrada e = leerEntrada(file.filePath());
            if (!e.visible)
                continue;
            const QString base = file.completeBaseName();
            // For "org.example.Notes.desktop" the base is "org.example.Notes" and the last part
            // "Notes", so either one finds it.
            const QString lastPart = base.section(QLatin1Char('.'), -1);
            if (plegar(e.name) == wanted || plegar(base) == wanted || plegar(lastPart) == wanted)
                return file.absoluteFilePath();
        }
    }
    return {};
}

void DesktopEntryAppLauncher::abrirApp(const QString &nombre, QObject *context, std::function<void(bool)> done)
{
    const ContextGuard caller(context);
    // The check runs when the answer arrives, since the caller may have been destroyed in the
    // meantime.
    auto finish = [caller, done](bool opened) {
        if (caller.alive() && done)
            done(opened);
    };
    const QString entry = entradaPara(nombre);
    if (!m_runner || entry.isEmpty()) {
        // Queued so that done never runs inside abrirApp, even when the failure is already known.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [finish]() { finish(false); }, Qt::QueuedConnection);
        return;
    }
    ProcessRequest request;
    request.program = QStringLiteral("gio");
    request.arguments = {QStringLiteral("launch"), entry};
    request.timeoutMs = kLimiteMs;
    m_runner->run(request, context, [finish](const ProcessOutcome &outcome) { finish(outcome.succeeded()); });
}

}  // namespace tavik
