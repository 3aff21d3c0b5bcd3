// What travels on the wire: the loopback traffic captured (tcpdump) while the data module saves a
// person whose name holds a marker no other byte carries, protocol compression off so that a clear
// session would show the name as typed. On an encrypted server, and between the encrypted nodes of
// a cluster, the capture holds no copy of it; in the plain layout the same capture does, which is
// what shows that the check can fail.
#include "cluster/Escritorios.h"
#include "data/UDM1.h"
#include "data/UQuery.h"
#include "data/USenha.h"
#include "platform/db/ZConnection.h"
#include "support/CatalogoTeste.h"
#include "support/ConexaoTeste.h"
#include "support/ScriptedMessageBox.h"
#include "support/TestServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

using namespace testsupport;

namespace {

// tcpdump on the loopback interface, limited to some TCP ports, writing every packet to a file as
// it comes. The constructor returns once tcpdump says it is listening, so nothing sent after it is
// missed.
class Captura {
public:
    explicit Captura(const QList<unsigned>& portas) {
        if (!pasta_.isValid())
            throw std::runtime_error("no temporary folder for the capture");
        QStringList filtro;
        for (const unsigned p : portas)
            filtro << QStringLiteral("tcp port %1").arg(p);
        // -U and --immediate-mode: each packet reaches the file at once. -Z root: tcpdump started
        // as root otherwise writes as a user of its own, who cannot write in the test's private
        // folder.
        QStringList argumentos = QStringLiteral("-i lo -n -U --immediate-mode -w").split(u' ') << Arquivo();
        if (geteuid() == 0)
            argumentos << QStringLiteral("-Z") << QStringLiteral("root");
        processo_.start(QStringLiteral("tcpdump"), argumentos << filtro.join(QStringLiteral(" or ")));
        if (!processo_.waitForStarted(10000))
            throw std::runtime_error("tcpdump did not start (install it; install-deps.sh does): " +
                                     processo_.errorString().toStdString());
        QByteArray erros;
        QElapsedTimer relogio;
        relogio.start();
        while (!erros.contains("listening on") && processo_.state() == QProcess::Running &&
               relogio.elapsed() < 20000) {
            processo_.waitForReadyRead(200);
            erros += processo_.readAllStandardError();
        }
        if (!erros.contains("listening on"))
            throw std::runtime_error("tcpdump is not capturing; it needs root (or CAP_NET_RAW) to listen on "
                                     "the loopback interface. It said: " +
                                     erros.toStdString());
    }
    ~Captura() {
        if (processo_.state() != QProcess::NotRunning) {
            processo_.kill();
            processo_.waitForFinished(5000);
        }
    }
    Captura(const Captura&) = delete;
    Captura& operator=(const Captura&) = delete;

    // Stops the capture and returns the file. The pause lets the kernel hand over the last
    // packets, which tcpdump would drop if told to end while they wait.
    QByteArray Para() {
        QThread::msleep(500);
        processo_.terminate();
        if (!processo_.waitForFinished(10000))
            throw std::runtime_error("tcpdump did not end");
        QFile f(Arquivo());
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("tcpdump wrote no capture");
        return f.readAll();
    }

private:
    QString Arquivo() const { return pasta_.filePath(QStringLiteral("captura.pcap")); }

    QTemporaryDir pasta_;
    QProcess processo_;
};

// The packets of a capture file (pcap: a 24-byte header, then a 16-byte header per packet whose
// third word is the length kept), so that a capture holding nothing is not taken for one without
// the marker.
int Pacotes(const QByteArray& pcap) {
    int n = 0;
    for (qsizetype i = 24; i + 16 <= pcap.size(); ++n) {
        quint32 tamanho = 0;
        memcpy(&tamanho, pcap.constData() + i + 8, sizeof tamanho);
        i += 16 + static_cast<qsizetype>(tamanho);
    }
    return n;
}

// A name no byte of the session would hold by chance.
QString Marca() {
    return QStringLiteral("MARCA-%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
}

// The catalog's tables in a new database of the server (or the cluster, through its node).
QString CriaBanco(const ServerSettings& servidor) {
    const QString banco = uniqueName(QStringLiteral("fio"));
    const MysqlPtr m = connectRaw(servidor);
    CriaTabelasDoCatalogo(m.get(), banco, servidor);
    return banco;
}

// The data module's session to the server, verified against the server's CA or in clear text,
// without protocol compression: the data module's own settings otherwise.
std::unique_ptr<TDM1> Programa(const ServerSettings& servidor, const QString& banco, bool cifrado) {
    auto dm = std::make_unique<TDM1>();
    TConfiguracaoConexao c = ConfiguracaoTeste(banco, servidor);
    c.tls = cifrado ? QStringLiteral("verificado") : QStringLiteral("desligado");
    c.tlsCa = cifrado ? servidor.tlsCa : QString();
    AplicaConfiguracaoConexao(*dm->ZConnection, c);
    dm->ZConnection->SetProperty(QStringLiteral("compress"), {});
    return dm;
}

// A person saved as the record window saves her: appended, named, posted with her history and
// committed.
void SalvaPessoa(TDM1& dm, const QString& nome) {
    dm.zqPessoas->Open();
    dm.zqPessoas->Append();
    dm.zqPessoas->FieldByName(QStringLiteral("grupo")).SetAsString(QStringLiteral("C"));
    dm.zqPessoas->FieldByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("J"));
    dm.zqPessoas->FieldByName(QStringLiteral("razaoSocial")).SetAsString(nome);
    ASSERT_TRUE(SalvaEConfirma(*dm.zqPessoas));
}

QString Contagem(const MysqlPtr& m, const QString& nome) {
    return scalar(m.get(), QStringLiteral("SELECT COUNT(*) FROM pessoas WHERE razaoSocial = '%1'").arg(nome));
}

// The capture caught the traffic (more than `minimo` packets), and holds the marker exactly when
// the traffic was in clear.
void ConfereCaptura(const QByteArray& pcap, const QString& marca, bool cifrado, int minimo) {
    EXPECT_GT(Pacotes(pcap), minimo) << "the capture missed the traffic";
    EXPECT_EQ(pcap.contains(marca.toLatin1()), !cifrado)
        << (cifrado ? "the name travelled in clear on an encrypted connection"
                    : "the capture of a clear connection does not show the name: the check cannot fail");
}

struct Caso {
    const char* nome;
    bool cifrado;
};

const Caso kCasos[] = {{"encrypted", true}, {"plain", false}};

class Fio : public ::testing::Test {
protected:
    void SetUp() override { IdOperadorLogado = QStringLiteral("1"); }
    void TearDown() override { IdOperadorLogado.clear(); }

    ScriptedMessageBox caixas;
};

// The program on a server of its own: one that takes TLS connections only, verified against its
// CA; and one without TLS, the program set to clear text. The capture covers the whole session,
// from its connection to the commit.
TEST_F(Fio, TheProgramsSessionCarriesNoNameInClearWhenEncrypted) {
    for (const Caso& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        const PrivateServer servidor({},
                                     {{QStringLiteral("VANTORO_DB_TLS"),
                                       caso.cifrado ? QStringLiteral("require") : QStringLiteral("off")}});
        const ServerSettings& s = servidor.settings();
        ASSERT_EQ(s.tlsCa.isEmpty(), !caso.cifrado) << "the server's TLS is not the one asked for";
        const QString banco = CriaBanco(s);
        const QString marca = Marca();

        Captura captura({s.port});
        auto dm = Programa(s, banco, caso.cifrado);
        dm->ZConnection->Connect();
        EXPECT_EQ(dm->ZConnection->TlsVersion().startsWith(QLatin1String("TLSv1.")), caso.cifrado)
            << dm->ZConnection->TlsVersion().toStdString();
        SalvaPessoa(*dm, marca);
        dm.reset();
        const QByteArray pcap = captura.Para();

        ConfereCaptura(pcap, marca, caso.cifrado, 20);
        EXPECT_EQ(Contagem(connectRaw(s, banco), marca), QStringLiteral("1"));
        EXPECT_TRUE(caixas.boxes.isEmpty()) << caixas.boxes.value(0).text.toStdString();
    }
}

// The Galera ports of every member of the node's cluster, as the node itself was given them
// (gcomm://host:port,...).
QList<unsigned> PortasDoGalera(const ServerSettings& no) {
    const QString endereco = scalar(connectRaw(no).get(), QStringLiteral("SELECT @@wsrep_cluster_address"));
    QList<unsigned> portas;
    const QRegularExpression porta(QStringLiteral(":(\\d+)"));
    for (auto it = porta.globalMatch(endereco); it.hasNext();)
        portas << it.next().captured(1).toUInt();
    if (portas.size() < 2)
        throw std::runtime_error("no Galera ports in wsrep_cluster_address: " + endereco.toStdString());
    return portas;
}

// Two nodes and the arbitrator, encrypted and plain: a person saved on node 1 reaches node 2 and
// the arbitrator through the Galera ports, which are all the capture sees (the program's own
// session to node 1 is the case above).
TEST_F(Fio, TheReplicationBetweenNodesCarriesNoNameInClearWhenEncrypted) {
    for (const Caso& caso : kCasos) {
        SCOPED_TRACE(caso.nome);
        const escritorios::Cluster cluster(escritorios::Cluster::DoisNosEArbitro,
                                           caso.cifrado ? escritorios::Cluster::Cifrado
                                                        : escritorios::Cluster::Claro);
        const ServerSettings& no1 = cluster.No(1);
        const QString banco = CriaBanco(no1);
        const QString marca = Marca();
        auto dm = Programa(no1, banco, caso.cifrado);
        dm->ZConnection->Connect();

        Captura captura(PortasDoGalera(no1));
        // The commit returns once the write has gone to the other members.
        SalvaPessoa(*dm, marca);
        const QByteArray pcap = captura.Para();

        ConfereCaptura(pcap, marca, caso.cifrado, 2);
        EXPECT_EQ(Contagem(escritorios::ConectaEmDia(cluster.No(2), banco), marca), QStringLiteral("1"));
        EXPECT_TRUE(caixas.boxes.isEmpty()) << caixas.boxes.value(0).text.toStdString();
        dm.reset();
        exec(connectRaw(no1).get(), QStringLiteral("DROP DATABASE `%1`").arg(banco));
    }
}

} // namespace
