// Offices on a three-node Galera cluster, one node each: programs on two nodes at once, the
// first operator made on two nodes at once, and a node killed while the others work.
#include "Verificacoes.h"

#include <QThread>

namespace {

using namespace escritorios;

class Cluster3 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cluster = new Cluster; }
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

    static Cluster* cluster;
    QString banco = testsupport::uniqueName(QStringLiteral("esc"));
};

Cluster* Cluster3::cluster = nullptr;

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
    Programa a(cluster->No(1), banco, {QStringLiteral("grava"), QStringLiteral("300"), QStringLiteral("A")});
    QThread::msleep(1500);
    cluster->Mata(2);
    const Resultado r = a.Espera();
    cluster->Reinicia(2);
    ConfereGravacoes({r}, 300, ConectaEmDia(cluster->No(2), banco).get());
    QStringList somas;
    for (int n = 1; n <= 3; ++n) {
        const auto m = ConectaEmDia(cluster->No(n), banco);
        somas << testsupport::rows(m.get(), QStringLiteral("CHECKSUM TABLE pessoas, licencas")).join(';');
    }
    EXPECT_EQ(somas[0], somas[1]);
    EXPECT_EQ(somas[0], somas[2]);
}

} // namespace
