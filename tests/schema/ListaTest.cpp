/*
 * Fixes the cursor rules that the lists inside TTabela, TChaveEstrangeira and TExtras have in
 * common, using objects built in memory. First goes to the start, Next moves on until one place
 * past the last item, and adding an item makes it the current one. Campo, Par and Script read
 * through that cursor, so an Add in the middle of a walk changes where the walk continues.
 */
#include "schema/UChaveEstrangeira.h"
#include "schema/UExtras.h"
#include "schema/UTabela.h"

#include <gtest/gtest.h>

namespace {

// Uses the table's own cursor and leaves it past the last item, so a caller's position is lost.
QStringList nomesVisitados(TTabela& t) {
    QStringList nomes;
    for (t.FirstCampo(); !t.EofCampo(); t.NextCampo())
        nomes << t.Campo()->Nome;
    return nomes;
}

void addInt(TTabela& t, const QString& nome) {
    t.AddCampo(nome, TipoCampo::Int, 1, 0, "", false, ModoNulo::Nulo, false, "");
}

} // namespace

TEST(ListaCursor, EmptyListIsAtEofAtOnceAndIterationDoesNothing) {
    TTabela t;
    // With no items, position 0 is the start and the end at once, so Eof holds even before First.
    EXPECT_EQ(t.Campos.Posicao(), 0);
    EXPECT_TRUE(t.EofCampo());
    t.FirstCampo();
    EXPECT_TRUE(t.EofCampo());
    EXPECT_EQ(t.Campo(), nullptr);
    EXPECT_TRUE(nomesVisitados(t).isEmpty());
    t.FirstIndice();
    EXPECT_TRUE(t.EofIndice());

    TChaveEstrangeira c;
    c.FirstPar();
    EXPECT_TRUE(c.EofPar());
    EXPECT_EQ(c.Par(), nullptr);
    EXPECT_EQ(c.OnDelete, Regra::NoAction);
    EXPECT_EQ(c.OnUpdate, Regra::NoAction);

    TExtras e;
    EXPECT_EQ(e.QtdeScripts(), 0);
    e.FirstScript();
    EXPECT_TRUE(e.EofScript());
    EXPECT_EQ(e.Script(), nullptr);
    EXPECT_EQ(e.Fase, 0);
}

TEST(ListaCursor, NextPastTheLastItemLeavesNoCurrentItemAndStopsThere) {
    TTabela t;
    addInt(t, "a");
    addInt(t, "b");
    EXPECT_EQ(nomesVisitados(t), (QStringList{"a", "b"}));
    // nomesVisitados ended on Next from the last item.
    EXPECT_TRUE(t.EofCampo());
    EXPECT_EQ(t.Campo(), nullptr);
    EXPECT_EQ(t.Campos.Posicao(), 2);
    // Two items take positions 0 and 1, so 2 is the end; two more calls must leave it at 2, not 4.
    t.NextCampo();
    t.NextCampo();
    EXPECT_EQ(t.Campos.Posicao(), 2);
    EXPECT_EQ(t.Campo(), nullptr);
    // A new walk starts over.
    t.FirstCampo();
    ASSERT_NE(t.Campo(), nullptr);
    EXPECT_EQ(t.Campo()->Nome, "a");
}

TEST(ListaCursor, AddDuringIterationMovesTheCursorToTheNewItem) {
    TTabela t;
    addInt(t, "a");
    addInt(t, "b");
    addInt(t, "c");
    t.FirstCampo();
    ASSERT_EQ(t.Campo()->Nome, "a");
    // The item is appended at index 3 and the cursor jumps there from index 0.
    TCampo* novo = t.AddCampo("d", TipoCampo::Varchar, 9, 0, "x", false, ModoNulo::NaoNulo, true, "k");
    EXPECT_EQ(t.Campo(), novo);
    EXPECT_EQ(t.Campos.Posicao(), 3);
    EXPECT_FALSE(t.EofCampo());
    t.NextCampo();
    EXPECT_TRUE(t.EofCampo()); // "b" and "c" are skipped: the walk continues after the new item
    EXPECT_EQ(t.Campos.Count(), 4);
    EXPECT_EQ(t.Campos.At(3), novo);
    // The nine values land in their members, in AddCampo's parameter order.
    EXPECT_EQ(novo->Nome, "d");
    EXPECT_EQ(novo->Tipo, TipoCampo::Varchar);
    EXPECT_EQ(novo->Tamanho, 9);
    EXPECT_EQ(novo->ValorPadrao, "x");
    EXPECT_EQ(novo->NotNull, ModoNulo::NaoNulo);
    EXPECT_TRUE(novo->ChavePrimaria);
    EXPECT_EQ(novo->Comentario, "k");
}

TEST(ListaCursor, AddParThenParReturnsThePairJustAdded) {
    TChaveEstrangeira c;
    c.AddPar();
    c.Par()->Campo = "a";
    c.AddPar();
    c.Par()->Campo = "b";

    auto dado = std::make_unique<TPar>();
    // Taken before the move empties dado, so that identity can be checked afterwards.
    TPar* esperado = dado.get();
    EXPECT_EQ(c.AddPar(std::move(dado)), esperado);
    EXPECT_EQ(c.Par(), esperado); // the given pair is kept, not copied
    c.Par()->CampoRef = "rc";
    c.Par()->Campo = "c";

    QStringList campos;
    for (c.FirstPar(); !c.EofPar(); c.NextPar())
        campos << c.Par()->Campo;
    EXPECT_EQ(campos, (QStringList{"a", "b", "c"}));
    EXPECT_EQ(c.Par(), nullptr);
    EXPECT_EQ(c.Pares.At(2)->CampoRef, "rc");
}

TEST(ListaCursor, AddScriptMakesTheNewScriptCurrentAndCounts) {
    TExtras e;
    *e.AddScript() = QStringList{"um"};
    // The returned script is also the current one, so the append through Script() below reaches
    // the same list.
    e.AddScript()->append("dois, linha 1");
    e.Script()->append("dois, linha 2");
    EXPECT_EQ(e.QtdeScripts(), 2);

    QList<QStringList> vistos;
    for (e.FirstScript(); !e.EofScript(); e.NextScript())
        vistos << *e.Script();
    EXPECT_EQ(vistos, (QList<QStringList>{{"um"}, {"dois, linha 1", "dois, linha 2"}}));
}
