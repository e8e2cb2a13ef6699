#pragma once

// The shell's "Multimedia" section: the music on the robot's SD card. It lists the tracks with
// their state, groups them in folders chosen by chips, creates folders, and uploads audio files
// picked in the file chooser or dropped on the view (a notice says when a dropped folder was
// too big to walk whole). It owns one MusicaSdService, created with
// the view and disposed with it, so every visit reads the robot's saved index again.
//
// The view binds its service to the device id of the robot's live status only (not to the
// configured id): before the first status it shows a card asking to pair, and nothing uploads.
// When the card's list could not be read and no track was ever known, a failure line with
// "Actualizar" takes the place of the empty drop area; once tracks were shown, a later failure
// leaves them on screen.
//
// Only the track rows in and near sight exist as widgets (LazyRows), so a library of thousands of
// songs opens as fast as a short one. A refresh shows a kept track's new data in its own row.

#include "app_export.h"
#include "services/music/musica_sd_service.h"

#include <QFileDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

namespace tavik {

class AppContext;
class Chip;
class LazyRows;
class PageHeader;
class TavikController;
class TavikHttp;

class TAVIK_APP_EXPORT DesktopMultimediaView : public QWidget {
    Q_OBJECT
public:
    explicit DesktopMultimediaView(AppContext &context, QWidget *parent = nullptr, const MusicaSdTiming &timing = {});
    ~DesktopMultimediaView() override;

    // --- What the view shows, for tests and the gallery ---------------------------------------
    MusicaSdService &service() const { return *m_service; }
    const std::optional<QString> &carpetaElegida() const { return m_elegida; }
    bool arrastrando() const { return m_arrastrando; }
    QWidget *overlay() const { return m_overlay; }
    // The chips in order ("Todo", the folders, the actions), made if they are out of sight.
    QList<Chip *> chips() const;
    // The chip of `label` (made if it is out of sight), else null.
    Chip *chip(const QString &label) const;
    // Per visible track: name, folder and state label, in order.
    QStringList filas() const;
    // The track rows that exist as widgets now, in list order.
    QList<QWidget *> filasVivas() const;
    // The row of visible track `i`, made if it is out of sight.
    QWidget *fila(int i) const;
    // The failure line's "Actualizar" while it shows, else null.
    QAbstractButton *botonActualizar() const;
    QWidget *bodyWidget() const { return m_body; }
    // The file chooser while it is open.
    QFileDialog *selector() const { return m_selector; }

    // As the chips do.
    void elegirCarpeta(const std::optional<QString> &carpeta);
    void nuevaCarpeta();  // opens the dialog
    void elegir();        // opens the file chooser
    void borrarCarpeta();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One chip of the wrapping row: "Todo", a folder or an action.
    struct ChipSpec {
        enum class Tipo { todo, carpeta, accion };
        Tipo tipo;
        QString label;
        QString icon;
        bool selected = false;
        void (DesktopMultimediaView::*accion)() = nullptr;
    };
    // One line of the row: its chips (from `desde`, `xs.size()` of them) and where each sits.
    struct LineaChips {
        qsizetype desde = 0;
        QList<int> xs;
        QList<int> anchos;
    };
    QString _deviceId() const;
    void _alCambiarEstado();
    void _repintar();
    void _setArrastrando(bool on);
    void _soltarCuerpo();
    // `ancho`: the row's width changed, its lines are made again.
    void _pintarChips(bool ancho = false);
    QWidget *_lineaDeChips(int linea);
    Chip *_chip(const ChipSpec &spec, QWidget *parent);
    // The width each chip of `specs` asks for.
    QList<int> _anchosDeChips(const QList<ChipSpec> &specs);
    void _pintarFilas(const QList<PistaSd> &pistas);
    // The rows' usual heights, with and without the folder line, told to the list once.
    void _medirFilas();
    QWidget *_fila(const PistaSd &pista);
    QWidget *_vacio();
    QWidget *_fallo();

    TavikController *m_controller;
    MusicaSdService *m_service;
    std::optional<QString> m_elegida;
    bool m_arrastrando = false;
    QString m_visto;  // the status's device id last seen
    PageHeader *m_header;
    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_overlay;
    // The chips are lines of a lazy list: with thousands of folders only the lines near sight
    // exist as widgets.
    QPointer<LazyRows> m_chipsLista;
    QStringList m_chipsPintados;                // the folders the chips were built for
    std::optional<QString> m_elegidaPintada;    // and the folder chosen then
    int m_chipsAncho = -1;                      // and the row's width then
    QList<ChipSpec> m_chipSpecs;
    QList<LineaChips> m_lineasChips;
    QHash<QString, int> m_anchosChip;           // a chip's width by icon and label
    Chip *m_medidor = nullptr;                  // measures chips, never shown
    QPointer<QWidget> m_filasHost;
    QVBoxLayout *m_filasLayout = nullptr;
    QPointer<LazyRows> m_lista;
    QList<PistaSd> m_mostradas;  // the tracks the rows show, in order
    bool m_medidas = false;
    QPointer<QWidget> m_vacioCard;
    QPointer<QWidget> m_falloCard;
    QPointer<QAbstractButton> m_actualizar;
    QPointer<QWidget> m_sinRobot;
    QPointer<QFileDialog> m_selector;
};

}  // namespace tavik
