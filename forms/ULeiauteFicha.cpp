#include "forms/ULeiauteFicha.h"

#include "forms/DBEditEx.h"
#include "platform/ui/DBCtrls.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <map>
#include <vector>

namespace {

// One built item, waiting for its place.
struct TPeca {
    QWidget* controle;
    QLabel* rotulo;
    int largura;
    int opcoes;
    bool alta; // without a label it takes the label's line too (a radio group, a group box, tabs)
};

// A container and its rows, in the order of the table.
struct TQuadro {
    QWidget* widget = nullptr;
    std::map<int, std::vector<TPeca>> linhas;
    // A tab page is as wide as the row its tabs stand in: its rows keep their proportions to
    // that row, not to its own widest.
    const TQuadro* medida = nullptr;
    int larga = 0; // the widest row, in characters
};

// Column widths in characters become pixels of the area's font, now and whenever the font
// changes (a window gets its parent's font only once it is placed).
class TLarguras : public QObject {
public:
    explicit TLarguras(QWidget* area) : QObject(area), area_(area) { area->installEventFilter(this); }

    void Coluna(QGridLayout* grade, int coluna, int caracteres) {
        colunas_.push_back({grade, coluna, caracteres});
    }
    void Botao(QPushButton* botao, int caracteres) { botoes_.push_back({botao, caracteres}); }

    void Aplica() {
        const QFontMetrics fm = area_->fontMetrics();
        const int unidade = fm.averageCharWidth();
        for (const auto& c : colunas_)
            if (c.grade)
                c.grade->setColumnMinimumWidth(c.coluna, c.caracteres * unidade);
        for (const auto& [botao, caracteres] : botoes_) {
            if (!botao)
                continue;
            // Its caption and the margins the style draws around it, never less than its span.
            const int texto = botao->fontMetrics().horizontalAdvance(botao->text()) + 3 * unidade;
            const int largura = std::max(caracteres * unidade, texto);
            botao->setMinimumWidth(largura);
            botao->setMaximumWidth(largura);
        }
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (objeto == area_ && (evento->type() == QEvent::FontChange || evento->type() == QEvent::Polish))
            Aplica();
        return QObject::eventFilter(objeto, evento);
    }

private:
    struct TColuna {
        QPointer<QGridLayout> grade;
        int coluna;
        int caracteres;
    };
    QWidget* area_;
    std::vector<TColuna> colunas_;
    std::vector<std::pair<QPointer<QPushButton>, int>> botoes_;
};

QWidget* Cria(const TItemFicha& item, QWidget* pai, TDataSource* fonte,
              const QHash<QString, QWidget*>& abas) {
    const QString nome = QString::fromLatin1(item.nome);
    QWidget* controle = nullptr;
    switch (item.tipo) {
    case TTipoItem::Edit: {
        auto* edit = pai->findChild<TDBEditEx*>(nome, Qt::FindDirectChildrenOnly);
        if (!edit)
            edit = new TDBEditEx(pai);
        edit->SetDataSource(fonte);
        edit->SetDataField(item.campo);
        edit->SetReadOnlyEx(item.opcoes & item::SomenteLeitura);
        controle = edit;
        break;
    }
    case TTipoItem::Texto:
    case TTipoItem::Senha: {
        auto* caixa = new QLineEdit(pai);
        if (item.tipo == TTipoItem::Senha) {
            caixa->setEchoMode(QLineEdit::Password);
            caixa->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
        }
        controle = caixa;
        break;
    }
    case TTipoItem::Lista: {
        auto* lista = new QComboBox(pai);
        lista->setEditable(false);
        controle = lista;
        break;
    }
    case TTipoItem::Opcoes: {
        auto* opcoes = new TDBRadioGroup(pai);
        opcoes->setObjectName(nome); // its buttons are named after it
        opcoes->setTitle(item.rotulo);
        // Side by side: the items in one row.
        if (auto* colunas = qobject_cast<QBoxLayout*>(opcoes->layout()))
            colunas->setDirection(QBoxLayout::LeftToRight);
        QStringList textos, valores;
        for (const auto& [texto, valor] : item.itens) {
            textos << texto;
            valores << valor;
        }
        opcoes->SetItems(textos);
        opcoes->SetValues(valores);
        opcoes->SetDataSource(fonte);
        opcoes->SetDataField(item.campo);
        controle = opcoes;
        break;
    }
    case TTipoItem::Botao:
        controle = new QPushButton(item.rotulo, pai);
        break;
    case TTipoItem::Abas:
        controle = new QTabWidget(pai);
        break;
    case TTipoItem::Pagina: {
        controle = new QWidget;
        if (QTabWidget* abasDoItem = qobject_cast<QTabWidget*>(abas.value(QString::fromLatin1(item.dentro))))
            abasDoItem->addTab(controle, item.rotulo);
        break;
    }
    case TTipoItem::Grupo:
        controle = new QGroupBox(item.rotulo, pai);
        break;
    case TTipoItem::Memo: {
        auto* memo = new TDBMemo(pai);
        memo->SetDataSource(fonte);
        memo->SetDataField(item.campo);
        controle = memo;
        break;
    }
    case TTipoItem::Proprio:
        controle = pai->window()->findChild<QWidget*>(nome);
        if (controle)
            controle->setParent(pai);
        break;
    }
    if (!controle)
        return nullptr;
    controle->setObjectName(nome);
    if (item.opcoes & (item::ForaDoTab | item::SemFoco))
        controle->setFocusPolicy(item.opcoes & item::SemFoco ? Qt::NoFocus : Qt::ClickFocus);
    return controle;
}

// Controls that show their own title instead of a label above them.
bool TemTitulo(TTipoItem tipo) {
    return tipo == TTipoItem::Opcoes || tipo == TTipoItem::Grupo || tipo == TTipoItem::Abas ||
           tipo == TTipoItem::Botao;
}

// Controls one text line high, which stand on the line of the boxes when they have no label.
bool NumaLinha(TTipoItem tipo) {
    return tipo == TTipoItem::Edit || tipo == TTipoItem::Texto || tipo == TTipoItem::Senha ||
           tipo == TTipoItem::Lista || tipo == TTipoItem::Botao;
}

// Lays a container's rows out: each row a grid of labels over controls.
void Dispoe(TQuadro& quadro, TLarguras& larguras) {
    auto* coluna = new QVBoxLayout(quadro.widget);
    int larga = quadro.medida ? quadro.medida->larga : 0;
    for (const auto& [numero, pecas] : quadro.linhas) {
        int soma = 0;
        for (const TPeca& p : pecas)
            soma += p.largura;
        larga = std::max(larga, soma);
    }
    quadro.larga = larga;
    bool cresce = false;
    for (auto& [numero, pecas] : quadro.linhas) {
        auto* grade = new QGridLayout;
        grade->setVerticalSpacing(2);
        int soma = 0;
        bool resto = false;
        int alongada = 1;
        for (int c = 0; c < int(pecas.size()); ++c) {
            const TPeca& p = pecas[size_t(c)];
            if (p.rotulo) {
                grade->addWidget(p.rotulo, 0, c, Qt::AlignLeft | Qt::AlignBottom);
                grade->addWidget(p.controle, 1, c);
            } else if (p.alta) {
                grade->addWidget(p.controle, 0, c, 2, 1);
            } else {
                grade->addWidget(p.controle, 1, c, Qt::AlignBottom);
            }
            soma += p.largura;
            resto = resto || p.largura == 0;
            // A control that takes the rest of the row keeps room for a few characters at least.
            larguras.Coluna(grade, c, p.largura > 0 ? p.largura : 10);
            grade->setColumnStretch(c, p.largura);
            if (p.largura == 0)
                alongada = c;
            if (p.opcoes & item::Cresce) {
                grade->setRowStretch(1, 1);
                cresce = true;
            }
        }
        // The rest of the row: to a control that takes it, or left empty so that the boxes keep
        // their design proportions to the widest row.
        const int falta = std::max(1, larga - soma);
        if (resto)
            grade->setColumnStretch(alongada, falta);
        else if (soma < larga)
            grade->setColumnStretch(int(pecas.size()), falta);
        bool cresceLinha = false;
        for (const TPeca& p : pecas)
            cresceLinha = cresceLinha || (p.opcoes & item::Cresce);
        coluna->addLayout(grade, cresceLinha ? 1 : 0);
    }
    if (!cresce)
        coluna->addStretch(1);
}

} // namespace

QWidget* TFichaMontada::Controle(const QString& nome) const {
    for (const auto& [n, w] : controles_)
        if (n == nome)
            return w;
    return nullptr;
}

QList<QWidget*> TFichaMontada::OrdemTab() const {
    QList<QWidget*> ordem;
    for (const auto& [nome, w] : controles_) {
        if (auto* opcoes = qobject_cast<TDBRadioGroup*>(w)) {
            for (int i = 0; opcoes->Button(i); ++i)
                ordem << opcoes->Button(i);
            continue;
        }
        if (w->focusPolicy() != Qt::NoFocus && !w->isHidden())
            ordem << w;
    }
    return ordem;
}

TFichaMontada MontaFicha(QWidget* area, std::initializer_list<TItemFicha> itens, TDataSource* fonte) {
    TFichaMontada montada;
    auto* larguras = new TLarguras(area);
    QHash<QString, QWidget*> quadrosPorNome;
    std::map<QWidget*, TQuadro> quadros;
    std::vector<QWidget*> ordemQuadros{area};
    quadros[area].widget = area;
    for (const TItemFicha& item : itens) {
        QWidget* pai = item.dentro ? quadrosPorNome.value(QString::fromLatin1(item.dentro)) : area;
        if (!pai)
            pai = area;
        QWidget* controle = Cria(item, pai, fonte, quadrosPorNome);
        if (!controle)
            continue;
        const QString nome = QString::fromLatin1(item.nome);
        montada.controles_.append({nome, controle});
        if (item.tipo == TTipoItem::Abas || item.tipo == TTipoItem::Pagina || item.tipo == TTipoItem::Grupo) {
            quadrosPorNome.insert(nome, controle);
            if (item.tipo != TTipoItem::Abas) {
                quadros[controle].widget = controle;
                ordemQuadros.push_back(controle);
            }
            if (item.tipo == TTipoItem::Pagina)
                quadros[controle].medida = &quadros[pai->parentWidget() ? pai->parentWidget() : area];
        }
        if (item.tipo == TTipoItem::Pagina)
            continue; // placed by its tab widget
        if (auto* botao = qobject_cast<QPushButton*>(controle); botao && item.tipo == TTipoItem::Botao) {
            larguras->Botao(botao, item.largura);
            if (item.lista)
                montada.buscas_.append({botao, item.lista, item.escolhido});
        }
        if (item.opcoes & item::Oculto) {
            controle->hide();
            continue;
        }
        QLabel* rotulo = nullptr;
        if (!item.rotulo.isEmpty() && !TemTitulo(item.tipo)) {
            const bool base = nome == QLatin1String("DBENumReg");
            rotulo = base ? pai->findChild<QLabel*>(QStringLiteral("Label1"), Qt::FindDirectChildrenOnly)
                          : nullptr;
            if (!rotulo) {
                rotulo = new QLabel(pai);
                rotulo->setObjectName(QStringLiteral("lbl") + nome);
            }
            rotulo->setText(item.rotulo);
            rotulo->setBuddy(controle);
        }
        if (item.tipo == TTipoItem::Edit || item.tipo == TTipoItem::Texto || item.tipo == TTipoItem::Senha ||
            item.tipo == TTipoItem::Lista)
            // The span decides the width, not the control's own idea of it.
            controle->setSizePolicy(QSizePolicy::Ignored, controle->sizePolicy().verticalPolicy());
        quadros[pai].linhas[item.linha].push_back(
            {controle, rotulo, item.largura, item.opcoes, !NumaLinha(item.tipo)});
    }
    for (QWidget* q : ordemQuadros)
        Dispoe(quadros[q], *larguras);
    larguras->Aplica();
    return montada;
}
