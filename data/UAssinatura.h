#pragma once

#include "util/UErro.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstddef>

class TZConnection;

// The vendor's signing keys (table chavesAssinatura, schema/UDefAssinatura.h).
//
// A key is an Ed25519 key pair (libsodium). Its id is the hex of the first 8 bytes of the
// BLAKE2b-256 of the public key, so a product computes it from the key it holds and never trusts
// an id written anywhere. The private key is stored only encrypted: its 32-byte seed sealed with
// XChaCha20-Poly1305 under a key that Argon2id derives from the passphrase (a random salt and
// the costs kept in the row, at libsodium's interactive level), bound to the public key as
// additional data. The passphrase is never stored; it and every key derived from it live in
// libsodium's guarded memory and are wiped when released. The newest key signs; the older ones
// stay listed, so files they signed can still be checked with their public keys.

// ---- Secrets in memory ----------------------------------------------------------------------

// Bytes in libsodium's guarded memory (sodium_malloc: out of swap where the system allows,
// fenced by guard pages), wiped when released. Move-only.
class TSegredo {
public:
    TSegredo() = default;
    // Throws Exception when libsodium has no memory for it.
    explicit TSegredo(std::size_t tamanho);
    // The text's UTF-8 bytes; the temporary copy made on the way is wiped.
    static TSegredo DeTexto(const QString& texto);
    ~TSegredo();
    TSegredo(TSegredo&& outro) noexcept;
    TSegredo& operator=(TSegredo&& outro) noexcept;
    TSegredo(const TSegredo&) = delete;
    TSegredo& operator=(const TSegredo&) = delete;

    unsigned char* Dados() { return dados_; }
    const unsigned char* Dados() const { return dados_; }
    std::size_t Tamanho() const { return tamanho_; }

private:
    unsigned char* dados_ = nullptr;
    std::size_t tamanho_ = 0;
};

// ---- Keys -------------------------------------------------------------------------------------

inline constexpr int TamanhoChavePublica = 32;
inline constexpr int TamanhoAssinatura = 64;
// The shortest passphrase a new key takes, in characters.
inline constexpr int TamanhoMinimoFrase = 12;

// "3f9a0c1d2e4b5a69" for a 32-byte public key.
QString IdDaChave(QByteArrayView publica);
// The public key file for the products: the key in standard base64 (44 characters), then LF.
QByteArray TextoDaChavePublica(QByteArrayView publica);

struct TChaveAssinatura {
    QString id;
    QDateTime criacao;  // the server's date and time
    QByteArray publica; // 32 bytes
    QString operador;   // the login of whoever created it (empty when unknown)
};

// Every key, newest (the one that signs) first.
QList<TChaveAssinatura> ChavesDeAssinatura(TZConnection& conexao);

// ---- Who may create a key -------------------------------------------------------------------

// Whether the permission list enables the main-menu item at `linha` (0 the first), as the main
// menu applies a list: a line enables its item when it reads exactly "-1"; an item past the
// list's end only when the list holds lines and every one of them is "-1" (an administrator's
// list from before the menu grew); an empty list enables nothing.
bool PermissaoDoItem(const QStringList& permissoes, int linha);

// The line of "Grupo de Acesso" in the permission lists when no menu is there to say it.
inline constexpr int LinhaGrupoDeAcesso = 0;

// Whether the operator's access group, as stored now, may use the main-menu item at `linha`. An
// operator without a group, or who does not exist, may not.
bool OperadorPodeUsarItem(TZConnection& conexao, const QString& idOperador, int linha);

QString SemPermissaoChaveMensagem();
QString FraseCurtaMensagem();
QString FrasesDiferentesMensagem();
QString FraseErradaMensagem();
QString SemChaveMensagem();

// Creates a key pair, stores it encrypted under the passphrase and commits. The operator's group
// must enable "Grupo de Acesso" (the item at `linhaGrupoDeAcesso`), read inside the same
// transaction. Throws Exception with SemPermissaoChaveMensagem() or FraseCurtaMensagem() before
// anything is made; on any failure nothing is kept.
TChaveAssinatura CriaChaveDeAssinatura(TZConnection& conexao, const TSegredo& frase,
                                       const QString& idOperador,
                                       int linhaGrupoDeAcesso = LinhaGrupoDeAcesso);

// ---- Signing ----------------------------------------------------------------------------------

// The passphrase does not open the key (FraseErradaMensagem()).
class EFraseErrada : public Exception {
public:
    EFraseErrada();
};

// The newest key, opened with the passphrase: the only holder of a private key in the program,
// in guarded memory for as long as it lives. Move-only.
class TAssinante {
public:
    // Reads the newest key and opens it. Throws Exception with SemChaveMensagem() when there is
    // none, EFraseErrada when the passphrase does not open it (or the sealed seed was altered).
    static TAssinante Abre(TZConnection& conexao, const TSegredo& frase);

    const QString& Id() const { return id_; }
    const QByteArray& Publica() const { return publica_; }
    // The Ed25519 detached signature of the bytes.
    void Assina(QByteArrayView texto, unsigned char assinatura[TamanhoAssinatura]) const;

private:
    TAssinante() = default;

    QString id_;
    QByteArray publica_;
    TSegredo secreta_; // libsodium's 64-byte secret key (seed and public key)
};
