#pragma once

// The tidied panel: how many files a run sorted, an animation in which the moved files fly as
// chips into one box per category folder, "Deshacer" and "Abrir carpeta". It fills the 600 by
// 460 floating window while the panel controller shows the tidied panel. The batches and the
// timing are computed once, when the panel is made; a later change of the organiser only
// refreshes the title and the undo button. Escape closes the panel.

#include "app_export.h"
#include "app_context.h"
#include "screens/panels/organizar_comun.h"
#include "screens/panels/organizar_vista.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVariantAnimation;

namespace tavik {

class GoldButton;
class IconButton;
class StyledLabel;

namespace organizar_detalle {

// The flight: category boxes along the bottom (in rows when their names need the room) and the
// chips in flight above them.
class Vuelo : public QWidget {
    Q_OBJECT
public:
    Vuelo(QList<organizar_vista::Tanda> tandas, QStringList montones, int paso, QWidget *parent = nullptr);
    void setTranscurrido(qreal ms);
    qreal transcurrido() const { return m_t; }
    organizar_vista::Cuadro cuadroActual() const;
    // The font of the boxes' names.
    static QFont fuenteNombre();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<organizar_vista::Tanda> m_tandas;
    QStringList m_montones;
    int m_paso;
    qreal m_anchoMinimo;  // the narrowest box that keeps every name whole
    qreal m_t = 0;
    QElapsedTimer m_reloj;
    QHash<QString, qint64> m_encendida;  // when each box first received a chip
};

}  // namespace organizar_detalle

class TAVIK_APP_EXPORT OrganizarPanel : public organizar_comun::PanelFlotante {
    Q_OBJECT
public:
    explicit OrganizarPanel(AppContext &context, QWidget *parent = nullptr);
    ~OrganizarPanel() override;

    const QList<organizar_vista::Tanda> &tandas() const { return m_tandas; }
    int paso() const { return m_paso; }
    int duracionMs() const;
    // Jumps the animation to `ms` (tests and the gallery).
    void saltarA(qreal ms);
    organizar_vista::Cuadro cuadroActual() const;

    QString tituloMostrado() const;
    QString carpetaMostrada() const;
    QAbstractButton *botonDeshacer() const;
    QAbstractButton *botonAbrirCarpeta() const;
    QAbstractButton *botonCerrar() const;

    void deshacer();
    void abrirCarpeta();

signals:
    // The undo ended with this notice.
    void avisado(const QString &texto);

private:
    void refrescar();

    QList<organizar_vista::Tanda> m_tandas;
    int m_paso = 90;
    StyledLabel *m_titulo = nullptr;
    StyledLabel *m_carpeta = nullptr;
    IconButton *m_cerrar = nullptr;
    organizar_detalle::Vuelo *m_vuelo = nullptr;
    QVariantAnimation *m_c = nullptr;
    organizar_comun::BotonContorno *m_deshacer = nullptr;
    GoldButton *m_abrir = nullptr;
};

}  // namespace tavik
