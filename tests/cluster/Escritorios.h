#pragma once

#include "support/TestServer.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

// Programs of several offices at once: each is a vantoro_escritorio child process with its own
// settings file, pointed at one server (or one node of a cluster).
namespace escritorios {

// What one program did: its exit code, every saved person with her licence, its failures.
struct Resultado {
    int codigo = -1;
    QStringList saida;
    QString erros;
    QList<qint64> pessoas;
    QList<qint64> licencas;
    QList<double> msPorPessoa;
    QStringList falhas;
    QString operador; // "operador <id>" of the first-operator run
};

// A program started in the background on `servidor`, database `banco`, with these arguments.
class Programa {
public:
    Programa(const testsupport::ServerSettings& servidor, const QString& banco,
             const QStringList& argumentos);
    ~Programa();
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    // Waits for it to end (at most `segundos`) and reads what it printed (the lines Le took
    // aside).
    Resultado Espera(int segundos = 600);

    // A line to its standard input (the step-by-step mode reads one per save), and the next line
    // it prints (empty when none comes within `segundos`).
    void Envia(const QString& linha);
    QString Le(int segundos = 120);

private:
    QTemporaryDir pasta_;
    QProcess processo_;
};

// Runs the program to its end.
Resultado Executa(const testsupport::ServerSettings& servidor, const QString& banco,
                  const QStringList& argumentos);

// A moment a few seconds ahead, for programs started one after the other to begin together.
QString DaquiA(int ms);

// A Galera cluster of the test's own (scripts/galera.sh in a temporary folder), started by the
// constructor and stopped and removed by the destructor: three nodes, or two nodes and the
// arbitrator (galera.sh start --arbitrator); encrypted (the script's default: every node's
// settings carry its CA, and the programs verify the node's certificate), or plain (--plain).
// Throws std::runtime_error, with the script's output, when it does not come up.
//
// The program's user gets its privileges on the tests' databases only (uniqueName's names).
class Cluster {
public:
    enum Membros { TresNos, DoisNosEArbitro };
    enum Transporte { Cifrado, Claro };
    explicit Cluster(Membros membros = TresNos, Transporte transporte = Cifrado);
    ~Cluster();
    Cluster(const Cluster&) = delete;
    Cluster& operator=(const Cluster&) = delete;

    // Node 1, 2 or 3 (1 or 2 beside the arbitrator).
    const testsupport::ServerSettings& No(int n) const { return nos_.at(static_cast<size_t>(n - 1)); }
    // kill -9 of a member (3 beside two nodes is the arbitrator), and its start again (a node
    // rejoins and receives what it missed).
    void Mata(int n);
    void Reinicia(int n);
    // kill -9 of node n, its data folder emptied, and its start again: it receives a whole copy
    // of the data from another node (SST).
    void EsvaziaEReinicia(int n);
    // SIGSTOP and SIGCONT to node n's server: to the others it is gone, and it is cut off from
    // them, without a restart.
    void Pausa(int n);
    void Continua(int n);
    // Waits until every node that runs is Synced in a cluster of all of them.
    void EsperaSincronia();
    // Node n's server log from `desde` bytes on, and its size now (for a later call).
    QString Log(int n, qint64 desde = 0) const;
    qint64 TamanhoDoLog(int n) const;

private:
    void Script(const QStringList& argumentos, int segundos = 300);
    QString PastaDoNo(int n) const;
    void Sinal(int n, int sinal);

    std::unique_ptr<QTemporaryDir> pasta_;
    std::vector<testsupport::ServerSettings> nos_;
};

// A raw connection to a node whose reads wait until the node has applied every write the
// cluster committed before them.
testsupport::MysqlPtr ConectaEmDia(const testsupport::ServerSettings& servidor, const QString& banco);

} // namespace escritorios
