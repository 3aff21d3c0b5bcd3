#pragma once

// The licence files' world: the licences fixture (customers A and B, their machines, today fixed on
// 14/03/2031) with CNPJs, an administrators' group whose operator (7, ANA, logged in) may use
// "Grupo de Acesso" and a sales group whose operator (8, BRUNO) may not, and licences of A in force
// today beside older ones they supersede. What the products do with a file is done here with
// libsodium alone, from the file format, not with the program's code.

#include "BancoLicencas.h"
#include "data/UAssinatura.h"
#include "data/UEmissaoLicenca.h"
#include "platform/ui/UFileDialog.h"

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <memory>

class TZConnection;

namespace assinatura {

using namespace licencas;

enum : int { Administrador = 7, Vendedor = 8 };
enum : int { ClienteD = 4 }; // a customer the cases fill as they need

inline const QString Frase = QStringLiteral("cavalo correto bateria grampo");

// A's file as the products must read it, the number, key and signature apart.
inline const QStringList CorpoDeA{QStringLiteral("cliente: 11.222.333/0001-81"),
                                  QStringLiteral("nome: ALFA SISTEMAS LTDA"),
                                  QStringLiteral("maquina: SN-100"),
                                  QStringLiteral("maquina: SN-200"),
                                  QStringLiteral("modulo: 2031-06-30 EST"),
                                  QStringLiteral("modulo: 2032-01-10 FIN")};

// A licence file read as a product reads it: the format checked line by line, the key id computed
// from the public key, the signature verified with libsodium over every byte before its line.
struct Lido {
    QString erro; // empty when the file is valid for the key
    QStringList linhas;
    QString numero, emissao, chave;
    QStringList corpo; // from "cliente" to the last "modulo"
};
Lido LeLicenca(const QByteArray& arquivo, const QByteArray& publica);
// The key id as a product computes it from the public key.
QString IdCalculado(const QByteArray& publica);

// The answers the file dialogs give, in order; a dialog with none left cancels. Installs itself.
class Dialogos : public IFileDialogService {
public:
    Dialogos();
    ~Dialogos() override;
    QString ArquivoParaSalvar(const QString& titulo, const QString& sugerido, const QString& filtro) override;
    QString PastaParaSalvar(const QString& titulo) override;

    std::deque<QString> respostas;
    QStringList perguntas; // "arquivo: <title> | <suggested name>" or "pasta: <title>"

private:
    IFileDialogService* anterior_;
};

// While it lives, a passphrase window that shows is a failure, and is closed at once so that the
// test goes on.
class SemFrase {
public:
    SemFrase();
    ~SemFrase();

private:
    QTimer* relogio_;
};

class BancoAssinatura : public BancoLicencas {
protected:
    void Semeia() override;
    void SetUp() override;

    static QByteArray Le(const QString& caminho);
    // The passphrase in guarded memory.
    static TSegredo Segredo(const QString& frase) { return TSegredo::DeTexto(frase); }
    // A key made by the core as the administrator would make it.
    TChaveAssinatura CriaChave(const QString& frase = Frase);
    // A's file issued by the core into the test's folder; its path.
    QString EmiteA(const QString& frase = Frase, const QString& nome = QStringLiteral("a.txt"));

    // The rows a table holds, columns joined by "|".
    QStringList Registros() {
        return Linhas("SELECT numero, idPessoa, cliente, emissao, chave, idOperador FROM arquivosLicenca "
                      "ORDER BY numero");
    }

    // Types into the passphrase window once it is shown and active: each text in its box (Tab
    // between them), then Enter (or Esc when `confirma` is false).
    void NaFrase(const QStringList& textos, bool confirma = true) {
        NaFrase(QList<QStringList>{textos}, confirma);
    }
    // One attempt after the other while the window stays up (a refused one leaves it there);
    // `confirma` is for the last.
    void NaFrase(const QList<QStringList>& tentativas, bool confirma = true);
    // Clicks "Opções" of the main window's menu bar, then its item, with the mouse.
    void EscolheEmOpcoes(QMenu* opcoes, QAction* item);

    QTemporaryDir pasta;
    QDir Pasta() const { return QDir(pasta.path()); }
    std::unique_ptr<Dialogos> dialogos;
};

} // namespace assinatura
