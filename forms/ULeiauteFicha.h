#pragma once

#include <QList>
#include <QString>
#include <initializer_list>
#include <utility>

class QPushButton;
class QWidget;
class TDataSet;
class TDataSource;
struct TListaAuxiliar;

// A record window declared as a table: each item is one control, its label, the field it shows
// and its place; TfchBase builds the window from it with Qt's layouts, so the window grows, its
// boxes with it, and no caption is cut at a larger font or scale.
//
// Places: the items of a container (the window's area, a tab page or a group box) stand in rows;
// within a row they stand left to right in the order of the table, each in a column as wide as
// `largura` characters of the window's font (its span; 0 takes the rest of the row). A label
// stands above its control and is its buddy. Extra width is shared by the columns in proportion
// to their spans; a row narrower than the container's widest keeps its design proportions. The
// order of the table is also the tab order.
enum class TTipoItem {
    Edit,    // a TDBEditEx on `campo`
    Texto,   // a QLineEdit of the window's own, not bound to the record
    Senha,   // the same, showing '*' for each character typed
    Lista,   // a pick-only QComboBox
    Opcoes,  // a TDBRadioGroup on `campo`, titled `rotulo` (its own label), items side by side
    Botao,   // a QPushButton whose caption is `rotulo`, beside the box it serves
    Abas,    // a QTabWidget
    Pagina,  // a page of the tab widget named in `dentro`, its tab reading `rotulo`
    Grupo,   // a QGroupBox titled `rotulo`
    Memo,    // a TDBMemo on `campo`
    Proprio, // a control the window made itself (a child of Ficha named `nome`)
};

namespace item {
// Shown, never typed into.
constexpr int SomenteLeitura = 1;
// Skipped by Tab, reached by a click.
constexpr int ForaDoTab = 2;
// Never takes the focus at all.
constexpr int SemFoco = 4;
// Takes the height the window has beyond what its rows need.
constexpr int Cresce = 8;
// Kept in the window but not shown.
constexpr int Oculto = 16;
} // namespace item

struct TItemFicha {
    const char* nome = nullptr; // the control's objectName; its label is "lbl" + nome
    TTipoItem tipo = TTipoItem::Edit;
    QString rotulo = {};          // the label above the control; empty: none
    QString campo = {};           // the record's field the control shows
    int linha = 0;                // its row in its container
    int largura = 0;              // its column's width in characters (its span); 0: the rest
    const char* dentro = nullptr; // the page or group box holding it; null: the window's area
    int opcoes = 0;               // item:: flags
    // A radio group's items: the caption shown and the value stored.
    QList<std::pair<QString, QString>> itens = {};
    // A lookup button's pick list: the chosen row fills the record's fields it names.
    const TListaAuxiliar* lista = nullptr;
    // What the record takes besides, once a row was chosen.
    void (*escolhido)(TDataSet& registro) = nullptr;
};

// The controls of a built window, by name, in the order of the table.
class TFichaMontada {
public:
    QWidget* Controle(const QString& nome) const;
    template <class T> T* Controle(const char* nome) const {
        return qobject_cast<T*>(Controle(QString::fromLatin1(nome)));
    }
    // The controls that take the focus by Tab, in the tab order of the table.
    QList<QWidget*> OrdemTab() const;

    // A lookup button and what it picks.
    struct TBusca {
        QPushButton* botao;
        const TListaAuxiliar* lista;
        void (*escolhido)(TDataSet&);
    };
    const QList<TBusca>& Buscas() const { return buscas_; }

private:
    friend TFichaMontada MontaFicha(QWidget*, std::initializer_list<TItemFicha>, TDataSource*);
    QList<QPair<QString, QWidget*>> controles_;
    QList<TBusca> buscas_;
};

// Builds the items into `area` (which gets a layout of its own) on the record of `fonte`. The
// control named DBENumReg and its label Label1, when already children of `area`, are placed
// rather than made: they are the base window's own.
TFichaMontada MontaFicha(QWidget* area, std::initializer_list<TItemFicha> itens, TDataSource* fonte);
