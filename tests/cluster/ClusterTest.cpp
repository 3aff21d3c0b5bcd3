// Offices on an encrypted Galera cluster, one node each: on three nodes, programs on two nodes at
// once, the first operator made on two nodes at once, a node killed while the others work (it
// comes back by an encrypted incremental transfer), a node whose data is lost (it comes back by
// an encrypted full copy) and a node cut off from the others; on two nodes and the arbitrator,
// any one member killed while an office works.
#include "Verificacoes.h"
#include "platform/db/DataSet.h"
#include "platform/db/ZConnection.h"
#include "support/ConexaoTeste.h"
#include "util/UErro.h"

#include <QThread>

namespace {

using namespace escritorios;

// One cluster for the suite, a database of its own for each test.
template <Cluster::Membros membros> class Escritorios : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cluster = new Cluster(membros); }
    static void TearDownTestSuite() {
        delete cluster;
        cluster = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(cluster, nullptr) << "the cluster did not start";
        ASSERT_EQ(Executa(cluster->No(1), banco, {QStringLiteral("inicia")}).codigo, 0);
    }

    void TearDown() override {
        try {
            testsupport::exec(testsupport::connectRaw(cluster->No(1)).get(),
                              QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(banco));
        } catch (const std::exception&) {
            // The node may be the one a test killed; the cluster goes with the suite anyway.
        }
    }

    // The office on node 1 saves while member `morto` is killed (kill -9); every save works, the
    // member comes back, and nodes 1 to `nos` hold the same rows (checksum). Returns what the
    // member's log says from its death on (empty for the arbitrator).
    QString UmMembroMorre(int morto, int nos) {
        Programa a(cluster->No(1), banco,
                   {QStringLiteral("grava"), QStringLiteral("300"), QStringLiteral("A")});
        QThread::msleep(1500);
        const bool no = morto <= nos;
        const qint64 desde = no ? cluster->TamanhoDoLog(morto) : 0;
        cluster->Mata(morto);
        const Resultado r = a.Espera();
        cluster->Reinicia(morto);
        ConfereGravacoes({r}, 300, ConectaEmDia(cluster->No(2), banco).get());
        ConfereSomas(nos);
        return no ? cluster->Log(morto, desde) : QString();
    }

    // Nodes 1 to `nos` hold the same rows.
    void ConfereSomas(int nos) {
        QStringList somas;
        for (int n = 1; n <= nos; ++n) {
            const auto m = ConectaEmDia(cluster->No(n), banco);
            somas << testsupport::rows(m.get(), QStringLiteral("CHECKSUM TABLE pessoas, licencas")).join(';');
        }
        for (int n = 1; n < nos; ++n)
            EXPECT_EQ(somas[0], somas[n]) << "node " << n + 1;
    }

    static Cluster* cluster;
    QString banco = testsupport::uniqueName(QStringLiteral("esc"));
};

template <Cluster::Membros membros> Cluster* Escritorios<membros>::cluster = nullptr;

using Cluster3 = Escritorios<Cluster::TresNos>;
using ClusterWithArbitrator = Escritorios<Cluster::DoisNosEArbitro>;

TEST_F(Cluster3, TwoNodesSaveWithoutFailureOrRepeatedKey) {
    const QString inicio = DaquiA(3000);
    Programa a(cluster->No(1), banco,
               {QStringLiteral("grava"), QStringLiteral("500"), QStringLiteral("A"), inicio});
    Programa b(cluster->No(2), banco,
               {QStringLiteral("grava"), QStringLiteral("500"), QStringLiteral("B"), inicio});
    const std::vector<Resultado> r{a.Espera(), b.Espera()};
    ConfereGravacoes(r, 500, ConectaEmDia(cluster->No(3), banco).get());
}

TEST_F(Cluster3, TheFirstOperatorOnTwoNodesIsMadeOnce) {
    ConfereUmPrimeiroOperador(cluster->No(1), cluster->No(2), banco,
                              ConectaEmDia(cluster->No(3), banco).get());
}

// A node dies (kill -9) while another office saves; it comes back, receives what it missed as
// an incremental transfer through the nodes' TLS socket, and every node holds the same rows.
TEST_F(Cluster3, ADeadNodeComesBackWithEverythingItMissed) {
    const QString log = UmMembroMorre(2, 3);
    EXPECT_TRUE(log.contains(QLatin1String("Receiving IST:"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("IST receiver using ssl"))) << log.toStdString();
}

// A node whose data folder was emptied comes back with a whole copy from another node (SST, by
// rsync through stunnel, each end checking the other's certificate against the cluster's CA).
TEST_F(Cluster3, ANodeWhoseDataWasLostComesBackByAnEncryptedCopy) {
    const Resultado r =
        Executa(cluster->No(1), banco, {QStringLiteral("grava"), QStringLiteral("50"), QStringLiteral("A")});
    ConfereGravacoes({r}, 50, ConectaEmDia(cluster->No(1), banco).get());
    const qint64 desde = cluster->TamanhoDoLog(3);
    cluster->EsvaziaEReinicia(3);
    const QString log = cluster->Log(3, desde);
    EXPECT_TRUE(log.contains(QLatin1String("rsync SST completed on joiner"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("Using stunnel for SSL encryption"))) << log.toStdString();
    ConfereSomas(3);
}

// Both other nodes stop (SIGSTOP: to node 1 they are gone, though nothing restarted): a save on
// node 1 gives the program's message for a node outside the cluster and writes nothing; once they
// come back, the very same record, saved again, goes through, once.
TEST_F(Cluster3, ANodeCutOffRefusesASaveThatGoesThroughOnceItIsBack) {
    Programa p(cluster->No(1), banco, {QStringLiteral("passos"), QStringLiteral("ISOLADO")});
    ASSERT_EQ(p.Le(), QStringLiteral("pronto"));
    struct Retoma {
        ~Retoma() {
            for (int n : {2, 3})
                try {
                    cluster->Continua(n);
                } catch (const std::exception&) {
                    // Not paused, or gone: the cluster goes with the suite.
                }
        }
    } retoma;
    cluster->Pausa(2);
    cluster->Pausa(3);
    const auto estado = testsupport::connectRaw(cluster->No(1));
    QString situacao;
    for (int i = 0; i < 240; ++i) {
        situacao = testsupport::rows(estado.get(), QStringLiteral("SHOW GLOBAL STATUS LIKE "
                                                                  "'wsrep_cluster_status'"))
                       .value(0);
        if (!situacao.endsWith(QLatin1String("|Primary")))
            break;
        QThread::msleep(250);
    }
    ASSERT_FALSE(situacao.endsWith(QLatin1String("|Primary"))) << "node 1 never saw itself alone";

    p.Envia(QStringLiteral("grava"));
    const QString falha = p.Le(180);
    // The program's message comes after the label of the step that failed.
    EXPECT_TRUE(falha.startsWith(QLatin1String("FALHA ")) &&
                falha.contains(TZConnection::NodeNotReadyMessage()))
        << falha.toStdString();

    cluster->Continua(2);
    cluster->Continua(3);
    cluster->EsperaSincronia();
    const QString quantos = QStringLiteral("SELECT COUNT(*) FROM pessoas WHERE razaoSocial LIKE 'ISOLADO%'");
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(testsupport::scalar(ConectaEmDia(cluster->No(n), banco).get(), quantos), "0")
            << "node " << n;

    p.Envia(QStringLiteral("grava"));
    const QString certo = p.Le(180);
    EXPECT_TRUE(certo.startsWith(QLatin1String("P "))) << certo.toStdString();
    const Resultado fim = p.Espera();
    EXPECT_EQ(fim.codigo, 0) << fim.erros.toStdString();
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(testsupport::rows(ConectaEmDia(cluster->No(n), banco).get(),
                                    QStringLiteral("SELECT razaoSocial FROM pessoas")),
                  QStringList{QStringLiteral("ISOLADO 0")})
            << "node " << n;
}

// A transaction on node 1 that wrote through INSERT ... RETURNING (as the import does) is undone
// from outside: another office's write of the same key, committed on node 2, wins the cluster's
// certification. The next read on node 1 is told, instead of running again in a new transaction
// as a read of an idle transaction may, and the commit refuses: nothing is reported saved.
TEST_F(Cluster3, AWriteThatReturnsRowsUndoneFromOutsideIsNeverReportedSaved) {
    const testsupport::MysqlPtr outro = ConectaEmDia(cluster->No(2), banco);
    testsupport::exec(outro.get(), QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(10))"));
    TZConnection conexao;
    AplicaConfiguracaoConexao(conexao, testsupport::ConfiguracaoTeste(banco, cluster->No(1)));
    conexao.SetAutoCommit(false);
    conexao.SetTransactIsolationLevel(tiReadCommitted);
    conexao.ExecuteDirect(QStringLiteral("SET SESSION wsrep_sync_wait = 1"));
    conexao.RealQuery("INSERT INTO t VALUES (1, 'no 1') RETURNING id");
    StoreResult(conexao.Handle());
    ASSERT_TRUE(conexao.UncommittedWrites());

    testsupport::exec(outro.get(), QStringLiteral("INSERT INTO t VALUES (1, 'no 2')"));
    QString erro;
    try {
        TZReadOnlyQuery q;
        q.SetConnection(&conexao);
        q.SQL() = QStringList{QStringLiteral("SELECT COUNT(*) AS n FROM t")};
        q.Open();
    } catch (const std::exception& e) {
        erro = MensagemDe(e);
    }
    EXPECT_EQ(erro, TZConnection::RolledBackChangesMessage()) << "the read ran again in a new transaction";
    EXPECT_THROW(conexao.Commit(), Exception);
    EXPECT_EQ(testsupport::rows(ConectaEmDia(cluster->No(3), banco).get(), QStringLiteral("SELECT v FROM t")),
              QStringList{QStringLiteral("no 2")});
}

// Two offices and the arbitrator: the two members left keep the majority whichever one dies, the
// other office's node (2) or the arbitrator (3), so the office on node 1 never stops saving.
TEST_F(ClusterWithArbitrator, OneMembersDeathLeavesTheOtherOfficeSaving) {
    for (const int morto : {2, 3}) {
        SCOPED_TRACE(morto);
        UmMembroMorre(morto, 2);
        const auto m = ConectaEmDia(cluster->No(1), banco);
        testsupport::exec(m.get(), QStringLiteral("DELETE FROM licencas"));
        testsupport::exec(m.get(), QStringLiteral("DELETE FROM pessoas"));
    }
}

} // namespace
