// "Histórico" in a list grid's right-click menu, as a person opens it: a right click on the row,
// the menu's last item by the arrow keys and Enter, then the record's history in its window.
#include "BancoLicencas.h"
#include "forms/UfrmHistorico.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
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
    EXPECT_EQ(Mostradas(janela), QStringList({"Alteração|MARIA|Dt. Inicio|15/01/2024|14/03/2031",
                                              "Alteração|MARIA|idOperador|3|7"}));
    EXPECT_EQ(janela->LblRegistro->buddy(), janela->DBGridEx);

    const QString pasta = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    if (!pasta.isEmpty()) {
        QDir().mkpath(pasta);
        EXPECT_TRUE(janela->grab().save(pasta + "/historico.png"));
    }

    // Esc closes it, and the list is left as it was.
    ASSERT_TRUE(AtivaJanela(janela));
    Tecla(Qt::Key_Escape);
    ProcessaLiberacoes();
    QApplication::processEvents();
    EXPECT_EQ(lista->findChild<TfrmHistorico*>(), nullptr);
    EXPECT_EQ(DM1->zqLicencas->FieldByName("idLicenca").AsInteger(), 10);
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
