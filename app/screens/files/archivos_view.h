#pragma once

// The Files screen: the workspace folder one level at a time (newest first), a breadcrumb trail
// back up, the two Finder buttons, the "Nuevo" menu and "Traer archivos", a name search over
// the workspace or the owner's folders (350 ms after the last key; a scope change searches at
// once; only the latest answer shows), and a menu of actions on every row. Rows are painted by
// a list view, so only the visible ones cost anything. Dialogs and menus stay inside the
// window; every answer is dropped when the screen is gone. On a narrow screen the header's two
// pills show their icons only, the trail's crumbs give way, and the table leaves out columns.

#include "app_export.h"
#include "data/doc_templates.h"
#include "screens/files/files_format.h"
#include "services/workspace/ws_file.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QListView;
class QStackedWidget;

namespace tavik {

class AppContext;
class StyledLabel;
class WorkspaceService;

class TAVIK_APP_EXPORT ArchivosView : public QWidget {
    Q_OBJECT
public:
    // How a search is run; the default asks the workspace service.
    using Buscador = std::function<void(const QString &texto, WsScope scope, QObject *context,
                                        std::function<void(const QList<WsFile> &)> done)>;

    explicit ArchivosView(AppContext &context, QWidget *parent = nullptr);
    ~ArchivosView() override;

    void setBuscador(Buscador buscador) { _buscador = std::move(buscador); }
    // Durations (tests shorten them): the search wait and the pin notice.
    void setEsperaMs(int ms) { _espera.setInterval(ms); }
    void setAvisoAnclarMs(int ms) { _avisoAnclarMs = ms; }

    // --- State, for tests and the gallery ---
    QString carpeta() const { return _carpeta; }
    WsScope alcance() const { return _alcance; }
    std::optional<QList<WsFile>> resultados() const { return _resultados; }
    bool buscando() const { return _buscando; }
    QList<WsFile> filas() const;           // what the list shows, in order
    QString titulo() const;
    QList<Miga> migas() const { return _migas; }
    QString resumen() const;               // "" in folder mode
    QString textoVolver() const;           // "" when the row is hidden
    bool vacioVisible() const;
    QStringList textosVacio() const;
    QLineEdit *campoBusqueda() const { return _campo; }
    QString tooltipAlcance() const;
    QListView *lista() const { return _lista; }

    // --- What the controls do ---
    void abrirCarpeta(const QString &carpeta);   // "" = the root; keeps the search
    void abrirFila(const WsFile &f);             // a tap on a row
    void subir();
    void setAlcance(WsScope scope);
    void anclar();
    void abrirEnFinder();
    // The row menu of `f`, opened over the screen; answers the popup.
    QWidget *abrirMenu(const WsFile &f, const QPoint &globalPos);
    QWidget *abrirMenuNuevo(const QPoint &globalPos);
    void accion(AccionArchivo a, const WsFile &f);
    void crear(const PlantillaDoc &plantilla);
    void traer();
    void editar(const QString &path);
    void aviso(const QString &text, bool error = false);

    // The entry counts as inside the workspace (asked of the file system now).
    bool dentro(const WsFile &f) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // `dentro` for the rows of one listing: the root is resolved once, and an entry of the
    // index is inside without a file-system call.
    std::function<bool(const WsFile &)> _dentroDelListado() const;
    void _alEscribir(const QString &text);
    void _buscar();
    void _rebuild();
    void _rebuildHeader();
    void _ajustarEncabezado();
    void _setBuscando(bool on);

    AppContext &_ctx;
    WorkspaceService *_ws;
    Buscador _buscador;
    QString _carpeta;
    WsScope _alcance = WsScope::workspace;
    std::optional<QList<WsFile>> _resultados;
    bool _buscando = false;
    quint64 _secuencia = 0;
    QTimer _espera;
    int _avisoAnclarMs = 6000;
    bool _anclando = false;
    QList<Miga> _migas;

    class Modelo;
    class Delegado;
    class Boton;
    class Segmento;
    class FilaVolver;
    StyledLabel *_tituloLabel;
    QWidget *_trail;
    Boton *_btnFinder;
    Boton *_btnAnclar;
    Boton *_btnNuevo;
    Boton *_btnTraer;
    QWidget *_campoCaja;
    QWidget *_icoBuscar;
    QWidget *_spinner;
    QLineEdit *_campo;
    Segmento *_segWorkspace;
    Segmento *_segMaquina;
    QWidget *_alcanceCaja;
    StyledLabel *_resumen;
    FilaVolver *_volver;
    QStackedWidget *_cuerpo;
    QListView *_lista;
    Modelo *_modelo;
    QWidget *_vacio;
    StyledLabel *_vacioTitulo;
    StyledLabel *_vacioTexto;
    QWidget *_vacioIcono;
};

}  // namespace tavik
