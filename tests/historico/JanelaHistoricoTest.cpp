// "Histórico" in a list grid's right-click menu, as a person opens it: a right click on the row,
// the menu's last item by the arrow keys and Enter, then the record's history in its window.
#include "BancoLicencas.h"
#include "data/UHistorico.h"
#include "forms/DBGridEx.h"
#include "forms/UfrmHistorico.h"
#include "support/Pessoa.h"
#include "util/UFormatos.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

using namespace testsupport;

namespace licencas {
namespace {

class JanelaHistorico : public BancoLicencas {
protected:
    void Semeia() override {
        BancoLicencas::Semeia();
        InsereOperador(7, "MARIA", {});
    }

    // A right click on the list's current row (anywhere in the grid when it has none), then the
    // menu's last item, "Histórico", by the keys. The window it opened, if any.
    TfrmHistorico* HistoricoPeloMenu(TlstBase* lista) {
        TDBGrid* grade = lista->DBGridEx;
        const QModelIndex atual = grade->currentIndex();
        const QPoint ponto =
            atual.isValid() ? grade->visualRect(atual).center() : grade->viewport()->rect().center();
        // Through the window system, which turns the right button's press into the menu's request.
        QWidget* janela = grade->window();
        QTest::mouseClick(janela->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          grade->viewport()->mapTo(janela, ponto));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        EXPECT_EQ(menu, lista->MenuGrade);
        if (!menu)
            return nullptr;
        EXPECT_EQ(menu->actions().last()->text(), "Histórico");
        Tecla(Qt::Key_Up);
        Tecla(Qt::Key_Return);
        QApplication::processEvents();
        return lista->findChild<TfrmHistorico*>();
    }

    // The window's rows as shown: date and time left out (the server's clock), columns by "|".
    static QStringList Mostradas(TfrmHistorico* janela) {
        TDataSet& q = *janela->zqHistorico;
        QStringList r;
        for (q.First(); !q.Eof(); q.Next())
            r << QStringList{q.FieldByName("operacao").Text(), q.FieldByName("operador").Text(),
                             q.FieldByName("campo").Text(), q.FieldByName("valorAntigo").Text(),
                             q.FieldByName("valorNovo").Text()}
                     .join('|');
        q.First();
        return r;
    }
};

TEST_F(JanelaHistorico, ALicenceWhoseStartWasMovedByOpeningItShowsTheOldDate) {
    auto* lista = Abre<TlstLicencas>();
    ASSERT_NE(lista, nullptr);
    ASSERT_TRUE(DM1->zqLicencas->Locate("idLicenca", 10));
    // Opening the licence moves its start to today; Enter saves it so.
    TfchLicencas* ficha = Ficha<TfchLicencas>(lista, false);
    ASSERT_NE(ficha, nullptr);
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    ASSERT_EQ(Janela<TfchLicencas>(), nullptr) << Caixas();
    ASSERT_EQ(Valor("SELECT dtInicio FROM licencas WHERE idLicenca = 10"), DiaFixoSql);
    Ativa();
    ASSERT_TRUE(DM1->zqLicencas->Locate("idLicenca", 10));

    TfrmHistorico* janela = HistoricoPeloMenu(lista);
    ASSERT_NE(janela, nullptr) << Caixas();
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->windowTitle(), "Histórico — " + lista->windowTitle());
    // The operator's stamp that every save writes is who saved (the "Operador" column), not a
    // change of its own.
    EXPECT_EQ(Mostradas(janela), QStringList({"Alteração|MARIA|Dt. Inicio|15/01/2024|14/03/2031"}));
    EXPECT_EQ(janela->LblRegistro->buddy(), janela->DBGridEx);

    const QString pasta = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    if (!pasta.isEmpty()) {
        QDir().mkpath(pasta);
        // One picture per scale the run was given (QT_SCALE_FACTOR).
        const QString escala = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1"));
        EXPECT_TRUE(janela->grab().save(pasta + "/historico-escala-" + escala + ".png"));
    }

    // Esc closes it, and the list is left as it was.
    ASSERT_TRUE(AtivaJanela(janela));
    Tecla(Qt::Key_Escape);
    ProcessaLiberacoes();
    QApplication::processEvents();
    EXPECT_EQ(lista->findChild<TfrmHistorico*>(), nullptr);
    EXPECT_EQ(DM1->zqLicencas->FieldByName("idLicenca").AsInteger(), 10);
}

// A price and a document as the lists write them, under their labels, and the operator by login.
TEST_F(JanelaHistorico, ValuesAreWrittenAsTheListShowsThemUnderTheColumnsLabels) {
    TDataSet& modulos = *DM1->zqModulos;
    if (!modulos.Active())
        modulos.Open();
    ASSERT_TRUE(modulos.Locate("codModulo", "NFE"));
    const QString antes = FormataExibicao(feDinheiro, modulos.FieldByName("valorAnual").AsString());
    modulos.Edit();
    modulos.FieldByName("valorAnual").SetAsLargeInt(1850);
    modulos.Post();

    auto* janela = new TfrmHistorico(nullptr, modulos, *ChaveHistoricoAtual(modulos));
    const auto fecha = qScopeGuard([janela] { delete janela; });
    QAbstractItemModel* grade = janela->DBGridEx->model();
    QStringList titulos, linha;
    for (int c = 1; c < grade->columnCount(); ++c) {
        titulos << grade->headerData(c, Qt::Horizontal).toString();
        linha << grade->index(0, c).data().toString();
    }
    EXPECT_EQ(titulos,
              QStringList({"Data e hora", "Operação", "Operador", "Campo", "Valor anterior", "Valor novo"}));
    linha.removeFirst(); // the server's clock
    EXPECT_EQ(linha, QStringList({"Alteração", "MARIA", "Valor Anual", antes, "R$ 1.850,00"}));
    EXPECT_EQ(grade->rowCount(), 1) << "the operator's stamp is no row of its own";
}

// A person's city is kept by its code and shown by its name and state.
TEST_F(JanelaHistorico, ACityIsShownByItsNameAndState) {
    exec(raw(), "INSERT IGNORE INTO cidades (codCidade, uf, cidade) VALUES ('3550308', 'SP', 'São Paulo'), "
                "('3304557', 'RJ', 'Rio de Janeiro')");
    TDataSet& pessoas = *DM1->zqPessoas;
    ASSERT_TRUE(pessoas.Locate("idPessoa", ClienteB));
    for (const char* codigo : {"3550308", "3304557"}) {
        pessoas.Edit();
        pessoas.FieldByName("codCidade").SetAsString(codigo);
        pessoas.Post();
    }
    auto* janela = new TfrmHistorico(nullptr, pessoas, *ChaveHistoricoAtual(pessoas));
    const auto fecha = qScopeGuard([janela] { delete janela; });
    QStringList valores;
    for (const QString& linha : Mostradas(janela))
        if (linha.contains("Cód. Cidade"))
            valores << linha.section('|', 3);
    ASSERT_GE(valores.size(), 2);
    EXPECT_EQ(valores.first(), "São Paulo/SP|Rio de Janeiro/RJ")
        << Mostradas(janela).join('\n').toStdString();
}

TEST_F(JanelaHistorico, AListWithoutRecordsSaysSo) {
    Seleciona(Fornecedor);
    auto* lista = Abre<TlstLicencas>();
    ASSERT_NE(lista, nullptr);
    ASSERT_TRUE(DM1->zqLicencas->IsEmpty());
    EXPECT_EQ(HistoricoPeloMenu(lista), nullptr);
    EXPECT_EQ(Vezes("Não existe registro para exibir."), 1) << Caixas();
}

TEST_F(JanelaHistorico, ARecordNeverChangedByTheProgramSaysSo) {
    auto* lista = Abre<TlstModulos>();
    ASSERT_NE(lista, nullptr);
    ASSERT_TRUE(DM1->zqModulos->Locate("codModulo", "EST"));
    TfrmHistorico* janela = HistoricoPeloMenu(lista);
    ASSERT_NE(janela, nullptr) << Caixas();
    // Rows written straight to the server before: none for this module.
    EXPECT_TRUE(Mostradas(janela).isEmpty());
    EXPECT_TRUE(janela->LblRegistro->text().contains("Nenhuma alteração"));
}

} // namespace
} // namespace licencas
