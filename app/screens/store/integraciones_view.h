#pragma once

// The "Tavik Store" section: one scrolling page with the title and its search toggle, the
// banner and the pack cards, and the catalogue of integrations as a grid of cards with a price
// filter and, while the search is open, a search field and category chips. Each card opens a
// settings sheet for its entry. Pages that a sheet opens (phone notifications, finances) go
// on the nearest PageStack above the view, else on the view's own stack.

#include "app_export.h"
#include "screens/store/store_catalogo.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace tavik {

class AppContext;
class BannerDestacado;
class BottomSheet;
class Chip;
class IconButton;
class IconView;
class PageStack;
class StyledLabel;
class TavikTextField;
class Pill;

// The install button of a card: "Instalado" in green with a check, or "Instalar" in blue.
class TAVIK_APP_EXPORT BotonInstalar : public QAbstractButton {
    Q_OBJECT
public:
    explicit BotonInstalar(bool instalada, QWidget *parent = nullptr);
    bool instalada() const { return m_instalada; }
    void setInstalada(bool instalada);
    QString label() const;
    QColor colorActual() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_instalada;
};

// One catalogue entry as a card; a tap anywhere (but the install button) asks to open it.
class TAVIK_APP_EXPORT IntegracionCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAlto = 200;

    explicit IntegracionCard(const IntegracionDef &entry, QWidget *parent = nullptr);
    const IntegracionDef &entry() const { return m_entry; }
    // Shows another state of the same entry, in place.
    void set(const IntegracionDef &entry);
    BotonInstalar *boton() const { return m_boton; }
    StyledLabel *estado() const { return m_estado; }

Q_SIGNALS:
    void abrir(const tavik::IntegracionDef &entry);
    void instalar(const tavik::IntegracionDef &entry);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    IntegracionDef m_entry;
    StyledLabel *m_nombre;
    StyledLabel *m_desc;
    IconView *m_plataforma;
    BotonInstalar *m_boton;
    StyledLabel *m_estado;
    bool m_hover = false;
};

// The cards in rows: 3 columns from 1000 logical pixels, else 2; 10 apart.
class TAVIK_APP_EXPORT StoreGrid : public QWidget {
    Q_OBJECT
public:
    explicit StoreGrid(QWidget *parent = nullptr);
    void setCards(const QList<IntegracionCard *> &cards);
    const QList<IntegracionCard *> &cards() const { return m_cards; }
    int columns() const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    QList<IntegracionCard *> m_cards;
};

class TAVIK_APP_EXPORT IntegracionesView : public QWidget {
    Q_OBJECT
public:
    explicit IntegracionesView(AppContext &context, QWidget *parent = nullptr);
    ~IntegracionesView() override;

    // Page state.
    bool searchOpen() const { return m_searchOpen; }
    QString query() const { return m_query; }
    QString categoria() const { return m_categoria; }
    QString precio() const { return m_precio; }

    // What the page shows now.
    QList<IntegracionDef> entradas() const;           // the whole catalogue, worked out now
    QList<IntegracionCard *> cards() const;           // the grid's cards, in order
    QStringList visibleIds() const;
    QString emptyText() const;                        // empty while cards show
    StoreGrid *grid() const { return m_grid; }
    IconButton *searchButton() const { return m_searchButton; }
    TavikTextField *searchField() const { return m_search; }
    QList<Chip *> priceChips() const { return m_priceChips; }
    QList<Chip *> categoryChips() const { return m_categoryChips; }
    BannerDestacado *banner() const { return m_banner; }
    QScrollArea *scroll() const { return m_scroll; }
    PageStack *ownPages() const { return m_pages; }

    void toggleSearch();
    void setSearchText(const QString &text);
    void setCategoria(const QString &categoria);
    void setPrecio(const QString &precio);

    // Opens the entry's settings sheet (85 % of the window's height at most).
    BottomSheet *abrirModal(const IntegracionDef &entry);
    // The card's install tap: installs, then opens the sheet with the card's entry.
    void instalar(const IntegracionDef &entry);
    // Puts a page over the store (the nearest PageStack above, else the view's own).
    void pushPage(QWidget *page);

    AppContext &context() const { return m_ctx; }

private:
    void rebuild();
    void syncChips();

    AppContext &m_ctx;
    PageStack *m_pages;
    QScrollArea *m_scroll;
    IconButton *m_searchButton;
    BannerDestacado *m_banner;
    QList<Chip *> m_priceChips;
    QWidget *m_searchBox;
    TavikTextField *m_search;
    QWidget *m_categoryRow;
    QList<Chip *> m_categoryChips;
    StoreGrid *m_grid;
    StyledLabel *m_empty;

    bool m_searchOpen = false;
    QString m_query;
    QString m_categoria = store::kTodas;
    QString m_precio = store::kPrecioTodos;
    QPointer<QObject> m_watchedWorkspace;
};

}  // namespace tavik
