#include "BancoTeste.h"

#include "schema/UCatalogo.h"

#include <stdexcept>

using namespace testsupport;

namespace {

QString TipoSql(const TCampo& c) {
    switch (c.Tipo) {
    case TipoCampo::Int:
        return QStringLiteral("INT");
    case TipoCampo::Varchar:
        return QStringLiteral("VARCHAR(%1)").arg(c.Tamanho);
    case TipoCampo::BigInt:
        return QStringLiteral("BIGINT");
    case TipoCampo::Float:
        return QStringLiteral("FLOAT");
    case TipoCampo::Decimal:
        return QStringLiteral("DECIMAL(%1, %2)").arg(c.Tamanho).arg(c.Decimais);
    case TipoCampo::Boolean:
        return QStringLiteral("BOOLEAN");
    case TipoCampo::Date:
        return QStringLiteral("DATE");
    case TipoCampo::Time:
        return QStringLiteral("TIME");
    case TipoCampo::Text:
        return QStringLiteral("TEXT");
    case TipoCampo::MediumText:
        return QStringLiteral("MEDIUMTEXT");
    case TipoCampo::Int4:
        return QStringLiteral("INT(4)");
    case TipoCampo::DateTime:
        return QStringLiteral("DATETIME");
    case TipoCampo::Timestamp:
        return QStringLiteral("TIMESTAMP");
    default:
        return QStringLiteral("LONGBLOB");
    }
}

QString TextoRegra(quint8 r) {
    static const char* const textos[] = {"NO ACTION", "CASCADE", "SET NULL", "RESTRICT", "RESTRICT"};
    return QString::fromLatin1(textos[r < 5 ? r : 0]);
}

QString CriaTabela(TTabela& t, const QString& banco) {
    QStringList colunas, chave;
    for (t.FirstCampo(); !t.EofCampo(); t.NextCampo()) {
        const TCampo& c = *t.Campo();
        QString linha = QLatin1Char('`') + c.Nome + QStringLiteral("` ") + TipoSql(c);
        if (c.Unsigned)
            linha += QStringLiteral(" UNSIGNED");
        if (c.NotNull != ModoNulo::Nulo)
            linha += QStringLiteral(" NOT NULL");
        if (c.NotNull == ModoNulo::AutoIncremento)
            linha += QStringLiteral(" AUTO_INCREMENT");
        if (!c.ValorPadrao.isEmpty())
            linha += QStringLiteral(" DEFAULT '") + c.ValorPadrao + QLatin1Char('\'');
        colunas << linha;
        if (c.ChavePrimaria)
            chave << QLatin1Char('`') + c.Nome + QLatin1Char('`');
    }
    if (!chave.isEmpty())
        colunas << QStringLiteral("PRIMARY KEY (") + chave.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringLiteral("CREATE TABLE `%1`.`%2` (%3) ENGINE=InnoDB DEFAULT CHARSET=utf8")
        .arg(banco, t.Nome, colunas.join(QStringLiteral(", ")));
}

} // namespace

void CriaTabelasDoCatalogo(MYSQL* m, const QString& banco) {
    const TCatalogo& c = Catalogo();
    for (const auto def : c.Tabelas)
        exec(m, CriaTabela(*def(), banco));
    for (const auto def : c.Chaves) {
        const auto k = def();
        QStringList de, para;
        for (k->FirstPar(); !k->EofPar(); k->NextPar()) {
            de << k->Par()->Campo;
            para << k->Par()->CampoRef;
        }
        exec(m, QStringLiteral("ALTER TABLE `%1`.`%2` ADD CONSTRAINT `%3` FOREIGN KEY (%4) REFERENCES "
                               "`%1`.`%5` (%6) ON DELETE %7 ON UPDATE %8")
                    .arg(banco, k->Tabela, k->Nome, de.join(QLatin1Char(',')), k->TabelaRef,
                         para.join(QLatin1Char(',')), TextoRegra(k->OnDelete), TextoRegra(k->OnUpdate)));
    }
}

TConfiguracaoConexao ConfiguracaoTeste(const QString& banco) {
    const ServerSettings s = serverSettings();
    TConfiguracaoConexao c;
    c.host = s.host;
    c.porta = static_cast<int>(s.port);
    c.banco = banco;
    c.usuario = s.user;
    c.senha = s.password;
    return c;
}

QString Linhas(MYSQL* m, const QString& sql) {
    const QByteArray q = sql.toUtf8();
    if (mysql_real_query(m, q.constData(), static_cast<unsigned long>(q.size())) != 0)
        throw std::runtime_error(std::string(mysql_error(m)) + " in: " + q.toStdString());
    std::unique_ptr<MYSQL_RES, decltype(&mysql_free_result)> r(mysql_store_result(m), mysql_free_result);
    QStringList linhas;
    const unsigned n = r ? mysql_num_fields(r.get()) : 0;
    while (MYSQL_ROW row = r ? mysql_fetch_row(r.get()) : nullptr) {
        const unsigned long* len = mysql_fetch_lengths(r.get());
        QStringList cols;
        for (unsigned i = 0; i < n; ++i)
            cols << (row[i] ? QString::fromUtf8(row[i], static_cast<qsizetype>(len[i]))
                            : QStringLiteral("<null>"));
        linhas << cols.join(QLatin1Char('|'));
    }
    return linhas.join(QLatin1Char('\n'));
}

void BancoTeste::SetUp() {
    CriaTabelasDoCatalogo(raw(), banco());
    exec(raw(), QStringLiteral("INSERT INTO cidades (codCidade, uf, cidade) VALUES "
                               "('3550308', 'SP', 'SAO PAULO'), ('3106200', 'MG', 'BELO HORIZONTE')"));
    dm = std::make_unique<TDM1>();
    AplicaConfiguracaoConexao(*dm->ZConnection, ConfiguracaoTeste(banco()));
}

void BancoTeste::TearDown() {
    // The data module's open transaction would hold locks that the DROP DATABASE waits for.
    dm.reset();
}

void BancoTeste::InserePessoa(int id, const QString& razao) {
    exec(raw(), QStringLiteral("INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, codCidade) "
                               "VALUES (%1, 'C', 'J', '%2', '3550308')")
                    .arg(id)
                    .arg(razao));
}
