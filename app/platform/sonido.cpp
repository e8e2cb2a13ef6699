/*
 * Plays a short system sound by handing a program request to the process runner and moving on. The
 * macOS form has one fixed command, while the Linux form picks a player through two replaceable
 * lookups and starts nothing when neither player is usable. No context or callback is passed, so a
 * failed start goes unreported.
 */
#include "platform/sonido.h"

#include "platform/process_runner.h"

#include <QFileInfo>
#include <QStandardPaths>

namespace tavik {

Sonido::~Sonido() = default;

SonidoMac::SonidoMac(ProcessRunner *runner) : m_runner(runner) {}

ProcessRequest SonidoMac::peticion()
{
    return {QStringLiteral("afplay"), {QStringLiteral("/System/Library/Sounds/Glass.aiff")}, 0};
}

void SonidoMac::avisoPanel()
{
    if (m_runner)
        m_runner->run(peticion(), nullptr, {});
}

const QString SonidoLinux::kEvento = QStringLiteral("message-new-instant");
const QString SonidoLinux::kArchivo = QStringLiteral("/usr/share/sounds/freedesktop/stereo/message-new-instant.oga");

SonidoLinux::SonidoLinux(ProcessRunner *runner, Buscar buscar, Existe existe)
    : m_runner(runner)
    , m_buscar(std::move(buscar))
    , m_existe(std::move(existe))
{
    // Calling an empty std::function throws, so lookups left out are filled in here, before
    // peticion() can use them.
    if (!m_buscar)
        m_buscar = [](const QString &program) { return QStandardPaths::findExecutable(program); };
    if (!m_existe)
        m_existe = [](const QString &path) { return QFileInfo(path).isFile(); };
}

std::optional<ProcessRequest> SonidoLinux::peticion() const
{
    // Started by name through PATH, never by the path found.
    if (!m_buscar(QStringLiteral("canberra-gtk-play")).isEmpty())
        return ProcessRequest{QStringLiteral("canberra-gtk-play"), {QStringLiteral("-i"), kEvento}, 0};
    // This player takes a file, not an event name, so finding the program alone is not enough.
    if (!m_buscar(QStringLiteral("paplay")).isEmpty() && m_existe(kArchivo))
        return ProcessRequest{QStringLiteral("paplay"), {kArchivo}, 0};
    return std::nullopt;
}

void SonidoLinux::avisoPanel()
{
    if (!m_runner)
        return;
    // The lookups run again for each sound, so a player installed meanwhile is found.
    if (const auto request = peticion())
        m_runner->run(*request, nullptr, {});
}

std::unique_ptr<Sonido> crearSonido(ProcessRunner *runner)
{
#ifdef Q_OS_MACOS
    return std::make_unique<SonidoMac>(runner);
#else
    return std::make_unique<SonidoLinux>(runner);
#endif
}

}  // namespace tavik
