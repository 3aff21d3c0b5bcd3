// Every window of the program at the scale or system font this run was started with: no label,
// caption, button text, group or tab title, or column title is cut, no two controls stand over
// each other, and no control lies outside its window. CTest runs this program once per setting
// (QT_SCALE_FACTOR 1, 1.5 and 2, and a 14-point system font), since the scale must be set before
// the application object exists. With VANTORO_SCREENSHOTS naming a folder, each window's picture
// is saved there as <window>-<setting>.png.

#include "forms/UBarraBotoes.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/DBGrid.h"
#include "registers/UfchGrupos.h"
#include "registers/UfchLicencas.h"
#include "registers/UfchMaquinas.h"
#include "registers/UfchModulos.h"
#include "registers/UfchOperadores.h"
#include "registers/UfchPessoas.h"
#include "registers/UfrmRenovacoes.h"
#include "registers/UlstGrupos.h"
#include "registers/UlstLicencas.h"
#include "registers/UlstMaquinas.h"
#include "registers/UlstModulos.h"
#include "registers/UlstOperadores.h"
#include "registers/UlstPessoas.h"
#include "shell/UfrmAbertura.h"
#include "shell/UfrmConexao.h"
#include "shell/UfrmLogin.h"
#include "support/Pessoa.h"
#include "support/Programa.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>
#include <iostream>

using namespace testsupport;

namespace {

// Before the test program's main makes the application object, which reads it.
const bool Fora = [] {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

// The setting this run shows the windows at, as the pictures' names carry it.
QString Ajuste() {
    if (qEnvironmentVariableIsSet("VANTORO_FONTE_PONTOS"))
        return QStringLiteral("fonte-%1pt").arg(qEnvironmentVariable("VANTORO_FONTE_PONTOS"));
    const QString escala = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
    return QStringLiteral("escala-%1").arg(escala);
}

QString Nome(const QWidget* w) {
    const QString nome =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return nome + QStringLiteral(" \"") + l->text() + QLatin1Char('"');
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return nome + QStringLiteral(" \"") + b->text() + QLatin1Char('"');
    return nome;
}

// Texts with an '&' show it as an underline: measured as shown.
QSize Medida(const QFontMetrics& fm, const QString& texto) {
    return fm.size(Qt::TextShowMnemonic, texto);
}

// Empty when a text of that size fits the area; otherwise what it needs and what it has.
QString Cabe(QSize precisa, QRect area) {
    if (precisa.width() <= area.width() && precisa.height() <= area.height())
        return {};
    return QStringLiteral("needs %1x%2, has %3x%4")
        .arg(precisa.width())
        .arg(precisa.height())
        .arg(area.width())
        .arg(area.height());
}

// The room a control's text has, against what the text needs; empty when it fits.
QString TextoCortado(QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    QStyle* estilo = w->style();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (l->text().isEmpty() || l->textFormat() == Qt::RichText)
            return {};
        const int m = l->margin() + l->indent();
        const QRect area = l->contentsRect().adjusted(m, m, -m, -m);
        if (l->wordWrap()) {
            if (l->heightForWidth(l->width()) <= l->height())
                return {};
            return QStringLiteral("needs %1 px of height, has %2")
                .arg(l->heightForWidth(l->width()))
                .arg(l->height());
        }
        return Cabe(Medida(fm, l->text()), area);
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        if (b->text().isEmpty())
            return {};
        QStyleOptionButton opcao;
        opcao.initFrom(b);
        opcao.text = b->text();
        opcao.icon = b->icon();
        opcao.iconSize = b->iconSize();
        const QRect area = estilo->subElementRect(QStyle::SE_PushButtonContents, &opcao, b);
        const QSize texto = Medida(fm, b->text());
        const int largura = texto.width() + (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
        return Cabe({largura, texto.height()}, area);
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w);
        b && (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))) {
        QStyleOptionButton opcao;
        opcao.initFrom(b);
        opcao.text = b->text();
        const QRect area = estilo->subElementRect(
            qobject_cast<QCheckBox*>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
            &opcao, b);
        return Cabe(Medida(fm, b->text()), area);
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        if (g->title().isEmpty())
            return {};
        QStyleOptionGroupBox opcao;
        opcao.initFrom(g);
        opcao.text = g->title();
        opcao.lineWidth = 1;
        opcao.textAlignment = g->alignment();
        opcao.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            opcao.subControls |= QStyle::SC_GroupBoxCheckBox;
        const QRect titulo = estilo->subControlRect(QStyle::CC_GroupBox, &opcao, QStyle::SC_GroupBoxLabel, g);
        if (g->rect().contains(titulo) && titulo.width() >= Medida(fm, g->title()).width())
            return {};
        return QStringLiteral("title needs %1 px, the box is %2 wide")
            .arg(titulo.right() + 1)
            .arg(g->width());
    }
    if (auto* abas = qobject_cast<QTabBar*>(w)) {
        QStringList cortadas;
        for (int i = 0; i < abas->count(); ++i) {
            if (!abas->isTabVisible(i))
                continue;
            const QRect aba = abas->tabRect(i);
            if (!abas->rect().contains(aba) || aba.width() < Medida(fm, abas->tabText(i)).width())
                cortadas << abas->tabText(i);
        }
        return cortadas.isEmpty() ? QString()
                                  : QStringLiteral("tabs cut: ") + cortadas.join(QStringLiteral(", "));
    }
    if (auto* titulos = qobject_cast<QHeaderView*>(w); titulos && titulos->orientation() == Qt::Horizontal) {
        QStringList cortados;
        const int margem = 2 * estilo->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titulos);
        const QFontMetrics fmt(titulos->font());
        for (int secao = 0; titulos->model() && secao < titulos->count(); ++secao) {
            if (titulos->isSectionHidden(secao))
                continue;
            const QString texto = titulos->model()->headerData(secao, Qt::Horizontal).toString();
            if (!texto.isEmpty() && titulos->sectionSize(secao) < fmt.horizontalAdvance(texto) + margem)
                cortados << QStringLiteral("%1 (%2 of %3 px)")
                                .arg(texto)
                                .arg(titulos->sectionSize(secao))
                                .arg(fmt.horizontalAdvance(texto) + margem);
        }
        return cortados.isEmpty()
                   ? QString()
                   : QStringLiteral("column titles cut: ") + cortados.join(QStringLiteral(", "));
    }
    return {};
}

// Controls whose inside is Qt's own: their parts are checked as the whole control.
bool Inteiro(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QMenuBar*>(w) || qobject_cast<const QMdiArea*>(w) ||
           qobject_cast<const QTabBar*>(w) || w->inherits("QScrollBar");
}

// Qt's own parts of a control (a scroll area's viewport, a tab widget's pages and tabs).
bool ParteDoQt(const QWidget* w) {
    return w->objectName().startsWith(QLatin1String("qt_"));
}

// The data cells of a grid's rows shown whose text is wider than its column (the cell writes it
// 2 pixels in from each side).
QString CelulasCortadas(const TDBGrid* grade) {
    QStringList cortadas;
    const QAbstractItemModel* m = grade->model();
    const QFontMetrics fm(grade->font());
    const int linhas = std::min(m->rowCount(), 20);
    for (int c = 1; c < m->columnCount(); ++c) {
        if (grade->isColumnHidden(c))
            continue;
        for (int r = 0; r < linhas; ++r) {
            const QString texto = m->index(r, c).data().toString();
            if (grade->columnWidth(c) < fm.horizontalAdvance(texto) + 4)
                cortadas << QStringLiteral("%1 (%2 of %3 px)")
                                .arg(texto)
                                .arg(grade->columnWidth(c))
                                .arg(fm.horizontalAdvance(texto) + 4);
        }
    }
    return cortadas.isEmpty() ? QString()
                              : QStringLiteral("cells cut: ") + cortadas.join(QStringLiteral(", "));
}

struct Verificacao {
    QWidget* janela;
    QStringList problemas;

    void Percorre(QWidget* pai, bool rolando) {
        QList<QWidget*> filhos;
        for (QObject* o : pai->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && w->isVisible())
                filhos << w;
        }
        for (QWidget* w : filhos) {
            if (const QString corte = TextoCortado(w); !corte.isEmpty())
                problemas << QStringLiteral("%1 is cut: %2").arg(Nome(w), corte);
            // A control scrolled out of view is not cut; one beyond its window's edge is.
            if (!rolando && !ParteDoQt(w)) {
                const QRect onde(w->mapTo(janela, QPoint(0, 0)), w->size());
                if (!janela->rect().contains(onde))
                    problemas << QStringLiteral("%1 lies beyond the window's edge").arg(Nome(w));
            }
        }
        for (qsizetype i = 0; i < filhos.size(); ++i)
            for (qsizetype j = i + 1; j < filhos.size(); ++j)
                if (!ParteDoQt(filhos[i]) && !ParteDoQt(filhos[j]) &&
                    filhos[i]->geometry().intersects(filhos[j]->geometry()))
                    problemas << QStringLiteral("%1 and %2 overlap").arg(Nome(filhos[i]), Nome(filhos[j]));
        for (QWidget* w : filhos) {
            if (qobject_cast<QAbstractItemView*>(w)) {
                // A grid's column titles and the values of its data grid's cells as written out
                // (a document, a phone, a price), nothing else of its inside.
                auto* grade = static_cast<QAbstractItemView*>(w);
                for (auto* titulos : grade->findChildren<QHeaderView*>())
                    if (titulos->isVisible())
                        if (const QString corte = TextoCortado(titulos); !corte.isEmpty())
                            problemas << QStringLiteral("%1: %2").arg(Nome(grade), corte);
                if (auto* dados = qobject_cast<TDBGrid*>(grade))
                    if (const QString corte = CelulasCortadas(dados); !corte.isEmpty())
                        problemas << QStringLiteral("%1: %2").arg(Nome(grade), corte);
                continue;
            }
            if (!Inteiro(w))
                Percorre(w, rolando || qobject_cast<QScrollArea*>(w));
        }
    }
};

// What is wrong with the window's layout; empty when nothing is.
QStringList Problemas(QWidget* janela) {
    QApplication::processEvents();
    Verificacao v{janela, {}};
    if (auto* moldura = qobject_cast<QMdiSubWindow*>(janela->parentWidget())) {
        // A maximized window larger than its frame is cut at the frame's edge.
        if (!moldura->contentsRect().contains(janela->geometry()))
            v.problemas << QStringLiteral("the window needs %1x%2, its frame has %3x%4")
                               .arg(janela->width())
                               .arg(janela->height())
                               .arg(moldura->contentsRect().width())
                               .arg(moldura->contentsRect().height());
    }
    v.Percorre(janela, false);
    return v.problemas;
}

// The window's picture for the documentation, in 256 colours.
void Fotografa(QWidget* janela, const QString& nome) {
    const QString pasta = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    const QImage figura =
        janela->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    EXPECT_TRUE(figura.save(QStringLiteral("%1/%2-%3.png").arg(pasta, nome, Ajuste()), "PNG"))
        << nome.toStdString();
}

// The check itself finds what it is there for: a caption narrower than its text, a button too
// narrow for its caption, two boxes over each other and a control past the window's edge.
TEST(Layout, TheCheckFindsCutTextsOverlapsAndControlsOutside) {
    QWidget janela;
    janela.resize(300, 120);
    auto* rotulo = new QLabel(QStringLiteral("Confirmar Senha"), &janela);
    rotulo->setGeometry(5, 5, 30, 20);
    auto* caixa1 = new QLineEdit(&janela);
    caixa1->setObjectName(QStringLiteral("caixa1"));
    caixa1->setGeometry(5, 30, 100, 24);
    auto* caixa2 = new QLineEdit(&janela);
    caixa2->setObjectName(QStringLiteral("caixa2"));
    caixa2->setGeometry(90, 30, 100, 24);
    auto* botao = new QPushButton(QStringLiteral("Desmarcar Todos"), &janela);
    botao->setGeometry(5, 60, 40, 28);
    auto* fora = new QLineEdit(&janela);
    fora->setObjectName(QStringLiteral("fora"));
    fora->setGeometry(250, 90, 100, 24);
    janela.show();
    const QString achados = Problemas(&janela).join(QLatin1Char('\n'));
    for (const char* esperado : {"\"Confirmar Senha\" is cut", "caixa1 and caixa2 overlap",
                                 "\"Desmarcar Todos\" is cut", "fora lies beyond the window's edge"})
        EXPECT_TRUE(achados.contains(QString::fromUtf8(esperado))) << esperado << " in:\n"
                                                                   << achados.toStdString();

    // Laid out, the same controls are all whole and apart.
    for (QWidget* w :
         {static_cast<QWidget*>(rotulo), static_cast<QWidget*>(caixa1), static_cast<QWidget*>(caixa2),
          static_cast<QWidget*>(botao), static_cast<QWidget*>(fora)})
        w->setGeometry({});
    auto* coluna = new QVBoxLayout(&janela);
    for (QWidget* w :
         {static_cast<QWidget*>(rotulo), static_cast<QWidget*>(caixa1), static_cast<QWidget*>(caixa2),
          static_cast<QWidget*>(botao), static_cast<QWidget*>(fora)})
        coluna->addWidget(w);
    janela.adjustSize();
    EXPECT_EQ(Problemas(&janela), QStringList());
}

class LayoutTest : public Programa {
protected:
    LayoutTest() : Programa(Opcoes{.janelas = Janelas::Principal, .operador = QStringLiteral("7")}) {}

    void SetUp() override {
        if (qEnvironmentVariableIsSet("VANTORO_FONTE_PONTOS")) {
            QFont fonte = QApplication::font();
            fonte.setPointSize(qEnvironmentVariableIntValue("VANTORO_FONTE_PONTOS"));
            QApplication::setFont(fonte);
        }
        Programa::SetUp();
        // A common laptop screen, in the scale's own pixels: the record windows open maximized
        // in it, as on a desktop, and are seen whole.
        if (principal)
            principal->resize(1280, 800);
        ProcessaLiberacoes();
    }

    void Semeia() override {
        exec(raw(), "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, nomeFantasia, cpfCnpj) VALUES "
                    "(1, 'C', 'J', 'ALFA SISTEMAS LTDA', 'ALFA', '11222333000181'), "
                    "(2, 'T', 'J', 'TRANSPORTES BETA LTDA', 'BETA', '07351426000139'), "
                    "(3, 'C', 'F', 'MARIA DA SILVA', 'MARIA', '52998224725')");
        exec(raw(), "UPDATE pessoas SET tel = '1133334444', cel = '11912345678' WHERE idPessoa IN (1, 3)");
        exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual, idOperador) VALUES "
                    "('EST', 'ESTOQUE', 900, 7), ('NFE', 'NOTA FISCAL ELETRONICA', 1850, 7)");
        exec(raw(),
             "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade, "
             "idOperador) VALUES (10, 1, 'NFE', CURDATE(), DATE_SUB(CURDATE(), INTERVAL 350 DAY), 12, 7), "
             "(11, 1, 'EST', CURDATE(), DATE_SUB(CURDATE(), INTERVAL 370 DAY), 12, 7)");
        exec(raw(), "INSERT INTO maquinas (idPessoa, serial, descricao, idOperador) VALUES "
                    "(1, 'SN-100', 'SERVIDOR', 7)");
        exec(raw(), "INSERT INTO grupos (idGrupo, descricao, dados) VALUES (1, 'GERÊNCIA', '-1')");
        exec(raw(), "INSERT INTO operadores (idOperador, log, idGrupo) VALUES (7, 'ana', 1)");
    }

    // Checks the window and saves its picture: an MDI child within the main window, any other
    // window by itself.
    void Confere(QWidget* janela, const QString& nome) {
        ASSERT_NE(janela, nullptr) << nome.toStdString();
        const QStringList problemas = Problemas(janela);
        EXPECT_TRUE(problemas.isEmpty()) << nome.toStdString() << " at " << Ajuste().toStdString() << ":\n  "
                                         << problemas.join(QStringLiteral("\n  ")).toStdString();
        // On such a screen a record window is seen whole, without scrolling to its last box.
        if (qobject_cast<TfchBase*>(janela)) {
            for (const QScrollArea* rolagem : janela->findChildren<QScrollArea*>()) {
                EXPECT_FALSE(rolagem->horizontalScrollBar()->isVisible() ||
                             rolagem->verticalScrollBar()->isVisible())
                    << nome.toStdString() << " at " << Ajuste().toStdString() << " scrolls";
            }
        }
        Fotografa(qobject_cast<QMdiSubWindow*>(janela->parentWidget()) ? principal.get() : janela, nome);
    }

    template <class F> F* AbreFicha(QPushButton* botao) {
        ClicaBotao(botao);
        Ativa();
        return Janela<F>();
    }

    void Fecha(TForm* janela) {
        const QPointer<TForm> viva = janela;
        if (auto* ficha = qobject_cast<TfchBase*>(janela))
            ClicaBotao(BotaoDe(ficha->actCancelar));
        else if (viva)
            viva->Close();
        ProcessaLiberacoes();
        EXPECT_TRUE(viva.isNull());
        Ativa();
    }

    // A register's list, and its record window on a new record.
    template <class L, class F> F* AbreNova() {
        L* lista = Abre<L>();
        return lista ? AbreFicha<F>(BotaoDe(lista->actAdicionar)) : nullptr;
    }

    // A register's list, then its record window on a new record, each checked and closed.
    template <class L, class F> void ListaEFicha(const QString& nome) {
        L* lista = Abre<L>();
        Confere(lista, QStringLiteral("lista-") + nome);
        F* ficha = AbreFicha<F>(BotaoDe(lista->actAdicionar));
        Confere(ficha, QStringLiteral("ficha-") + nome);
        Fecha(ficha);
        Fecha(lista);
    }
};

TEST_F(LayoutTest, EveryWindowShowsItsTextsWholeAndNoControlOverAnother) {
    Confere(principal.get(), QStringLiteral("principal"));

    // People: the record window of a carrier, whose vehicle tab shows.
    TlstPessoas* pessoas = Abre<TlstPessoas>();
    Confere(pessoas, QStringLiteral("lista-pessoas"));
    Seleciona(2);
    auto* pessoa = AbreFicha<TfchPessoas>(BotaoDe(pessoas->actEditar));
    Confere(pessoa, QStringLiteral("ficha-pessoas"));
    Fecha(pessoa);

    // The customer's licences and machines, and the licences about to run out.
    Seleciona(1);
    ListaEFicha<TlstLicencas, TfchLicencas>(QStringLiteral("licencas"));
    ListaEFicha<TlstMaquinas, TfchMaquinas>(QStringLiteral("maquinas"));
    MDI->CriarLst<TfrmRenovacoes>();
    Ativa();
    auto* renovacoes = Janela<TfrmRenovacoes>();
    Confere(renovacoes, QStringLiteral("renovacoes"));
    Fecha(renovacoes);

    // A pick list, over the licence window that opens it.
    TlstLicencas* licencas = Abre<TlstLicencas>();
    auto* licenca = AbreFicha<TfchLicencas>(BotaoDe(licencas->actAdicionar));
    ASSERT_NE(licenca, nullptr);
    NoAuxiliar([this](TlstAuxiliar* lista) {
        Confere(lista, QStringLiteral("lista-auxiliar"));
        Tecla(Qt::Key_Escape);
    });
    ClicaBotao(licenca->BitBtn1);
    Ativa();
    Fecha(licenca);
    Fecha(licencas);
    Fecha(pessoas);

    ListaEFicha<TlstModulos, TfchModulos>(QStringLiteral("modulos"));
    ListaEFicha<TlstOperadores, TfchOperadores>(QStringLiteral("operadores"));
    ListaEFicha<TlstGrupos, TfchGrupos>(QStringLiteral("grupos"));

    MDI->CriarLst<TfrmLogin>();
    Ativa();
    auto* login = Janela<TfrmLogin>();
    Confere(login, QStringLiteral("login"));
    Fecha(login);

    QTemporaryDir pasta;
    TfrmConexao conexao(pasta.filePath(QStringLiteral("vantoro.ini")));
    ASSERT_TRUE(AtivaJanela(&conexao));
    Confere(&conexao, QStringLiteral("conexao"));
    conexao.hide();

    TfrmAbertura abertura;
    abertura.show();
    Confere(&abertura, QStringLiteral("abertura"));
}

// At 100 % a record window needs no more room than its design gave it (it was 2 to 16 pixels
// wider once), and a larger window gives its boxes the room: none is narrower and together they
// are wider (a box whose label is wider than its share keeps the label's width until the share
// outgrows it).
TEST_F(LayoutTest, RecordWindowsFitTheirDesignSizeAndTheirBoxesGrowWithThem) {
    // A larger font needs more room than the design's; its boxes still grow.
    const bool fonteDoProjeto = !qEnvironmentVariableIsSet("VANTORO_FONTE_PONTOS");
    TlstPessoas* pessoas = Abre<TlstPessoas>();
    Seleciona(2);
    const struct {
        const char* nome;
        QSize projeto;
        std::function<TfchBase*()> abre;
    } casos[] = {
        {"pessoas", {883, 531}, [&] { return AbreFicha<TfchPessoas>(BotaoDe(pessoas->actEditar)); }},
        {"licencas", {497, 144}, [&] { return AbreNova<TlstLicencas, TfchLicencas>(); }},
        {"maquinas", {497, 150}, [&] { return AbreNova<TlstMaquinas, TfchMaquinas>(); }},
        {"modulos", {497, 150}, [&] { return AbreNova<TlstModulos, TfchModulos>(); }},
        {"operadores", {472, 232}, [&] { return AbreNova<TlstOperadores, TfchOperadores>(); }},
        {"grupos", {582, 616}, [&] { return AbreNova<TlstGrupos, TfchGrupos>(); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TfchBase* janela = c.abre();
        ASSERT_NE(janela, nullptr);
        const QSize precisa =
            janela->Ficha->minimumSizeHint() + QSize(0, janela->Panel1->sizeHint().height());
        if (fonteDoProjeto) {
            EXPECT_LE(precisa.width(), c.projeto.width());
            EXPECT_LE(precisa.height(), c.projeto.height());
        }
        if (qEnvironmentVariableIsSet("VANTORO_MEDIDAS"))
            std::cout << c.nome << ": needs " << precisa.width() << "x" << precisa.height() << ", designed "
                      << c.projeto.width() << "x" << c.projeto.height() << std::endl;

        const QList<QLineEdit*> boxes = janela->Ficha->findChildren<QLineEdit*>();
        const auto larguras = [&] {
            QList<int> l;
            for (QLineEdit* caixa : boxes)
                l << caixa->width();
            return l;
        };
        principal->resize(c.projeto + QSize(40, 120));
        QApplication::processEvents();
        const QList<int> antes = larguras();
        principal->resize(c.projeto * 3 / 2 + QSize(40, 120));
        QApplication::processEvents();
        const QList<int> depois = larguras();
        int somaAntes = 0, somaDepois = 0;
        for (qsizetype i = 0; i < boxes.size(); ++i) {
            EXPECT_GE(depois[i], antes[i]) << boxes[i]->objectName().toStdString();
            somaAntes += antes[i];
            somaDepois += depois[i];
        }
        EXPECT_GT(somaDepois, somaAntes);
        Fecha(janela);
    }
}

} // namespace
