/*
 * Creates, lists and opens Ed25519 signing keys kept in a database table, and signs bytes with the
 * newest one. Creation draws a random seed, computes the public key from it, seals the seed under
 * a key derived from the passphrase and inserts one row. Opening reads the newest row, derives the
 * same key again, unseals the seed and rebuilds the secret key that Assina uses. The two paths
 * share Deriva, DadosAdicionais and the size constants, so a change to one of these can make
 * stored rows impossible to open. Secrets travel in TSegredo; what goes into the row is base64
 * text.
 */
#include "data/UAssinatura.h"

#include "platform/db/DataSet.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"
#include "util/UString.h"

#include <sodium.h>
#include <utility>

namespace {

// The function static runs sodium_init once, even with several threads, and remembers the result:
// after a failure every later call throws too. sodium_init gives 0 the first time and 1 when the
// library was already started, hence the test for >= 0.
void IniciaSodium() {
    static const bool pronto = sodium_init() >= 0;
    if (!pronto)
        throw Exception(QStringLiteral("Não foi possível iniciar a biblioteca de criptografia."));
}

QString ChaveDanificadaMensagem() {
    return QStringLiteral("A chave de assinatura gravada está danificada.");
}

constexpr std::size_t TamanhoSemente = crypto_sign_SEEDBYTES;
constexpr std::size_t TamanhoChaveCifra = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
constexpr std::size_t TamanhoNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
// The sealed seed is longer than the seed by the authentication tag: 32 + 16 = 48 bytes, which
// become 64 base64 characters in the row.
constexpr std::size_t TamanhoCifrada = TamanhoSemente + crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t TamanhoSal = crypto_pwhash_SALTBYTES;

// The header gives these sizes as plain numbers and does not include sodium.h; the build stops
// here if they ever differ from the library's.
static_assert(TamanhoChavePublica == crypto_sign_PUBLICKEYBYTES);
static_assert(TamanhoAssinatura == crypto_sign_BYTES);

// What the sealed seed is bound to besides its key: the format of this record and the public key,
// so that a seed cannot be opened as another key's.
QByteArray DadosAdicionais(QByteArrayView publica) {
    // Sealing and opening must pass exactly the same bytes. Changing one character of this text
    // makes every stored seed fail to open, and Abre would report that as a wrong passphrase.
    return QByteArrayLiteral("vantoro-chave-assinatura 1\n") + publica.toByteArray();
}

QString Base64(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.toByteArray().toBase64());
}

// Standard base64 of exactly `tamanho` bytes; anything else is a damaged row.
QByteArray DeBase64(const QString& texto, std::size_t tamanho) {
    // Without the abort option Qt skips invalid characters and decodes the rest, so a damaged text
    // could pass as a shorter or different value.
    const auto lido =
        QByteArray::fromBase64Encoding(texto.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The size matters as much as the alphabet: callers hand the result to libsodium functions
    // that read a fixed number of bytes without being told the length.
    if (!lido || static_cast<std::size_t>(lido.decoded.size()) != tamanho)
        throw Exception(ChaveDanificadaMensagem());
    return lido.decoded;
}

// The key the passphrase gives with this salt and these costs.
TSegredo Deriva(const TSegredo& frase, QByteArrayView sal, unsigned long long ops, std::size_t mem) {
    TSegredo chave(TamanhoChaveCifra);
    // The salt goes in without a length, so sal must hold TamanhoSal bytes. The algorithm is named
    // explicitly because the row keeps the costs but not the algorithm; another one here would
    // derive other keys for the rows already stored.
    if (crypto_pwhash(chave.Dados(), chave.Tamanho(), reinterpret_cast<const char*>(frase.Dados()),
                      frase.Tamanho(), reinterpret_cast<const unsigned char*>(sal.data()), ops, mem,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Exception(QStringLiteral("Memória insuficiente para abrir a chave de assinatura."));
    return chave;
}

// Characters, not bytes: the minimum reads as a person counts.
std::size_t CaracteresUtf8(const TSegredo& texto) {
    std::size_t n = 0;
    // Counts the bytes that start a character, skipping UTF-8 continuation bytes (binary
    // 10xxxxxx). "ação" has 6 bytes, two of them continuations, so it counts 4. A separate
    // combining accent counts as one more.
    for (std::size_t i = 0; i < texto.Tamanho(); ++i)
        n += (texto.Dados()[i] & 0xC0) != 0x80;
    return n;
}

// Meant for catch blocks: a failing rollback must not replace the error that is already being
// reported.
void DesfazSemFalhar(TZConnection& conexao) {
    try {
        conexao.Rollback();
    } catch (const std::exception&) {
        // A lost connection has rolled back on the server already.
    }
}

} // namespace

// ---- TSegredo -----------------------------------------------------------------------------------

TSegredo::TSegredo(std::size_t tamanho) : tamanho_(tamanho) {
    // sodium_malloc needs the library started, and a secret may be the first thing the program
    // asks of it.
    IniciaSodium();
    // At least one byte is requested, so a null pointer means failure and never an empty secret;
    // Tamanho() still says 0. The memory does not come zeroed, and whoever creates the object must
    // fill it.
    dados_ = static_cast<unsigned char*>(sodium_malloc(std::max<std::size_t>(tamanho, 1)));
    if (!dados_)
        throw Exception(QStringLiteral("Memória insuficiente para guardar um segredo."));
}

TSegredo TSegredo::DeTexto(const QString& texto) {
    QByteArray utf8 = texto.toUtf8();
    TSegredo s(static_cast<std::size_t>(utf8.size()));
    if (!utf8.isEmpty())
        memcpy(s.dados_, utf8.constData(), s.tamanho_);
    // sodium_memzero is used because a plain memset on a buffer about to be destroyed may be
    // optimized away.
    sodium_memzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
    return s;
}

TSegredo::~TSegredo() {
    // sodium_free wipes the bytes before it gives them back.
    if (dados_)
        sodium_free(dados_);
}

// The source is left null with size 0, so its destructor frees nothing and each block keeps a
// single owner.
TSegredo::TSegredo(TSegredo&& outro) noexcept
    : dados_(std::exchange(outro.dados_, nullptr)), tamanho_(std::exchange(outro.tamanho_, 0)) {}

TSegredo& TSegredo::operator=(TSegredo&& outro) noexcept {
    // Without this test, moving an object onto itself would free the block it is about to keep.
    if (this != &outro) {
        if (dados_)
            sodium_free(dados_);
        dados_ = std::exchange(outro.dados_, nullptr);
        tamanho_ = std::exchange(outro.tamanho_, 0);
    }
    return *this;
}

// ---- Keys -------------------------------------------------------------------------------------

QString IdDaChave(QByteArrayView publica) {
    IniciaSodium();
    // The full 32-byte hash is computed and then cut to 8 bytes, giving 16 hex digits. Asking
    // BLAKE2b for 8 bytes directly would give a different id, since the output length enters the
    // hash.
    unsigned char resumo[32];
    crypto_generichash(resumo, sizeof resumo, reinterpret_cast<const unsigned char*>(publica.data()),
                       static_cast<unsigned long long>(publica.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(resumo), 8).toHex());
}

QByteArray TextoDaChavePublica(QByteArrayView publica) {
    return publica.toByteArray().toBase64() + '\n';
}

QList<TChaveAssinatura> ChavesDeAssinatura(TZConnection& conexao) {
    TZReadOnlyQuery q;
    q.SetConnection(&conexao);
    // The order must stay the same as in Abre, so that the first key listed is the one that signs;
    // idChave decides between keys with the same creation time. The LEFT JOIN keeps keys whose
    // operator has no row.
    q.SQL() =
        QStringList{QStringLiteral("SELECT c.chave, DATE_FORMAT(c.criacao, '%Y-%m-%dT%H:%i:%s') AS criacao,"
                                   " c.publica, o.log FROM chavesAssinatura c"
                                   " LEFT JOIN operadores o ON o.idOperador = c.idOperador"
                                   " ORDER BY c.criacao DESC, c.idChave DESC")};
    q.Open();
    QList<TChaveAssinatura> chaves;
    for (q.First(); !q.Eof(); q.Next()) {
        TChaveAssinatura c;
        c.id = q.Fields(0)->AsString();
        // The query puts a "T" between date and time because Qt::ISODate expects that form; the
        // two must change together.
        c.criacao = QDateTime::fromString(q.Fields(1)->AsString(), Qt::ISODate);
        // One row with a damaged public key makes the whole listing throw; it is not skipped.
        c.publica = DeBase64(q.Fields(2)->AsString(), TamanhoChavePublica);
        c.operador = q.Fields(3)->AsString();
        chaves.append(c);
    }
    q.Close();
    return chaves;
}

// ---- Who may create a key ---------------------------------------------------------------------

bool PermissaoDoItem(const QStringList& permissoes, int linha) {
    const QString habilitado = QStringLiteral("-1");
    if (linha < 0)
        return false;
    if (linha < permissoes.size())
        return permissoes[linha] == habilitado;
    // An empty list would pass through the loop below without finding a refusal and so be granted
    // everything.
    if (permissoes.isEmpty())
        return false;
    // With the lines "-1", "0", item 2 is past the end and is refused because of the "0"; with
    // "-1", "-1" it is allowed.
    for (const QString& p : permissoes)
        if (p != habilitado)
            return false;
    return true;
}

bool OperadorPodeUsarItem(TZConnection& conexao, const QString& idOperador, int linha) {
    bool numero = false;
    // Empty text, text that is not a number, zero and negative ids are refused here without a
    // query.
    const qint64 id = idOperador.toLongLong(&numero);
    if (!numero || id <= 0)
        return false;
    TZReadOnlyQuery q;
    q.SetConnection(&conexao);
    q.SQL() =
        QStringList{QStringLiteral("SELECT g.dados FROM operadores o JOIN grupos g ON g.idGrupo = o.idGrupo"
                                   " WHERE o.idOperador = :id")};
    q.ParamByName(QStringLiteral("id")).SetValue(id);
    q.Open();
    // The inner join returns no row for an unknown operator or one without a group; the Eof test
    // comes first so that no field is read then.
    const bool pode = !q.Eof() && PermissaoDoItem(LinhasPermissao(q.Fields(0)->AsString()), linha);
    q.Close();
    return pode;
}

QString SemPermissaoChaveMensagem() {
    return QStringLiteral(
        "Somente um operador cujo grupo pode usar \"Grupo de Acesso\" pode criar a chave de "
        "assinatura.");
}

QString FraseCurtaMensagem() {
    return QStringLiteral("A frase-senha deve ter ao menos %1 caracteres.").arg(TamanhoMinimoFrase);
}

QString FrasesDiferentesMensagem() {
    return QStringLiteral("As duas frases-senha digitadas são diferentes.");
}

QString FraseErradaMensagem() {
    return QStringLiteral("Frase-senha incorreta: nenhum arquivo foi assinado.");
}

QString SemChaveMensagem() {
    return QStringLiteral("Não existe chave de assinatura. Crie uma em Módulos, menu Opções, \"Chave de "
                          "assinatura…\".");
}

// The checks run before any key material exists, and the key is fully made and sealed before the
// INSERT. Commit and Rollback act on the connection's whole transaction, so other pending work on
// conexao is kept or undone along with the key.
TChaveAssinatura CriaChaveDeAssinatura(TZConnection& conexao, const TSegredo& frase,
                                       const QString& idOperador, int linhaGrupoDeAcesso) {
    IniciaSodium();
    if (!OperadorPodeUsarItem(conexao, idOperador, linhaGrupoDeAcesso))
        throw Exception(SemPermissaoChaveMensagem());
    if (CaracteresUtf8(frase) < static_cast<std::size_t>(TamanhoMinimoFrase))
        throw Exception(FraseCurtaMensagem());

    // The seed is the only secret that gets stored, since the whole key pair can be computed again
    // from it.
    TSegredo semente(TamanhoSemente);
    randombytes_buf(semente.Dados(), semente.Tamanho());
    QByteArray publica(TamanhoChavePublica, Qt::Uninitialized);
    {
        // libsodium always writes the secret key along with the public one. Only the public key is
        // needed here, so the block ends at once and wipes the other.
        TSegredo secreta(crypto_sign_SECRETKEYBYTES);
        crypto_sign_seed_keypair(reinterpret_cast<unsigned char*>(publica.data()), secreta.Dados(),
                                 semente.Dados());
    }
    // A fresh salt makes the same passphrase give a different sealing key for each row.
    QByteArray sal(TamanhoSal, Qt::Uninitialized);
    randombytes_buf(sal.data(), TamanhoSal);
    QByteArray nonce(TamanhoNonce, Qt::Uninitialized);
    randombytes_buf(nonce.data(), TamanhoNonce);
    // These costs are stored with the key, so changing them affects new keys only. They must stay
    // within the limits Abre accepts, or the new key could not be opened.
    const unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    const std::size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    QByteArray cifrada(TamanhoCifrada, Qt::Uninitialized);
    {
        // The block ends before the database work, so the derived key is wiped by then.
        const TSegredo chave = Deriva(frase, sal, ops, mem);
        const QByteArray ad = DadosAdicionais(publica);
        unsigned long long tamanho = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(
            reinterpret_cast<unsigned char*>(cifrada.data()), &tamanho, semente.Dados(), semente.Tamanho(),
            reinterpret_cast<const unsigned char*>(ad.constData()),
            static_cast<unsigned long long>(ad.size()), nullptr,
            reinterpret_cast<const unsigned char*>(nonce.constData()), chave.Dados());
    }

    TChaveAssinatura nova;
    nova.id = IdDaChave(publica);
    nova.publica = publica;
    try {
        TZQuery q;
        q.SetConnection(&conexao);
        q.SQL() = QStringList{
            QStringLiteral("INSERT INTO chavesAssinatura (chave, criacao, publica, cifrada, nonce,"
                           " sal, opslimit, memlimit, idOperador)"),
            QStringLiteral("VALUES (:chave, NOW(), :publica, :cifrada, :nonce, :sal, :ops, :mem,"
                           " :operador)")};
        q.ParamByName(QStringLiteral("chave")).SetValue(nova.id);
        q.ParamByName(QStringLiteral("publica")).SetValue(Base64(publica));
        q.ParamByName(QStringLiteral("cifrada")).SetValue(Base64(cifrada));
        q.ParamByName(QStringLiteral("nonce")).SetValue(Base64(nonce));
        q.ParamByName(QStringLiteral("sal")).SetValue(Base64(sal));
        q.ParamByName(QStringLiteral("ops")).SetValue(static_cast<qint64>(ops));
        q.ParamByName(QStringLiteral("mem")).SetValue(static_cast<qint64>(mem));
        q.ParamByName(QStringLiteral("operador")).SetValue(idOperador.toLongLong());
        q.ExecSQL();
        conexao.Commit();
    } catch (const std::exception& e) {
        // The transaction is undone before the error is passed on, whether the INSERT or the
        // Commit failed.
        DesfazSemFalhar(conexao);
        Encadeia(QStringLiteral("A chave de assinatura não foi criada."), e);
    }
    // Read back for the creation time set by the server's NOW() and the operator's login, which
    // nova lacks. If the row is not found, nova returns with just its id and public key.
    for (const TChaveAssinatura& c : ChavesDeAssinatura(conexao))
        if (c.id == nova.id)
            return c;
    return nova;
}

// ---- Signing ----------------------------------------------------------------------------------

EFraseErrada::EFraseErrada() : Exception(FraseErradaMensagem()) {}

TAssinante TAssinante::Abre(TZConnection& conexao, const TSegredo& frase) {
    IniciaSodium();
    TZReadOnlyQuery q;
    q.SetConnection(&conexao);
    q.SQL() =
        QStringList{QStringLiteral("SELECT chave, publica, cifrada, nonce, sal, opslimit, memlimit"
                                   " FROM chavesAssinatura ORDER BY criacao DESC, idChave DESC LIMIT 1")};
    q.Open();
    if (q.Eof())
        throw Exception(SemChaveMensagem());
    TAssinante a;
    // The stored id is not relied on alone: below it must equal the id computed from the public
    // key, or the row counts as damaged.
    a.id_ = q.FieldByName(QStringLiteral("chave")).AsString();
    a.publica_ = DeBase64(q.FieldByName(QStringLiteral("publica")).AsString(), TamanhoChavePublica);
    const QByteArray cifrada = DeBase64(q.FieldByName(QStringLiteral("cifrada")).AsString(), TamanhoCifrada);
    const QByteArray nonce = DeBase64(q.FieldByName(QStringLiteral("nonce")).AsString(), TamanhoNonce);
    const QByteArray sal = DeBase64(q.FieldByName(QStringLiteral("sal")).AsString(), TamanhoSal);
    // Read as signed numbers, so that a negative cost fails the lower limit below instead of
    // becoming a huge unsigned one in the call to Deriva.
    const qint64 ops = q.FieldByName(QStringLiteral("opslimit")).AsLargeInt();
    const qint64 mem = q.FieldByName(QStringLiteral("memlimit")).AsLargeInt();
    q.Close();
    // Costs beyond libsodium's own highest level would only let an altered row stall the program.
    if (ops < static_cast<qint64>(crypto_pwhash_OPSLIMIT_MIN) ||
        ops > static_cast<qint64>(crypto_pwhash_OPSLIMIT_SENSITIVE) ||
        mem < static_cast<qint64>(crypto_pwhash_MEMLIMIT_MIN) ||
        mem > static_cast<qint64>(crypto_pwhash_MEMLIMIT_SENSITIVE) || a.id_ != IdDaChave(a.publica_))
        throw Exception(ChaveDanificadaMensagem());

    TSegredo semente(TamanhoSemente);
    {
        const TSegredo chave =
            Deriva(frase, sal, static_cast<unsigned long long>(ops), static_cast<std::size_t>(mem));
        const QByteArray ad = DadosAdicionais(a.publica_);
        unsigned long long tamanho = 0;
        // Decryption succeeds only if key, nonce, sealed bytes and additional data all match. A
        // wrong passphrase and an altered salt or nonce fail alike and cannot be told apart, so
        // all end in EFraseErrada.
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(
                semente.Dados(), &tamanho, nullptr,
                reinterpret_cast<const unsigned char*>(cifrada.constData()),
                static_cast<unsigned long long>(cifrada.size()),
                reinterpret_cast<const unsigned char*>(ad.constData()),
                static_cast<unsigned long long>(ad.size()),
                reinterpret_cast<const unsigned char*>(nonce.constData()), chave.Dados()) != 0 ||
            tamanho != TamanhoSemente)
            throw EFraseErrada();
    }
    a.secreta_ = TSegredo(crypto_sign_SECRETKEYBYTES);
    unsigned char publica[TamanhoChavePublica];
    crypto_sign_seed_keypair(publica, a.secreta_.Dados(), semente.Dados());
    // Confirms that the opened seed really yields the stored public key; otherwise signatures
    // would not verify with the key the products hold.
    if (sodium_memcmp(publica, a.publica_.constData(), TamanhoChavePublica) != 0)
        throw Exception(ChaveDanificadaMensagem());
    return a;
}

// The array parameter is only a pointer to the compiler, so the caller must provide room for 64
// bytes. The length output is null because the signature size is fixed. The same key and text
// always give the same signature. An object that has been moved from holds no secret key and must
// not sign.
void TAssinante::Assina(QByteArrayView texto, unsigned char assinatura[TamanhoAssinatura]) const {
    crypto_sign_detached(assinatura, nullptr, reinterpret_cast<const unsigned char*>(texto.data()),
                         static_cast<unsigned long long>(texto.size()), secreta_.Dados());
}
