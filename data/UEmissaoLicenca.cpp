#include "data/UEmissaoLicenca.h"

#include "data/UAssinatura.h"
#include "data/UHistorico.h"
#include "data/UVigencia.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"
#include "util/UFormatos.h"

#include <QFile>
#include <QHash>
#include <mysql.h>
#include <sodium.h>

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

// Runs a statement that returns rows and hands each one over.
template <class F> void ParaCadaLinha(TZConnection& conexao, const QString& sql, F&& f) {
    conexao.RealQuery(sql.toUtf8());
    const ResultPtr resultado = StoreResult(conexao.Handle());
    if (!resultado)
        conexao.RaiseError();
    while (const MYSQL_ROW linha = mysql_fetch_row(resultado.get()))
        f(linha, mysql_fetch_lengths(resultado.get()));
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
    for (const TModuloLicenca& m : l.modulos)
        if (TemControle(m.codigo) || m.codigo.isEmpty())
            return QStringLiteral("O código do módulo \"%1\" do cliente %2 tem um caractere de controle.")
                .arg(Visivel(m.codigo), nome);
    return {};
}

// Statements of about this many customers: well under the server's packet limit.
constexpr std::size_t kPorComando = 2000;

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
    // other in a circle.
    std::vector<bool> existe(clientes.size(), false);
    ParaCadaLinha(conexao,
                  QStringLiteral("SELECT idPessoa, cpfCnpj, razaoSocial FROM pessoas WHERE ") + condicao +
                      QStringLiteral(" ORDER BY idPessoa") +
                      (bloqueia ? QStringLiteral(" FOR UPDATE") : QString()),
                  [&](const MYSQL_ROW linha, const unsigned long* tamanhos) {
                      const std::size_t i = lugar.value(std::strtoll(linha[0], nullptr, 10));
                      existe[i] = true;
                      clientes[i].conteudo.cliente = FormataExibicao(feDocumento, Texto(linha, tamanhos, 1));
                      clientes[i].conteudo.nome = Texto(linha, tamanhos, 2);
                  });
    ParaCadaLinha(conexao,
                  QStringLiteral("SELECT idPessoa, serial FROM maquinas WHERE ") + condicao +
                      QStringLiteral(" ORDER BY idPessoa, serial"),
                  [&](const MYSQL_ROW linha, const unsigned long* tamanhos) {
                      clientes[lugar.value(std::strtoll(linha[0], nullptr, 10))].conteudo.maquinas.append(
                          Texto(linha, tamanhos, 1));
                  });
    const QString fim = FimDaLicenca(QStringLiteral("l"));
    ParaCadaLinha(
        conexao,
        QStringLiteral("SELECT l.idPessoa, l.codModulo, DATE_FORMAT(") + fim +
            QStringLiteral(", '%Y-%m-%d') FROM ") + LicencasEmVigor(condicao) + QStringLiteral(" l WHERE ") +
            fim + QStringLiteral(" > '") + hoje.toString(Qt::ISODate) +
            QStringLiteral("' ORDER BY l.idPessoa, l.codModulo"),
        [&](const MYSQL_ROW linha, const unsigned long* tamanhos) {
            clientes[lugar.value(std::strtoll(linha[0], nullptr, 10))].conteudo.modulos.append(
                {QDate::fromString(Texto(linha, tamanhos, 2), Qt::ISODate), Texto(linha, tamanhos, 1)});
        });
    if (!bloqueia)
        conexao.EndReadTransaction();
    for (std::size_t i = 0; i < clientes.size(); ++i)
        clientes[i].recusa = Recusa(clientes[i], existe[i]);
    return clientes;
}

TEmissaoLicencas EmiteLicencas(TZConnection& conexao, const TAssinante& assinante,
                               const QList<qint64>& idPessoas, const QDate& hoje, const QString& idOperador,
                               const TDestinoLicenca& destino) {
    TEmissaoLicencas resultado;
    QStringList escritos;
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
        const QString operador =
            comOperador ? QString::number(idOperador.toLongLong()) : QStringLiteral("NULL");
        const QString emissao = QLatin1Char('\'') + hoje.toString(Qt::ISODate) + QLatin1Char('\'');
        const QString chave = conexao.QuotedString(assinante.Id());
        const auto faixas = [&](const std::function<void(std::size_t, std::size_t)>& f) {
            for (std::size_t de = 0; de < validos.size(); de += kPorComando)
                f(de, std::min(validos.size(), de + kPorComando));
        };

        // The numbers: the server's, given back in the order of the rows.
        faixas([&](std::size_t de, std::size_t ate) {
            QString sql = QStringLiteral("INSERT INTO arquivosLicenca (idPessoa, cliente, emissao, dataHora, "
                                         "chave, idOperador) VALUES ");
            for (std::size_t i = de; i < ate; ++i)
                sql += (i > de ? QStringLiteral(",(") : QStringLiteral("(")) +
                       QString::number(validos[i]->idPessoa) + QLatin1Char(',') +
                       conexao.QuotedString(validos[i]->conteudo.cliente) + QLatin1Char(',') + emissao +
                       QStringLiteral(",NOW(),") + chave + QLatin1Char(',') + operador + QLatin1Char(')');
            std::size_t i = de;
            ParaCadaLinha(conexao, sql + QStringLiteral(" RETURNING numero"),
                          [&](const MYSQL_ROW linha, const unsigned long*) {
                              if (i < ate)
                                  validos[i++]->conteudo.numero = std::strtoll(linha[0], nullptr, 10);
                          });
            if (i != ate)
                throw Exception(QStringLiteral("O servidor não devolveu o número de cada arquivo."));
        });

        // The files.
        resultado.emitidas.reserve(validos.size());
        for (TClienteLicenca* c : validos) {
            c->conteudo.emissao = hoje;
            c->conteudo.chave = assinante.Id();
            QByteArray arquivo = TextoParaAssinar(c->conteudo);
            unsigned char assinatura[TamanhoAssinatura];
            assinante.Assina(arquivo, assinatura);
            arquivo += LinhaDaAssinatura(assinatura);
            unsigned char resumo[crypto_hash_sha256_BYTES];
            crypto_hash_sha256(resumo, reinterpret_cast<const unsigned char*>(arquivo.constData()),
                               static_cast<unsigned long long>(arquivo.size()));
            const QString caminho = destino(*c);
            QFile f(caminho);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Exception(
                    QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, f.errorString()));
            escritos << caminho;
            if (f.write(arquivo) != arquivo.size() || !f.flush())
                throw Exception(
                    QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(caminho, f.errorString()));
            f.close();
            resultado.emitidas.push_back(
                {c->idPessoa, c->conteudo.numero, caminho,
                 QString::fromLatin1(
                     QByteArray(reinterpret_cast<const char*>(resumo), sizeof resumo).toHex())});
        }

        // Each file's digest on its record, then one history row a file, both from the records.
        faixas([&](std::size_t de, std::size_t ate) {
            QString sql =
                QStringLiteral("INSERT INTO arquivosLicenca (numero, idPessoa, cliente, emissao, dataHora, "
                               "chave, sha256, idOperador) VALUES ");
            QString numeros;
            for (std::size_t i = de; i < ate; ++i) {
                const QString numero = QString::number(validos[i]->conteudo.numero);
                sql += (i > de ? QStringLiteral(",(") : QStringLiteral("(")) + numero + QLatin1Char(',') +
                       QString::number(validos[i]->idPessoa) + QStringLiteral(",'',") + emissao +
                       QStringLiteral(",NOW(),") + chave + QStringLiteral(",'") +
                       resultado.emitidas[i].sha256 + QStringLiteral("',") + operador + QLatin1Char(')');
                numeros += (i > de ? QStringLiteral(",") : QString()) + numero;
            }
            conexao.Execute(
                (sql + QStringLiteral(" ON DUPLICATE KEY UPDATE sha256 = VALUES(sha256)")).toUtf8());
            conexao.Execute(
                (QStringLiteral(
                     "INSERT INTO historico (tabela, chave, evento, ordem, operacao, idOperador, dataHora, "
                     "campo, valorAntigo, valorNovo) SELECT 'pessoas', CAST(idPessoa AS CHAR), "
                     "UNIX_TIMESTAMP()*1000000+MICROSECOND(NOW(6)), 0, '") +
                 QLatin1Char(HistoricoEmissao) +
                 QStringLiteral(
                     "', idOperador, dataHora, '(arquivo de licença)', NULL, CONCAT('nº ', numero, "
                     "', chave ', chave, ', SHA-256 ', sha256) FROM arquivosLicenca WHERE numero IN (") +
                 numeros + QLatin1Char(')'))
                    .toUtf8());
        });
        conexao.Commit();
    } catch (const std::exception& e) {
        DesfazSemFalhar(conexao);
        for (const QString& caminho : std::as_const(escritos))
            QFile::remove(caminho);
        Encadeia(QStringLiteral("Nenhum arquivo de licença foi emitido."), e);
    }
    return resultado;
}
