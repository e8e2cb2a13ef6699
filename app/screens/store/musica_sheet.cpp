/*
 * Builds two paragraphs and a button that asks the music service to open its app. Without a
 * service the constructor returns first, so the body stays empty and abrirButton() is null;
 * callers have to allow for that.
 */
#include "screens/store/musica_sheet.h"

#include "app_context.h"
#include "services/music/musica_service.h"
#include "widgets/text_button.h"

#include <QPointer>
#include <QVBoxLayout>

namespace tavik {

MusicaModalContent::MusicaModalContent(AppContext &ctx, QWidget *parent) : SheetBody(parent)
{
    if (!ctx.musica)
        return;
    descripcion(QStringLiteral("Pídele una canción hablando —\"Tavik, ponme niña negra\"— y la busca y la abre en "
                               "YouTube: en el Mac al instante, y en el teléfono en cuanto tengas la app al frente."));
    descripcion(QStringLiteral("También puede pausar, seguir o saltar lo que ya esté sonando en el computador, sea "
                               "Spotify, Música o una pestaña del navegador."));
    m_abrir = new TextButton(QStringLiteral("Abrir YouTube Music"), this);
    m_abrir->setIconName(QStringLiteral("open_in_new"));
    columna()->addWidget(m_abrir, 0, Qt::AlignHCenter);
    MusicaService *musica = ctx.musica;
    // A QPointer becomes null when the service is destroyed, so a later click does nothing. A raw
    // pointer in the lambda would be left dangling.
    QPointer<MusicaService> guard(musica);
    connect(m_abrir, &QAbstractButton::clicked, this, [guard] {
        if (guard)
            guard->abrirApp();
    });
}

}  // namespace tavik
