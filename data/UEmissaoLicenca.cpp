#include "data/UEmissaoLicenca.h"

#include "data/UAssinatura.h"
#include "data/UVigencia.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"
#include "util/UFormatos.h"

#include <QFile>
#include <QHash>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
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

QString Lista(const QList<qint64>& ids) {
    QString lista;
    lista.reserve(ids.size() * 8);
    for (const qint64 id : ids) {
        if (!lista.isEmpty())
            lista += QLatin1Char(',');
        lista += QString::number(id);
    }
    return lista;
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

    // Queues a statement; `recebe` gets its rows (null for a statement without any).
    void Poe(QByteArray sql, TRecebe recebe = {}) {
        fila_.push_back({std::move(sql), std::move(recebe)});
        Avanca();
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
    const QString nome = Visivel(l.nome);
    if (TemControle(l.nome))
        return QStringLiteral("A razão social do cliente %1 tem um caractere de controle.").arg(nome);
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
    t += c.emissao.toString(Qt::ISODate).toLatin1();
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
        t += m.vencimento.toString(Qt::ISODate).toLatin1();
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

std::vector<TClienteLicenca> LeClientesParaLicenca(TZConnection& conexao, const QList<qint64>& idPessoas,
                                                   const QDate& hoje, bool bloqueia) {
    std::vector<TClienteLicenca> clientes;
    QHash<qint64, std::size_t> lugar;
    QList<qint64> ids;
    for (const qint64 id : idPessoas)
        if (!lugar.contains(id)) {
            lugar.insert(id, clientes.size());
            clientes.push_back({id, {}, {}});
            ids.append(id);
        }
    if (ids.isEmpty())
        return clientes;
    const QString lista = Lista(ids);
    const QString condicao = QStringLiteral("idPessoa IN (") + lista + QLatin1Char(')');

    // Locked in the order of their keys, as every issue locks them: two issues never wait on each
    // other in a circle. The three reads go one after the other, each sent while the last one's
    // rows are taken.
    std::vector<bool> existe(clientes.size(), false);
    const auto cliente = [&](const char* id) -> TClienteLicenca& {
        return clientes[lugar.value(std::strtoll(id, nullptr, 10))];
    };
    const QString fim = FimDaLicenca(QStringLiteral("l"));
    TFilaSql fila(conexao);
    try {
        fila.Poe((QStringLiteral("SELECT idPessoa, cpfCnpj, razaoSocial FROM pessoas WHERE ") + condicao +
                  QStringLiteral(" ORDER BY idPessoa") +
                  (bloqueia ? QStringLiteral(" FOR UPDATE") : QString()))
                     .toUtf8(),
                 CadaLinha([&](const MYSQL_ROW linha, const unsigned long* tamanhos) {
                     TClienteLicenca& c = cliente(linha[0]);
                     existe[&c - clientes.data()] = true;
                     c.conteudo.cliente = FormataExibicao(feDocumento, Texto(linha, tamanhos, 1));
                     c.conteudo.nome = Texto(linha, tamanhos, 2);
                 }));
        fila.Poe((QStringLiteral("SELECT idPessoa, serial FROM maquinas WHERE ") + condicao +
                  QStringLiteral(" ORDER BY idPessoa, serial"))
                     .toUtf8(),
                 CadaLinha([&](const MYSQL_ROW linha, const unsigned long* tamanhos) {
                     cliente(linha[0]).conteudo.maquinas.append(Texto(linha, tamanhos, 1));
                 }));
        fila.Poe(
            (QStringLiteral("SELECT l.idPessoa, l.codModulo, DATE_FORMAT(") + fim +
             QStringLiteral(", '%Y-%m-%d') FROM ") + LicencasEmVigor(condicao) + QStringLiteral(" l WHERE ") +
             fim + QStringLiteral(" > '") + hoje.toString(Qt::ISODate) +
             QStringLiteral("' ORDER BY l.idPessoa, l.codModulo"))
                .toUtf8(),
            CadaLinha([&](const MYSQL_ROW linha, const unsigned long* tamanhos) {
                cliente(linha[0]).conteudo.modulos.append({DataIso(linha[2]), Texto(linha, tamanhos, 1)});
            }));
        fila.Termina();
    } catch (...) {
        fila.Abandona();
        throw;
    }
    if (!bloqueia)
        conexao.EndReadTransaction();
    for (std::size_t i = 0; i < clientes.size(); ++i)
        clientes[i].recusa = Recusa(clientes[i], existe[i]);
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
        std::vector<TClienteLicenca> clientes = LeClientesParaLicenca(conexao, idPessoas, hoje, true);
        std::vector<TClienteLicenca*> validos;
        for (TClienteLicenca& c : clientes) {
            if (c.recusa.isEmpty())
                validos.push_back(&c);
            else
                resultado.recusadas.push_back(c);
        }
        if (validos.empty()) {
            conexao.Rollback();
            return resultado;
        }
        const bool comOperador = !idOperador.isEmpty() && idOperador != QLatin1String("0");
        // Of every row: the issue date, the server's date and time, the key, the operator.
        const QByteArray comum =
            "','" + hoje.toString(Qt::ISODate).toLatin1() + "',NOW(),'" + assinante.Id().toLatin1() + "'," +
            (comOperador ? QByteArray::number(idOperador.toLongLong()) : QByteArrayLiteral("NULL")) + ')';

        // The numbers: the server's, given back in the order of the rows, a statement at a time.
        const std::size_t n = validos.size();
        std::size_t numerados = 0;
        for (std::size_t de = 0; de < n; de += kPorComando) {
            const std::size_t ate = std::min(n, de + kPorComando);
            QByteArray sql =
                "INSERT INTO arquivosLicenca (idPessoa, cliente, emissao, dataHora, chave, idOperador) "
                "VALUES ";
            sql.reserve(sql.size() + static_cast<qsizetype>((ate - de) * 80));
            for (std::size_t i = de; i < ate; ++i) {
                sql += i > de ? ",(" : "(";
                sql += QByteArray::number(validos[i]->idPessoa);
                sql += ",'";
                conexao.AppendEscaped(sql, validos[i]->conteudo.cliente.toUtf8());
                sql += comum;
            }
            sql += " RETURNING numero";
            fila.Poe(sql, [&validos, &numerados, de, ate](MYSQL_RES* r) {
                std::size_t i = de;
                while (const MYSQL_ROW linha = r ? mysql_fetch_row(r) : nullptr)
                    if (i < ate)
                        validos[i++]->conteudo.numero = std::strtoll(linha[0], nullptr, 10);
                if (i != ate)
                    throw Exception(QStringLiteral("O servidor não devolveu o número de cada arquivo."));
                numerados = ate;
            });
        }

        // The files, each signed as soon as its number is known, while the server works on the next
        // statements; the digests of a statement's files are queued once they are written.
        resultado.emitidas.reserve(n);
        for (std::size_t de = 0; de < n; de += kPorComando) {
            const std::size_t ate = std::min(n, de + kPorComando);
            fila.EsperaAte([&numerados, ate] { return numerados >= ate; });
            QByteArray numeros, digestos;
            for (std::size_t i = de; i < ate; ++i) {
                TClienteLicenca& c = *validos[i];
                c.conteudo.emissao = hoje;
                c.conteudo.chave = assinante.Id();
                QByteArray arquivo = TextoParaAssinar(c.conteudo);
                unsigned char assinatura[TamanhoAssinatura];
                assinante.Assina(arquivo, assinatura);
                arquivo += LinhaDaAssinatura(assinatura);
                unsigned char resumo[crypto_hash_sha256_BYTES];
                crypto_hash_sha256(resumo, reinterpret_cast<const unsigned char*>(arquivo.constData()),
                                   static_cast<unsigned long long>(arquivo.size()));
                const QByteArray sha = Hex(resumo, sizeof resumo);
                const QString caminho = destino(c);
                escritos << caminho;
                Grava(caminho, arquivo);
                resultado.emitidas.push_back(
                    {c.idPessoa, c.conteudo.numero, caminho, QString::fromLatin1(sha)});
                numeros += (i > de ? "," : "") + QByteArray::number(c.conteudo.numero);
                digestos += ",'" + sha + '\'';
                if ((i - de) % kPorVez == kPorVez - 1)
                    fila.Avanca();
            }
            // The numbers need not follow each other (a cluster node's interleave with others').
            fila.Poe("UPDATE arquivosLicenca SET sha256 = ELT(FIELD(numero," + numeros + ')' + digestos +
                     ") WHERE numero IN (" + numeros + ')');
        }
        fila.Termina();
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
