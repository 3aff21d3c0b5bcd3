// What the program decides on when something fails is the failure's class and the database's
// number, never its text; a label chain keeps both under the labels the user reads.
#include "DbFixture.h"

#include <errmsg.h>
#include <mysqld_error.h>
#include <stdexcept>

namespace {

// Runs fn under two labels, as an operation inside another labelled one does.
template <class Fn> void underTwoLabels(Fn&& fn) {
    try {
        try {
            fn();
        } catch (const std::exception& e) {
            Encadeia(QStringLiteral("Erro interno."), e);
        }
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("Erro externo."), e);
    }
}

TEST_F(DbTest, ALabelChainKeepsTheClassAndNumberOfWhatItWraps) {
    createMachines();
    auto q = machinesOf(1);
    const unsigned long session = mysql_thread_id(conn.Handle());
    struct Caso {
        const char* nome;
        std::function<void()> falha;
        unsigned number;
        bool lost;
        bool closedDataSet;
    };
    const Caso casos[] = {
        {"the session killed by the server",
         [&] {
             exec(QStringLiteral("KILL %1").arg(session));
             q->Refresh();
         },
         0 /* the library's or the server's, whichever saw it first */, true, false},
        {"a key that exists",
         [&] {
             q->Append();
             q->FieldByName(QStringLiteral("idPessoa")).SetAsLargeInt(1);
             q->FieldByName(QStringLiteral("serial")).SetAsString(QStringLiteral("S2"));
             q->Post();
         },
         ER_DUP_ENTRY, false, false},
        {"a closed dataset",
         [&] {
             q->Close();
             q->FieldByName(QStringLiteral("serial")).AsString();
         },
         0, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        try {
            underTwoLabels(c.falha);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // The labels' own exceptions, then the failure itself.
            const auto* interna = dynamic_cast<const Exception*>(e.Causa());
            ASSERT_NE(interna, nullptr);
            const std::exception* falha = interna->Causa();
            ASSERT_NE(falha, nullptr);
            EXPECT_EQ(e.Message(), QStringLiteral("Erro externo.\rErro interno.\r") + MensagemDe(*falha))
                << "the text the user reads is the chain of labels over the failure's message";
            EXPECT_EQ(ErroNaCadeia<EConexaoPerdida>(e) != nullptr, c.lost);
            EXPECT_EQ(ErroNaCadeia<EDataSetFechado>(e) != nullptr, c.closedDataSet);
            const auto* banco = dynamic_cast<const EBancoDeDados*>(falha);
            EXPECT_EQ(NumeroDoErro(e), banco ? banco->Numero() : 0u);
            if (c.number) {
                EXPECT_EQ(NumeroDoErro(e), c.number);
            }
            if (c.lost) {
                EXPECT_NE(NumeroDoErro(e), 0u) << "a lost session's number";
            }
        }
        if (q->State() == dsInsert)
            q->Cancel();
        if (!q->Active()) // a read that failed closes the dataset
            q->Open();
    }
}

// A failure that is not the program's (the standard library's) keeps its class and text under
// labels too; a copy of a chain shares what it wraps. Only a label given outside the handler
// that caught the failure, which has no exception object to keep, keeps the text alone.
TEST(ErrorChains, KeepWhatTheyWrapThroughCopies) {
    Exception copia(QString{});
    try {
        underTwoLabels([] { throw std::out_of_range("fora"); });
    } catch (const Exception& e) {
        copia = e;
    }
    EXPECT_EQ(copia.Message(), QStringLiteral("Erro externo.\rErro interno.\rfora"));
    const auto* fora = ErroNaCadeia<std::out_of_range>(copia);
    ASSERT_NE(fora, nullptr);
    EXPECT_STREQ(fora->what(), "fora");
    EXPECT_EQ(NumeroDoErro(copia), 0u);

    const EBancoDeDados guardada(QStringLiteral("fora do handler"), ER_DUP_ENTRY);
    const Failure f = failureOf([&] { Encadeia(QStringLiteral("Rótulo"), guardada); });
    EXPECT_EQ(f.message, QStringLiteral("Rótulo\rfora do handler"));
    EXPECT_EQ(f.number, 0u);
}

} // namespace
