// Offices on a Galera cluster, one node each: on three nodes, programs on two nodes at once, the
// first operator made on two nodes at once, and a node killed while the others work; on two
// nodes and the arbitrator, any one member killed while an office works.
#include "Verificacoes.h"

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
    // member comes back, and nodes 1 to `nos` hold the same rows (checksum).
    void UmMembroMorre(int morto, int nos) {
        Programa a(cluster->No(1), banco,
                   {QStringLiteral("grava"), QStringLiteral("300"), QStringLiteral("A")});
        QThread::msleep(1500);
        cluster->Mata(morto);
        const Resultado r = a.Espera();
        cluster->Reinicia(morto);
        ConfereGravacoes({r}, 300, ConectaEmDia(cluster->No(2), banco).get());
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

// A node dies (kill -9) while another office saves; it comes back, receives what it missed, and
// every node holds the same rows.
TEST_F(Cluster3, ADeadNodeComesBackWithEverythingItMissed) {
    UmMembroMorre(2, 3);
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
