// Offices starting together on a Galera cluster, one node each: the start-up lock holds on one
// node only, so every provisioning step meets the same step of the other node. Both programs
// must reach the login, with the schema and the cities made once; and two first operators typed
// at the same moment, with the same name and password, must both log in as the one operator.
#include "Escritorios.h"
#include "data/UDM1.h"
#include "schema/UCatalogo.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace escritorios;
using testsupport::scalar;

// What a vantoro_provisiona run printed and how it ended.
struct Saida {
    int codigo = -1;
    QStringList linhas;
    QString erros;

    bool ChegouAoLogin() const { return codigo == 0 && linhas.contains(QStringLiteral("login")); }
    QString Operador() const {
        for (const QString& l : linhas)
            if (l.startsWith(QStringLiteral("operador ")))
                return l.mid(9);
        return {};
    }
    QStringList Caixas() const { return linhas.filter(QRegularExpression(QStringLiteral("^CAIXA "))); }
    std::string Texto() const { return (linhas.join('\n') + '\n' + erros).toStdString(); }
};

// The program of one office, started in the background with its own settings file and working
// folder (its cidades.sql, its dumps and logs).
class Escritorio {
public:
    Escritorio(const testsupport::ServerSettings& no, const QString& banco, const QStringList& argumentos) {
        if (!pasta_.isValid())
            throw std::runtime_error("no temporary folder");
        const QString ini = pasta_.filePath(QStringLiteral("vantoro.ini"));
        GravaConfiguracaoConexao(ini, {no.host, static_cast<int>(no.port), banco, no.user, no.password});
        if (!QFile::copy(QStringLiteral(VANTORO_SOURCE_DIR "/data/cidades.sql"),
                         pasta_.filePath(QStringLiteral("cidades.sql"))))
            throw std::runtime_error("cidades.sql not copied");
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("VANTORO_INI"), ini);
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        processo_.setProcessEnvironment(ambiente);
        processo_.setWorkingDirectory(pasta_.path());
        processo_.start(QStringLiteral(VANTORO_PROVISIONA), argumentos);
        if (!processo_.waitForStarted(30000))
            throw std::runtime_error("vantoro_provisiona did not start");
    }
    ~Escritorio() {
        if (processo_.state() != QProcess::NotRunning) {
            processo_.kill();
            processo_.waitForFinished(10000);
        }
    }
    Escritorio(const Escritorio&) = delete;
    Escritorio& operator=(const Escritorio&) = delete;

    Saida Espera() {
        Saida s;
        if (!processo_.waitForFinished(300000))
            processo_.kill();
        processo_.waitForFinished(10000);
        s.codigo = processo_.exitStatus() == QProcess::NormalExit ? processo_.exitCode() : -1;
        s.linhas = QString::fromUtf8(processo_.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        s.erros = QString::fromUtf8(processo_.readAllStandardError());
        return s;
    }

private:
    QTemporaryDir pasta_;
    QProcess processo_;
};

// The two offices' programs on nodes 1 and 2, started so that they begin at the same moment.
// The moment is far enough ahead for both to have started (and, for a login, to show it).
std::pair<Saida, Saida> JuntosNosNos12(const Cluster& cluster, const QString& banco, int daquiAMs,
                                       const std::function<QStringList(const QString& inicio)>& args) {
    const QString inicio = DaquiA(daquiAMs);
    Escritorio a(cluster.No(1), banco, args(inicio));
    Escritorio b(cluster.No(2), banco, args(inicio));
    return {a.Espera(), b.Espera()};
}

class Provisionamento : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cluster = new Cluster(Cluster::TresNos); }
    static void TearDownTestSuite() {
        delete cluster;
        cluster = nullptr;
    }
    void SetUp() override { ASSERT_NE(cluster, nullptr) << "the cluster did not start"; }
    void Apaga(const QString& banco) {
        testsupport::exec(testsupport::connectRaw(cluster->No(1)).get(),
                          QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(banco));
    }

    static Cluster* cluster;
};

Cluster* Provisionamento::cluster = nullptr;

// The schema exactly once, as node 3 sees it once it has applied everything: the catalog's
// tables and keys, the extra column when given, the function, the version row, 5,570 cities.
void ConfereEsquema(const Cluster& cluster, const QString& banco, const QString& coluna) {
    const auto m = ConectaEmDia(cluster.No(3), banco);
    const QString b = QStringLiteral("TABLE_SCHEMA = '%1'").arg(banco);
    EXPECT_EQ(scalar(m.get(), "SELECT COUNT(*) FROM information_schema.TABLES WHERE " + b),
              QString::number(Catalogo().Tabelas.size()));
    EXPECT_EQ(scalar(m.get(), "SELECT COUNT(*) FROM information_schema.REFERENTIAL_CONSTRAINTS "
                              "WHERE CONSTRAINT_SCHEMA = '" +
                                  banco + "'"),
              QString::number(Catalogo().Chaves.size()));
    if (!coluna.isEmpty()) {
        EXPECT_EQ(scalar(m.get(), "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE " + b +
                                      " AND TABLE_NAME = 'pessoas' AND COLUMN_NAME = '" + coluna + "'"),
                  "1");
    }
    EXPECT_EQ(scalar(m.get(), "SELECT COUNT(*) FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = '" +
                                  banco + "' AND ROUTINE_NAME = 'getId'"),
              "1");
    EXPECT_EQ(scalar(m.get(), "SELECT GROUP_CONCAT(valor) FROM configuracoes WHERE chave = 'VERSAO_GETID'"),
              "1");
    EXPECT_EQ(scalar(m.get(), "SELECT COUNT(*) FROM cidades"), "5570");
    EXPECT_EQ(scalar(m.get(), "SELECT COUNT(DISTINCT codCidade) FROM cidades"), "5570");
}

// Rounds of a fresh database: both programs start together on it, then both start together
// again as a new version whose catalog adds a column. Every start reaches the login.
TEST_F(Provisionamento, TwoOfficesStartingTogetherBothReachTheLoginAndTheSchemaIsMadeOnce) {
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        const QString banco = testsupport::uniqueName(QStringLiteral("prov"));
        const auto [a, b] = JuntosNosNos12(*cluster, banco, 2500, [](const QString& inicio) {
            return QStringList{QStringLiteral("inicia"), inicio};
        });
        EXPECT_TRUE(a.ChegouAoLogin()) << a.Texto();
        EXPECT_TRUE(b.ChegouAoLogin()) << b.Texto();
        EXPECT_TRUE(a.Caixas().isEmpty() && b.Caixas().isEmpty()) << a.Texto() << b.Texto();
        ConfereEsquema(*cluster, banco, {});

        const QString coluna = QStringLiteral("nova%1").arg(rodada);
        const auto [a2, b2] = JuntosNosNos12(*cluster, banco, 2500, [&](const QString& inicio) {
            return QStringList{QStringLiteral("inicia"), inicio, coluna};
        });
        EXPECT_TRUE(a2.ChegouAoLogin()) << a2.Texto();
        EXPECT_TRUE(b2.ChegouAoLogin()) << b2.Texto();
        EXPECT_TRUE(a2.Caixas().isEmpty() && b2.Caixas().isEmpty()) << a2.Texto() << b2.Texto();
        ConfereEsquema(*cluster, banco, coluna);
        Apaga(banco);
    }
}

// Two offices on an empty operator table type the same name and password at the same moment and
// both accept the offer of the first operator: one of the two creations is undone by the
// cluster, and its program logs in all the same, as the operator the other one made.
TEST_F(Provisionamento, TheSameFirstOperatorTypedOnTwoNodesAtOnceLogsBothIn) {
    const QString banco = testsupport::uniqueName(QStringLiteral("prov"));
    {
        Escritorio inicio(cluster->No(1), banco, {QStringLiteral("inicia"), DaquiA(0)});
        const Saida s = inicio.Espera();
        ASSERT_TRUE(s.ChegouAoLogin()) << s.Texto();
    }
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        const auto [a, b] = JuntosNosNos12(*cluster, banco, 8000, [](const QString& inicio) {
            return QStringList{QStringLiteral("login"), QStringLiteral("ana"), QStringLiteral("Senha boa 1"),
                               inicio};
        });
        const auto m = ConectaEmDia(cluster->No(3), banco);
        const QString id = scalar(m.get(), QStringLiteral("SELECT GROUP_CONCAT(idOperador) FROM operadores"));
        EXPECT_EQ(scalar(m.get(), QStringLiteral("SELECT COUNT(*) FROM operadores")), "1");
        EXPECT_EQ(scalar(m.get(), QStringLiteral("SELECT COUNT(*) FROM grupos")), "1");
        for (const Saida& s : {a, b}) {
            EXPECT_TRUE(s.ChegouAoLogin()) << s.Texto();
            EXPECT_EQ(s.Operador(), id) << s.Texto();
            // The offer of the first operator, and nothing else: no refusal.
            EXPECT_LE(s.Caixas().size(), 1) << s.Texto();
            for (const QString& caixa : s.Caixas())
                EXPECT_TRUE(caixa.contains(QStringLiteral("Não há operadores cadastrados"))) << s.Texto();
        }
        testsupport::exec(m.get(), QStringLiteral("DELETE FROM operadores"));
        testsupport::exec(m.get(), QStringLiteral("DELETE FROM grupos"));
    }
    Apaga(banco);
}

} // namespace
