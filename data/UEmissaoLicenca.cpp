#include "data/UEmissaoLicenca.h"

#include "data/UAssinatura.h"
#include "data/UVigencia.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"
#include "util/UFormatos.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <mysql.h>
#include <poll.h>
#include <sodium.h>
#include <unistd.h>

namespace {

bool TemControle(const QString& texto) {
    for (const QChar c : texto)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// The text as a message can show it: a control character becomes "?".
QString Visivel(QString texto) {
    for (QChar& c : texto)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return texto;
}

QString Texto(const MYSQL_ROW linha, const unsigned long* tamanhos, int coluna) {
    return linha[coluna] ? QString::fromUtf8(linha[coluna], static_cast<qsizetype>(tamanhos[coluna]))
                         : QString();
}

using TRecebe = std::function<void(MYSQL_RES*)>;

// Statements sent one after the other on the session while the program goes on with its own work:
// the answer of the one under way is taken when it has arrived (the socket polled, never waited
// for) or when the caller needs it, and the next one is sent before that answer is handed over,
// so the server runs a statement while the program reads the last one's rows, signs or writes.
class TFilaSql {
public:
    explicit TFilaSql(TZConnection& conexao) : conexao_(conexao) {}

    // Queues a statement, sent at once when the session is free; `recebe` gets its rows (null for a
    // statement without any) when its answer is taken.
    void Poe(QByteArray sql, TRecebe recebe = {}) {
        fila_.push_back({std::move(sql), std::move(recebe)});
        Envia();
    }
    // Takes an answer that has arrived, and keeps a statement under way while there is one queued.
    void Avanca() {
        if (emVoo_ && Chegou())
            Recebe();
        Envia();
    }
    // Waits until the condition holds, taking answers as they come.
    template <class C> void EsperaAte(C condicao) {
        while (!condicao()) {
            Envia();
            if (!emVoo_)
                throw Exception(QStringLiteral("Nenhum comando pendente dá o que se espera."));
            Recebe();
        }
    }
    void Termina() {
        EsperaAte([this] { return !emVoo_ && fila_.empty(); });
    }
    // After a failure: the answer of the statement under way read and dropped (the session answers
    // nothing else before it), the rest forgotten.
    void Abandona() noexcept {
        fila_.clear();
        // A session lost meanwhile is closed already; Handle() would open a new one.
        if (emVoo_ && conexao_.Connected()) {
            MYSQL* m = conexao_.Handle();
            if (mysql_read_query_result(m) == 0)
                StoreResult(m);
        }
        emVoo_ = false;
    }

private:
    struct Comando {
        QByteArray sql;
        TRecebe recebe;
    };

    bool Chegou() const {
        pollfd p{static_cast<int>(mysql_get_socket(conexao_.Handle())), POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
    void Envia() {
        if (emVoo_ || fila_.empty())
            return;
        atual_ = std::move(fila_.front());
        fila_.pop_front();
        conexao_.SendQuery(atual_.sql);
        emVoo_ = true;
    }
    void Recebe() {
        emVoo_ = false;
        conexao_.ReadQueryResult();
        MYSQL* m = conexao_.Handle();
        const ResultPtr linhas = StoreResult(m);
        if (!linhas && mysql_field_count(m) != 0)
            conexao_.RaiseError();
        const TRecebe recebe = std::move(atual_.recebe);
        Envia();
        if (recebe)
            recebe(linhas.get());
    }

    TZConnection& conexao_;
    std::deque<Comando> fila_;
    Comando atual_;
    bool emVoo_ = false;
};

// Each row of a result with its values' lengths.
template <class F> TRecebe CadaLinha(F f) {
    return [f](MYSQL_RES* r) {
        while (r)
            if (const MYSQL_ROW linha = mysql_fetch_row(r))
                f(linha, mysql_fetch_lengths(r));
            else
                return;
    };
}

// "2031-03-14" as the server writes a date.
QDate DataIso(const char* t) {
    const auto n = [t](int de, int ate) {
        int v = 0;
        for (int i = de; i < ate; ++i)
            v = v * 10 + (t[i] - '0');
        return v;
    };
    return t ? QDate(n(0, 4), n(5, 7), n(8, 10)) : QDate();
}

// "2031-03-14": the file's form of a date (QDate::toString takes ten times as long).
QByteArray DataTexto(const QDate& dia) {
    char texto[16];
    const int n = std::snprintf(texto, sizeof texto, "%04d-%02d-%02d", dia.year(), dia.month(), dia.day());
    return QByteArray(texto, n);
}

void DesfazSemFalhar(TZConnection& conexao) {
    try {
        conexao.Rollback();
    } catch (const std::exception&) {
        // A lost connection has rolled back on the server already.
    }
}

// What keeps a customer from having a file, or nothing.
QString Recusa(const TClienteLicenca& c, bool existe) {
    const TConteudoLicenca& l = c.conteudo;
    if (!existe)
        return QStringLiteral("O cliente de registro nº %1 não existe.").arg(c.idPessoa);
    if (l.nome.trimmed().isEmpty())
        return QStringLiteral("O cliente de registro nº %1 não tem razão social.").arg(c.idPessoa);
    if (TemControle(l.nome))
        return QStringLiteral("A razão social do cliente %1 tem um caractere de controle.")
            .arg(Visivel(l.nome));
    const QString& nome = l.nome;
    if (l.cliente.isEmpty())
        return QStringLiteral("O cliente %1 não tem CPF/CNPJ.").arg(nome);
    if (TemControle(l.cliente))
        return QStringLiteral("O CPF/CNPJ do cliente %1 tem um caractere de controle.").arg(nome);
    if (l.maquinas.isEmpty())
        return QStringLiteral("O cliente %1 não tem máquina cadastrada.").arg(nome);
    for (const QString& serial : l.maquinas) {
        if (serial.isEmpty())
            return QStringLiteral("O cliente %1 tem uma máquina sem serial.").arg(nome);
        if (TemControle(serial))
            return QStringLiteral("O serial \"%1\" do cliente %2 tem um caractere de controle.")
                .arg(Visivel(serial), nome);
    }
    if (l.modulos.isEmpty())
        return QStringLiteral("O cliente %1 não tem licença em vigor.").arg(nome);
    for (const TModuloLicenca& m : l.modulos) {
        if (m.codigo.isEmpty())
            return QStringLiteral("O cliente %1 tem uma licença de módulo sem código.").arg(nome);
        if (TemControle(m.codigo))
            return QStringLiteral("O código do módulo \"%1\" do cliente %2 tem um caractere de controle.")
                .arg(Visivel(m.codigo), nome);
    }
    return {};
}

} // namespace

QByteArray TextoParaAssinar(const TConteudoLicenca& c) {
    QByteArray t;
    t.reserve(160 + 40 * (c.maquinas.size() + c.modulos.size()));
    t += "VANTORO-LICENCA 1\nnumero: ";
    t += QByteArray::number(c.numero);
    t += "\nemissao: ";
    t += DataTexto(c.emissao);
    t += "\nchave: ";
    t += c.chave.toLatin1();
    t += "\ncliente: ";
    t += c.cliente.toUtf8();
    t += "\nnome: ";
    t += c.nome.toUtf8();
    t += '\n';
    for (const QString& serial : c.maquinas) {
        t += "maquina: ";
        t += serial.toUtf8();
        t += '\n';
    }
    for (const TModuloLicenca& m : c.modulos) {
        t += "modulo: ";
        t += DataTexto(m.vencimento);
        t += ' ';
        t += m.codigo.toUtf8();
        t += '\n';
    }
    return t;
}

QByteArray LinhaDaAssinatura(const unsigned char assinatura[64]) {
    char base64[sodium_base64_ENCODED_LEN(64, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(base64, sizeof base64, assinatura, 64, sodium_base64_VARIANT_ORIGINAL);
    return QByteArrayLiteral("assinatura: ") + QByteArray(base64) + '\n';
}

QString NomeDoArquivoDeLicenca(const TConteudoLicenca& conteudo, qint64 idPessoa, bool comNumero) {
    QString documento = SoDigitos(conteudo.cliente);
    if (documento.isEmpty())
        documento = QString::number(idPessoa);
    return QStringLiteral("licenca-") + documento +
           (comNumero ? QLatin1Char('-') + QString::number(conteudo.numero) : QString()) +
           QStringLiteral(".txt");
}

namespace {

// The three reads of the customers clientes[de, ate) queued on the line, the customers locked (in the
// order of their keys, as every issue locks them: two issues never wait on each other in a circle)
// when `bloqueia`. Once the last read's rows are in, each customer gets her refusal (or none) and
// `lidos` runs. `clientes` must not move meanwhile.
void PoeLeituras(TFilaSql& fila, std::vector<TClienteLicenca>& clientes, std::size_t de, std::size_t ate,
                 const QDate& hoje, bool bloqueia, std::function<void()> lidos) {
    auto lugar = std::make_shared<QHash<qint64, std::size_t>>();
    auto existe = std::make_shared<std::vector<bool>>(ate - de, false);
    QString lista;
    lista.reserve(static_cast<qsizetype>(8 * (ate - de)));
    for (std::size_t i = de; i < ate; ++i) {
        lugar->insert(clientes[i].idPessoa, i);
        if (i > de)
            lista += QLatin1Char(',');
        lista += QString::number(clientes[i].idPessoa);
    }
    const QString condicao = QStringLiteral("idPessoa IN (") + lista + QLatin1Char(')');
    const auto cliente = [&clientes, lugar](const char* id) -> TClienteLicenca& {
        return clientes[lugar->value(std::strtoll(id, nullptr, 10))];
    };
    const QString fim = FimDaLicenca(QStringLiteral("l"));
    fila.Poe(
        (QStringLiteral("SELECT idPessoa, cpfCnpj, razaoSocial FROM pessoas WHERE ") + condicao +
         QStringLiteral(" ORDER BY idPessoa") + (bloqueia ? QStringLiteral(" FOR UPDATE") : QString()))
            .toUtf8(),
        CadaLinha([cliente, existe, de, &clientes](const MYSQL_ROW linha, const unsigned long* tamanhos) {
            TClienteLicenca& c = cliente(linha[0]);
            (*existe)[static_cast<std::size_t>(&c - clientes.data()) - de] = true;
            c.conteudo.cliente = FormataExibicao(feDocumento, Texto(linha, tamanhos, 1));
            c.conteudo.nome = Texto(linha, tamanhos, 2);
        }));
    fila.Poe((QStringLiteral("SELECT idPessoa, serial FROM maquinas WHERE ") + condicao +
              QStringLiteral(" ORDER BY idPessoa, serial"))
                 .toUtf8(),
             CadaLinha([cliente](const MYSQL_ROW linha, const unsigned long* tamanhos) {
                 cliente(linha[0]).conteudo.maquinas.append(Texto(linha, tamanhos, 1));
             }));
    const TRecebe modulos = CadaLinha([cliente](const MYSQL_ROW linha, const unsigned long* tamanhos) {
        cliente(linha[0]).conteudo.modulos.append({DataIso(linha[2]), Texto(linha, tamanhos, 1)});
    });
    fila.Poe((QStringLiteral("SELECT l.idPessoa, l.codModulo, DATE_FORMAT(") + fim +
              QStringLiteral(", '%Y-%m-%d') FROM ") + LicencasEmVigor(condicao) +
              QStringLiteral(" l WHERE ") + fim + QStringLiteral(" > '") + hoje.toString(Qt::ISODate) +
              QStringLiteral("' ORDER BY l.idPessoa, l.codModulo"))
                 .toUtf8(),
             [modulos, existe, de, ate, &clientes, lidos](MYSQL_RES* r) {
                 modulos(r);
                 for (std::size_t i = de; i < ate; ++i)
                     clientes[i].recusa = Recusa(clientes[i], (*existe)[i - de]);
                 if (lidos)
                     lidos();
             });
}

} // namespace

std::vector<TClienteLicenca> LeClientesParaLicenca(TZConnection& conexao, const QList<qint64>& idPessoas,
                                                   const QDate& hoje, bool bloqueia) {
    std::vector<TClienteLicenca> clientes;
    QSet<qint64> vistos;
    for (const qint64 id : idPessoas)
        if (!vistos.contains(id)) {
            vistos.insert(id);
            clientes.push_back({id, {}, {}});
        }
    if (clientes.empty())
        return clientes;
    TFilaSql fila(conexao);
    try {
        PoeLeituras(fila, clientes, 0, clientes.size(), hoje, bloqueia, {});
        fila.Termina();
    } catch (...) {
        fila.Abandona();
        throw;
    }
    if (!bloqueia)
        conexao.EndReadTransaction();
    return clientes;
}

namespace {

// The file's bytes written to the path, or the reason in the program's words.
void Grava(const QString& caminho, const QByteArray& bytes) {
    const QByteArray nome = QFile::encodeName(caminho);
    const int fd = open(nome.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool gravado = fd >= 0;
    for (qsizetype feito = 0; gravado && feito < bytes.size();) {
        const ssize_t n = write(fd, bytes.constData() + feito, static_cast<size_t>(bytes.size() - feito));
        if (n < 0 && errno == EINTR)
            continue;
        gravado = n > 0;
        feito += n > 0 ? n : 0;
    }
    const int erro = gravado ? 0 : errno;
    if (fd >= 0 && close(fd) != 0 && gravado)
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                            .arg(caminho, QString::fromLocal8Bit(strerror(errno))));
    if (!gravado)
        throw Exception(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                            .arg(caminho, QString::fromLocal8Bit(strerror(erro))));
}

QByteArray Hex(const unsigned char* bytes, std::size_t n) {
    // A QByteArray keeps room for the terminator libsodium writes after the digits.
    QByteArray hex(static_cast<qsizetype>(2 * n), Qt::Uninitialized);
    sodium_bin2hex(hex.data(), 2 * n + 1, bytes, n);
    return hex;
}

// Customers a statement: well under the server's packet limit, and small enough that the first
// files are being signed while the server numbers the next ones.
constexpr std::size_t kPorComando = 500;
// Files signed between two looks at the server's answer.
constexpr std::size_t kPorVez = 16;

} // namespace

TEmissaoLicencas EmiteLicencas(TZConnection& conexao, const TAssinante& assinante,
                               const QList<qint64>& idPessoas, const QDate& hoje, const QString& idOperador,
                               const TDestinoLicenca& destino) {
    TEmissaoLicencas resultado;
    QStringList escritos;
    TFilaSql fila(conexao);
    try {
        // The customers in the order of their keys, the order they are locked in, a statement's
        // worth at a time: the next ones are read and numbered while these are signed.
        std::vector<TClienteLicenca> clientes;
        {
            QList<qint64> ids = idPessoas;
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            clientes.reserve(static_cast<std::size_t>(ids.size()));
            for (const qint64 id : ids)
                clientes.push_back({id, {}, {}});
        }
        struct Lote {
            std::size_t de, ate;
            std::vector<TClienteLicenca*> validos;
            bool numerado = false;
        };
        std::vector<Lote> lotes;
        for (std::size_t de = 0; de < clientes.size(); de += kPorComando)
            lotes.push_back({de, std::min(clientes.size(), de + kPorComando), {}});
        const bool comOperador = !idOperador.isEmpty() && idOperador != QLatin1String("0");
        // Of every row: the issue date, the server's date and time, the key, the operator.
        const QByteArray comum =
            "','" + DataTexto(hoje) + "',NOW(),'" + assinante.Id().toLatin1() + "'," +
            (comOperador ? QByteArray::number(idOperador.toLongLong()) : QByteArrayLiteral("NULL")) + ')';

        // A lote read: its customers sorted out, the numbers of those who can have a file asked for
        // (the server's, given back in the order of the rows), and then the next lote's reads.
        std::function<void(std::size_t)> le = [&](std::size_t k) {
            PoeLeituras(fila, clientes, lotes[k].de, lotes[k].ate, hoje, true, [&, k] {
                Lote& lote = lotes[k];
                for (std::size_t i = lote.de; i < lote.ate; ++i) {
                    if (clientes[i].recusa.isEmpty())
                        lote.validos.push_back(&clientes[i]);
                    else
                        resultado.recusadas.push_back(clientes[i]);
                }
                if (lote.validos.empty()) {
                    lote.numerado = true;
                } else {
                    QByteArray sql = "INSERT INTO arquivosLicenca (idPessoa, cliente, emissao, dataHora, "
                                     "chave, idOperador) "
                                     "VALUES ";
                    sql.reserve(sql.size() + static_cast<qsizetype>(lote.validos.size() * 80));
                    for (const TClienteLicenca* c : lote.validos) {
                        sql += c == lote.validos.front() ? "(" : ",(";
                        sql += QByteArray::number(c->idPessoa);
                        sql += ",'";
                        conexao.AppendEscaped(sql, c->conteudo.cliente.toUtf8());
                        sql += comum;
                    }
                    fila.Poe(sql + " RETURNING numero", [&lote](MYSQL_RES* r) {
                        std::size_t i = 0;
                        while (const MYSQL_ROW linha = r ? mysql_fetch_row(r) : nullptr)
                            if (i < lote.validos.size())
                                lote.validos[i++]->conteudo.numero = std::strtoll(linha[0], nullptr, 10);
                        if (i != lote.validos.size())
                            throw Exception(
                                QStringLiteral("O servidor não devolveu o número de cada arquivo."));
                        lote.numerado = true;
                    });
                }
                if (k + 1 < lotes.size())
                    le(k + 1);
            });
        };
        if (!lotes.empty())
            le(0);

        // The files, each signed as soon as its number is known, while the server works on the next
        // statements; the digests of a lote's files are queued once they are written.
        for (Lote& lote : lotes) {
            fila.EsperaAte([&lote] { return lote.numerado; });
            if (lote.validos.empty())
                continue;
            QByteArray numeros, digestos;
            std::size_t feitos = 0;
            for (TClienteLicenca* c : lote.validos) {
                c->conteudo.emissao = hoje;
                c->conteudo.chave = assinante.Id();
                QByteArray arquivo = TextoParaAssinar(c->conteudo);
                unsigned char assinatura[TamanhoAssinatura];
                assinante.Assina(arquivo, assinatura);
                arquivo += LinhaDaAssinatura(assinatura);
                unsigned char resumo[crypto_hash_sha256_BYTES];
                crypto_hash_sha256(resumo, reinterpret_cast<const unsigned char*>(arquivo.constData()),
                                   static_cast<unsigned long long>(arquivo.size()));
                const QByteArray sha = Hex(resumo, sizeof resumo);
                const QString caminho = destino(*c);
                escritos << caminho;
                Grava(caminho, arquivo);
                resultado.emitidas.push_back(
                    {c->idPessoa, c->conteudo.numero, caminho, QString::fromLatin1(sha)});
                numeros += (feitos > 0 ? "," : "") + QByteArray::number(c->conteudo.numero);
                digestos += ",'" + sha + '\'';
                if (++feitos % kPorVez == 0)
                    fila.Avanca();
            }
            // The numbers need not follow each other (a cluster node's interleave with others').
            fila.Poe("UPDATE arquivosLicenca SET sha256 = ELT(FIELD(numero," + numeros + ')' + digestos +
                     ") WHERE numero IN (" + numeros + ')');
        }
        fila.Termina();
        if (resultado.emitidas.empty())
            conexao.Rollback();
        else
            conexao.Commit();
    } catch (const std::exception& e) {
        fila.Abandona();
        DesfazSemFalhar(conexao);
        for (const QString& caminho : std::as_const(escritos))
            QFile::remove(caminho);
        Encadeia(QStringLiteral("Nenhum arquivo de licença foi emitido."), e);
    }
    return resultado;
}

QString HistoricoDosArquivosDeLicenca() {
    return QStringLiteral(
        "SELECT DATE_FORMAT(a.dataHora, '%d/%m/%Y %H:%i:%s'), 'Emissão', COALESCE(o.log, CAST(a.idOperador "
        "AS "
        "CHAR)), '(arquivo de licença)', NULL, CONCAT('nº ', a.numero, ', chave ', a.chave, ', SHA-256 ', "
        "a.sha256), '(arquivo de licença)', UNIX_TIMESTAMP(a.dataHora) * 1000000, a.numero "
        "FROM arquivosLicenca AS a LEFT JOIN operadores AS o ON (o.idOperador = a.idOperador) "
        "WHERE :tabela = 'pessoas' AND a.idPessoa = :chave");
}
