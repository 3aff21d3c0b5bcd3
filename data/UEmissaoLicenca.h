#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TAssinante;
class TZConnection;

// Licence files: what a customer may use, signed by the vendor's key (data/UAssinatura.h), for the
// vendor's products to check offline. A UTF-8 text, lines ended by LF, in this order:
//
//   VANTORO-LICENCA 1
//   numero: 42
//   emissao: 2026-12-18
//   chave: 3f9a0c1d2e4b5a69
//   cliente: 11.222.333/0001-81
//   nome: ACME COMERCIO LTDA
//   maquina: SN-001              (one line per machine, at least one)
//   modulo: 2027-12-18 FIN       (one line per module in force: its expiry date, then its code)
//   assinatura: <base64 of the Ed25519 signature of every byte above this line>
//
// A module may be used on the days strictly before its expiry date. The number is the server's
// (the table arquivosLicenca), so it grows with each file issued and is never given twice; each
// file issued is recorded there, with its operator, date and time, key and SHA-256, and the
// customer's history shows those records (HistoricoDosArquivosDeLicenca).

struct TModuloLicenca {
    QDate vencimento; // the licence's start plus its validity in months, as the renewals compute it
    QString codigo;
};

struct TConteudoLicenca {
    qint64 numero = 0;
    QDate emissao;
    QString chave;   // the signing key's id
    QString cliente; // the CPF or CNPJ as people write it
    QString nome;
    QStringList maquinas;          // by serial
    QList<TModuloLicenca> modulos; // by code
};

// The bytes the signature covers: every line but the signature's, each ended by LF.
QByteArray TextoParaAssinar(const TConteudoLicenca& conteudo);
// "assinatura: " + the signature in standard base64 + LF.
QByteArray LinhaDaAssinatura(const unsigned char assinatura[64]);
// "licenca-11222333000181-42.txt": the customer's document digits (or the person's key when she
// has none) and, when given, the file's number.
QString NomeDoArquivoDeLicenca(const TConteudoLicenca& conteudo, qint64 idPessoa, bool comNumero);

// A customer as a licence file would name her, or why she cannot have one.
struct TClienteLicenca {
    qint64 idPessoa = 0;
    TConteudoLicenca conteudo; // without number, date or key
    QString recusa;            // empty when a file can be issued
};

// The customers (each once, in the order given) with their machines and their modules in force on
// `hoje`: of each module only the licence the renewals window counts (a later one of the same
// customer and module supersedes it), and only when it expires after `hoje`. A customer without
// a document, a machine or a module in force, or whose name, serial or module code holds a
// control character, gets her refusal instead. `bloqueia` locks the customers' rows until the
// transaction ends (the issue reads this way); otherwise the read ends its transaction.
std::vector<TClienteLicenca> LeClientesParaLicenca(TZConnection& conexao, const QList<qint64>& idPessoas,
                                                   const QDate& hoje, bool bloqueia = false);

struct TLicencaEmitida {
    qint64 idPessoa = 0;
    qint64 numero = 0;
    QString arquivo;
    QString sha256; // hex of the file's bytes
};

struct TEmissaoLicencas {
    std::vector<TLicencaEmitida> emitidas;
    std::vector<TClienteLicenca> recusadas;
};

// The files issued as rows of a record's history, for the history window's query: its columns
// (dataHora as shown, operacao, operador, campo, valorAntigo, valorNovo, coluna, evento, ordem) for
// its parameters :tabela and :chave; rows only for a person.
QString HistoricoDosArquivosDeLicenca();

// Where a customer's file goes, once its number is known.
using TDestinoLicenca = std::function<QString(const TClienteLicenca& cliente)>;

// Issues one file per customer that can have one, dated `hoje`, signed by `assinante`, stamped with
// the operator: in one transaction on the connection the customers are read again and locked, the
// files numbered by the server, signed and written, and their records completed;
// then it commits. Customers refused are returned, not issued. On any failure everything is
// rolled back, the files written are removed and the error reads "Nenhum arquivo de licença foi
// emitido." above its cause.
TEmissaoLicencas EmiteLicencas(TZConnection& conexao, const TAssinante& assinante,
                               const QList<qint64>& idPessoas, const QDate& hoje, const QString& idOperador,
                               const TDestinoLicenca& destino);
