#include "data/UDM1.h"

#include "data/UQuery.h"
#include "util/UArquivo.h"
#include "util/UErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

TDM1* DM1 = nullptr;

// ---- Connection settings ---------------------------------------------------------------------

namespace {

const QString GrupoConexao = QStringLiteral("Conexao");

// QSettings reads an unquoted value holding commas as a list: a password such as "a,b" must
// come back whole.
QString TextoIni(const QSettings& ini, const QString& chave) {
    const QVariant v = ini.value(chave);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

// QSettings quotes a value only when it holds a comma, a semicolon, an equals sign or an outer
// blank; a password with "#" would go unquoted, and a person copying it to another file, or
// editing this one, could lose everything from that character on. The password is always
// written quoted: inside quotes the INI reader keeps every character, and the escapes are the
// same as outside them.
void SenhaEntreAspas(const QString& arquivo, const QString& senha) {
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível gravar %1").arg(arquivo));
    QList<QByteArray> linhas = f.readAll().split('\n');
    f.close();
    bool noGrupo = false, mudou = false;
    for (QByteArray& linha : linhas) {
        if (linha.startsWith('['))
            noGrupo = linha.trimmed() == "[" + GrupoConexao.toUtf8() + "]";
        else if (noGrupo && linha.startsWith("Senha=") && !linha.startsWith("Senha=\"")) {
            linha = "Senha=\"" + linha.mid(6) + '"';
            mudou = true;
        }
    }
    if (!mudou)
        return;
    QSaveFile novo(arquivo);
    const QByteArray texto = linhas.join('\n');
    if (!novo.open(QIODevice::WriteOnly) || novo.write(texto) != texto.size() || !novo.commit())
        throw Exception(QStringLiteral("Não foi possível gravar %1").arg(arquivo));
    QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (LeConfiguracaoConexao(arquivo).senha != senha)
        throw Exception(QStringLiteral("Não foi possível gravar a senha em %1").arg(arquivo));
}

} // namespace

QString ArquivoConfiguracao() {
    const QString doAmbiente = qEnvironmentVariable("VANTORO_INI");
    if (!doAmbiente.isEmpty())
        return doAmbiente;
    // A build tree keeps its settings beside the executable. An installed program never does,
    // whoever runs it: its folder belongs to the package, whose removal would leave the file, and
    // the password in it, behind, and every user would share it. Its settings are the user's own,
    // in the configuration folder; a vantoro.ini beside such an executable is not read.
    if (!ProgramaInstalado())
        return PastaExecutavel() + QStringLiteral("vantoro.ini");
    return PastaUsuario("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("vantoro.ini");
}

TConfiguracaoConexao LeConfiguracaoConexao(const QString& arquivo) {
    TConfiguracaoConexao c;
    if (!QFile::exists(arquivo))
        return c; // QSettings would read nothing too; this keeps it from touching the path
    const QSettings ini(arquivo, QSettings::IniFormat);
    const QString g = GrupoConexao + QLatin1Char('/');
    c.host = TextoIni(ini, g + QStringLiteral("Host"));
    // A port that is no port is an error: taken as 3306 it would send the password to whatever
    // listens there.
    const QString textoPorta = TextoIni(ini, g + QStringLiteral("Porta")).trimmed();
    if (!textoPorta.isEmpty()) {
        bool ok = false;
        const int porta = textoPorta.toInt(&ok);
        if (!ok || porta < 1 || porta > 65535)
            throw Exception(
                QStringLiteral("O arquivo de configuração %1 tem um valor inválido na chave Porta do "
                               "grupo Conexao: \"%2\". A porta deve ser um número de 1 a 65535.")
                    .arg(arquivo, textoPorta));
        c.porta = porta;
    }
    c.banco = TextoIni(ini, g + QStringLiteral("Banco"));
    c.usuario = TextoIni(ini, g + QStringLiteral("Usuario"));
    c.senha = TextoIni(ini, g + QStringLiteral("Senha"));
    return c;
}

void GravaConfiguracaoConexao(const QString& arquivo, const TConfiguracaoConexao& configuracao) {
    // Created 0600 before QSettings writes: its atomic save keeps the permissions of the file it
    // replaces, so the password is never readable by others, not even for a moment.
    const QByteArray caminho = QFile::encodeName(arquivo);
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Exception(QStringLiteral("Não foi possível gravar %1").arg(arquivo));
    ::fchmod(fd, 0600);
    ::close(fd);
    QSettings ini(arquivo, QSettings::IniFormat);
    ini.beginGroup(GrupoConexao);
    ini.setValue(QStringLiteral("Host"), configuracao.host);
    ini.setValue(QStringLiteral("Porta"), configuracao.porta);
    ini.setValue(QStringLiteral("Banco"), configuracao.banco);
    ini.setValue(QStringLiteral("Usuario"), configuracao.usuario);
    ini.setValue(QStringLiteral("Senha"), configuracao.senha);
    ini.endGroup();
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw Exception(QStringLiteral("Não foi possível gravar %1").arg(arquivo));
    SenhaEntreAspas(arquivo, configuracao.senha);
}

void AplicaConfiguracaoConexao(TZConnection& conexao, const TConfiguracaoConexao& configuracao) {
    conexao.SetHostName(configuracao.host);
    conexao.SetPort(configuracao.porta);
    conexao.SetDatabase(configuracao.banco);
    conexao.SetCatalog(configuracao.banco);
    conexao.SetUser(configuracao.usuario);
    conexao.SetPassword(configuracao.senha);
}

// ---- Persistent fields -------------------------------------------------------------------------

namespace {

// One persistent field as the data module declares it. A null label means the field name.
struct DefCampo {
    const char* nome;
    TFieldType tipo;
    int tamanho = 0;
    const char* rotulo = nullptr;
    bool visivel = true;
    const char* mascara = nullptr;
    bool autoInc = false;
};

constexpr bool Oculto = false;
constexpr bool AutoInc = true;

std::unique_ptr<TField> NovoCampo(const DefCampo& def) {
    const QString nome = QString::fromLatin1(def.nome);
    std::unique_ptr<TField> f;
    switch (def.tipo) {
    case ftLargeint:
        f = std::make_unique<TLargeintField>(nome);
        break;
    case ftInteger:
        f = std::make_unique<TIntegerField>(nome);
        break;
    case ftFloat:
        f = std::make_unique<TFloatField>(nome);
        break;
    case ftMemo:
        f = std::make_unique<TMemoField>(nome);
        break;
    case ftDate:
        f = std::make_unique<TDateField>(nome);
        break;
    default:
        f = std::make_unique<TStringField>(nome, def.tamanho > 0 ? def.tamanho : 20);
        break;
    }
    if (def.rotulo)
        f->SetDisplayLabel(QString::fromUtf8(def.rotulo));
    f->SetVisible(def.visivel);
    if (def.mascara)
        f->SetEditMask(QString::fromUtf8(def.mascara));
    f->SetAutoIncrement(def.autoInc);
    return f;
}

void MontaConsulta(TZQuery& q, TZConnection& conexao, const QStringList& sql,
                   std::initializer_list<DefCampo> campos) {
    q.SetConnection(&conexao);
    q.SQL() = sql;
    for (const DefCampo& c : campos)
        q.AddField(NovoCampo(c));
}

void MontaAtualizacao(TZUpdateSQL& u, const QStringList& insert, const QStringList& modify,
                      const QStringList& del) {
    u.InsertSQL() = insert;
    u.ModifySQL() = modify;
    u.DeleteSQL() = del;
}

// The eight template lines of a query on one table with no join and no base filter.
QStringList SqlSimples(const QString& tabela, const QString& ordem) {
    return {QStringLiteral("SELECT *"),          {}, QStringLiteral("FROM ") + tabela, {}, {}, {},
            QStringLiteral("ORDER BY ") + ordem, {}};
}

// "  table.key = :OLD_key": the row is found by the key it had when it was read.
QString ChaveAntiga(const QString& tabela, const QString& chave) {
    return QStringLiteral("  ") + tabela + QLatin1Char('.') + chave + QStringLiteral(" = :OLD_") + chave;
}

// The statements of the registers with many columns follow one pattern: the column list and the
// parameter list on one line each, and one "  column = :column," line per column.
QStringList InsertColunas(const QString& tabela, const QStringList& colunas) {
    QStringList parametros;
    for (const QString& c : colunas)
        parametros << QLatin1Char(':') + c;
    const QString sep = QStringLiteral(", ");
    return {QStringLiteral("INSERT INTO ") + tabela,
            QStringLiteral("  (") + colunas.join(sep) + QLatin1Char(')'), QStringLiteral("VALUES"),
            QStringLiteral("  (") + parametros.join(sep) + QLatin1Char(')')};
}

QStringList ModifyColunas(const QString& tabela, const QStringList& colunas, const QString& chave) {
    QStringList linhas{QStringLiteral("UPDATE ") + tabela + QStringLiteral(" SET")};
    for (qsizetype i = 0; i < colunas.size(); ++i)
        linhas << QStringLiteral("  ") + colunas[i] + QStringLiteral(" = :") + colunas[i] +
                      (i + 1 < colunas.size() ? QStringLiteral(",") : QString());
    linhas << QStringLiteral("WHERE") << ChaveAntiga(tabela, chave);
    return linhas;
}

QStringList DeleteChave(const QString& tabela, const QString& chave) {
    return {QStringLiteral("DELETE FROM ") + tabela, QStringLiteral("WHERE"), ChaveAntiga(tabela, chave)};
}

template <class T> T* Novo(QObject* dono, const char* nome) {
    auto* o = new T(dono);
    o->setObjectName(QString::fromLatin1(nome));
    return o;
}

} // namespace

// ---- The data module ---------------------------------------------------------------------------

TDM1::TDM1(QObject* parent)
    : QObject(parent), ZConnection(Novo<TZConnection>(this, "ZConnection")),
      zqOperadores(Novo<TZQuery>(this, "zqOperadores")),
      dsOperadores(Novo<TDataSource>(this, "dsOperadores")),
      zuOperadores(Novo<TZUpdateSQL>(this, "zuOperadores")), zqGrupos(Novo<TZQuery>(this, "zqGrupos")),
      dsGrupos(Novo<TDataSource>(this, "dsGrupos")), ZUpdateSQL8(Novo<TZUpdateSQL>(this, "ZUpdateSQL8")),
      zqPessoas(Novo<TZQuery>(this, "zqPessoas")), dsPessoas(Novo<TDataSource>(this, "dsPessoas")),
      zuPessoas(Novo<TZUpdateSQL>(this, "zuPessoas")), zqLicencas(Novo<TZQuery>(this, "zqLicencas")),
      dsLicencas(Novo<TDataSource>(this, "dsLicencas")), zuLicencas(Novo<TZUpdateSQL>(this, "zuLicencas")),
      zqMaquinas(Novo<TZQuery>(this, "zqMaquinas")), dsMaquinas(Novo<TDataSource>(this, "dsMaquinas")),
      zuMaquinas(Novo<TZUpdateSQL>(this, "zuMaquinas")), zqModulos(Novo<TZQuery>(this, "zqModulos")),
      dsModulos(Novo<TDataSource>(this, "dsModulos")), zuModulos(Novo<TZUpdateSQL>(this, "zuModulos")),
      zqCidades(Novo<TZQuery>(this, "zqCidades")), dsCidades(Novo<TDataSource>(this, "dsCidades")),
      zuCidades(Novo<TZUpdateSQL>(this, "zuCidades")), zqEmpresa(Novo<TZQuery>(this, "zqEmpresa")),
      dsEmpresa(Novo<TDataSource>(this, "dsEmpresa")), zuEmpresa(Novo<TZUpdateSQL>(this, "zuEmpresa")) {
    setObjectName(QStringLiteral("DM1"));
    if (!DM1)
        DM1 = this;

    ZConnection->SetProtocol(QStringLiteral("mysql-5"));
    ZConnection->SetPort(3306);
    ZConnection->SetProperties({QStringLiteral("compress=yes")});
    ZConnection->SetAutoCommit(false);
    ZConnection->SetTransactIsolationLevel(tiReadCommitted);

    montaOperadores();
    montaGrupos();
    montaPessoas();
    montaLicencas();
    montaMaquinas();
    montaModulos();
    montaCidades();
    montaEmpresa();

    const std::pair<TZQuery*, TDataSource*> ligacoes[] = {
        {zqOperadores, dsOperadores}, {zqGrupos, dsGrupos},     {zqPessoas, dsPessoas},
        {zqLicencas, dsLicencas},     {zqMaquinas, dsMaquinas}, {zqModulos, dsModulos},
        {zqCidades, dsCidades},       {zqEmpresa, dsEmpresa},
    };
    for (const auto& [consulta, fonte] : ligacoes)
        fonte->SetDataSet(consulta);
    zqOperadores->SetUpdateObject(zuOperadores);
    zqGrupos->SetUpdateObject(ZUpdateSQL8);
    zqPessoas->SetUpdateObject(zuPessoas);
    zqLicencas->SetUpdateObject(zuLicencas);
    zqMaquinas->SetUpdateObject(zuMaquinas);
    zqModulos->SetUpdateObject(zuModulos);
    zqCidades->SetUpdateObject(zuCidades);
    zqEmpresa->SetUpdateObject(zuEmpresa);

    zqLicencas->SetMasterSource(dsPessoas);
    zqMaquinas->SetMasterSource(dsPessoas);

    for (TZQuery* q : {zqOperadores, zqGrupos, zqPessoas, zqLicencas})
        q->BeforePost = [this](TDataSet& ds) { zqOperadoresBeforePost(ds); };
}

TDM1::~TDM1() {
    // The queries go before the connection, so that none is left pointing at a closed one.
    ZConnection->Disconnect();
    if (DM1 == this)
        DM1 = nullptr;
}

void TDM1::DataModuleCreate() {
    LeConfiguracoes();
    // The schema check and the MDI manager of start-up follow here.
}

void TDM1::LeConfiguracoes() {
    AplicaConfiguracaoConexao(*ZConnection, LeConfiguracaoConexao(ArquivoConfiguracao()));
}

void TDM1::zqOperadoresBeforePost(TDataSet& DataSet) {
    PreencheAutoInc(DataSet);
}

void TDM1::montaOperadores() {
    MontaConsulta(*zqOperadores, *ZConnection,
                  {QStringLiteral("SELECT operadores.*,"),
                   QStringLiteral("  grupos.descricao, grupos.dados"),
                   QStringLiteral("FROM operadores"),
                   QStringLiteral("  LEFT JOIN grupos ON (grupos.idGrupo = operadores.idGrupo)"),
                   {},
                   {},
                   QStringLiteral("ORDER BY idOperador"),
                   {}},
                  {
                      {"idOperador", ftLargeint, 0, nullptr, true, nullptr, AutoInc},
                      {"log", ftString, 15},
                      {"descricao", ftString, 25, nullptr, Oculto},
                      {"codProg", ftString, 5, nullptr, Oculto},
                      {"pas", ftString, 15, nullptr, Oculto},
                      {"dados", ftMemo, 0, nullptr, Oculto},
                      {"idGrupo", ftLargeint, 0, nullptr, Oculto},
                      {"chk", ftString, 1, nullptr, Oculto},
                      // The operator's Argon2id password hash; pas keeps no new secret.
                      {"senhaHash", ftString, 255, nullptr, Oculto},
                  });
    // The group's description and permissions come from the join and are never written here.
    MontaAtualizacao(*zuOperadores,
                     {QStringLiteral("INSERT INTO operadores"),
                      QStringLiteral("  (idOperador, idGrupo, log, pas, codProg, chk, senhaHash)"),
                      QStringLiteral("VALUES"),
                      QStringLiteral("  (:idOperador, :idGrupo, :log, :pas, :codProg, :chk, :senhaHash)")},
                     {QStringLiteral("UPDATE operadores SET"), QStringLiteral("  idOperador = :idOperador,"),
                      QStringLiteral("  idGrupo = :idGrupo,"), QStringLiteral("  log = :log,"),
                      QStringLiteral("  pas = :pas,"), QStringLiteral("  codProg = :codProg,"),
                      QStringLiteral("  chk = :chk,"), QStringLiteral("  senhaHash = :senhaHash"),
                      QStringLiteral("WHERE"),
                      ChaveAntiga(QStringLiteral("operadores"), QStringLiteral("idOperador"))},
                     DeleteChave(QStringLiteral("operadores"), QStringLiteral("idOperador")));
}

void TDM1::montaGrupos() {
    MontaConsulta(*zqGrupos, *ZConnection, SqlSimples(QStringLiteral("grupos"), QStringLiteral("idGrupo")),
                  {
                      {"idGrupo", ftLargeint, 0, nullptr, true, nullptr, AutoInc},
                      {"descricao", ftString, 25, "Descrição"},
                      {"dados", ftMemo},
                      {"chk", ftString, 1},
                  });
    const QString tabela = QStringLiteral("grupos");
    MontaAtualizacao(
        *ZUpdateSQL8,
        {QStringLiteral("INSERT INTO grupos"), QStringLiteral("  (idGrupo, descricao, dados, chk)"),
         QStringLiteral("VALUES"), QStringLiteral("  (:idGrupo, :descricao, :dados, :chk)")},
        ModifyColunas(tabela, {"idGrupo", "descricao", "dados", "chk"}, QStringLiteral("idGrupo")),
        DeleteChave(tabela, QStringLiteral("idGrupo")));
}

void TDM1::montaPessoas() {
    // Eight-digit landlines and nine-digit mobiles: the first digit of the number is optional.
    const char* const telefone = "!\\(99\\)90000-0000;1;_";
    MontaConsulta(*zqPessoas, *ZConnection,
                  {QStringLiteral("SELECT p.*,"),
                   QStringLiteral("  cid.uf, cid.cidade"),
                   QStringLiteral("FROM pessoas  AS p"),
                   QStringLiteral("  LEFT JOIN cidades AS cid ON (cid.codCidade = p.codCidade)"),
                   {},
                   {},
                   QStringLiteral("ORDER BY idPessoa"),
                   {}},
                  {
                      {"idPessoa", ftLargeint, 0, nullptr, Oculto, nullptr, AutoInc},
                      {"grupo", ftString, 1, "Grupo"},
                      {"tipo", ftString, 1, "Tipo"},
                      {"razaoSocial", ftString, 45, "Razão Social"},
                      {"nomeFantasia", ftString, 45},
                      {"cpfCnpj", ftString, 18, "CNPJ/CPF"},
                      {"rgIe", ftString, 20, "RG/IE"},
                      {"tel", ftString, 14, nullptr, true, telefone},
                      {"cel", ftString, 14, nullptr, true, telefone},
                      {"bairro", ftString, 30, nullptr, Oculto},
                      {"logradouro", ftString, 40, nullptr, Oculto},
                      {"numero", ftString, 5, nullptr, Oculto},
                      {"complemento", ftString, 15, nullptr, Oculto},
                      {"cep", ftString, 10, nullptr, Oculto, "00\\.000\\-999;1;_"},
                      {"im", ftString, 15, nullptr, Oculto},
                      {"codCidade", ftString, 7, nullptr, Oculto},
                      {"email", ftString, 100, nullptr, Oculto},
                      {"placaVeiculo", ftString, 9, nullptr, Oculto},
                      {"ufVeiculo", ftString, 2, nullptr, Oculto},
                      {"rntc", ftString, 20, nullptr, Oculto},
                      {"uf", ftString, 2, nullptr, Oculto},
                      {"cidade", ftString, 30, nullptr, Oculto},
                      {"suframa", ftString, 9, nullptr, Oculto},
                      {"chk", ftString, 1, nullptr, Oculto},
                      {"idOperador", ftLargeint},
                  });
    // uf and cidade come from the join with cidades and are never written.
    const QStringList colunas{"idPessoa",     "grupo",      "codCidade", "tipo",         "razaoSocial",
                              "nomeFantasia", "cpfCnpj",    "rgIe",      "im",           "suframa",
                              "bairro",       "logradouro", "numero",    "complemento",  "cep",
                              "tel",          "cel",        "email",     "placaVeiculo", "ufVeiculo",
                              "rntc",         "chk",        "idOperador"};
    const QString tabela = QStringLiteral("pessoas");
    MontaAtualizacao(*zuPessoas, InsertColunas(tabela, colunas),
                     ModifyColunas(tabela, colunas, QStringLiteral("idPessoa")),
                     DeleteChave(tabela, QStringLiteral("idPessoa")));
}

void TDM1::montaLicencas() {
    const char* const data = "!99/99/0000;1;_";
    MontaConsulta(*zqLicencas, *ZConnection,
                  {QStringLiteral("SELECT *"),
                   {},
                   QStringLiteral("FROM licencas"),
                   {},
                   QStringLiteral("WHERE idPessoa= :idPessoa"),
                   {},
                   QStringLiteral("ORDER BY idLicenca"),
                   {}},
                  {
                      {"idLicenca", ftLargeint, 0, nullptr, Oculto, nullptr, AutoInc},
                      {"idPessoa", ftLargeint, 0, nullptr, Oculto},
                      {"codModulo", ftString, 10, "Cod. Módulo"},
                      {"dtLancamento", ftDate, 0, "Dt. Lançamento", true, data},
                      {"dtInicio", ftDate, 0, "Dt. Inicio", true, data},
                      {"validade", ftLargeint, 0, "Validade"},
                      {"idOperador", ftLargeint, 0, nullptr, Oculto},
                  });
    const QString tabela = QStringLiteral("licencas");
    MontaAtualizacao(
        *zuLicencas,
        {QStringLiteral("INSERT INTO licencas"),
         QStringLiteral("  (idLicenca, idPessoa, codModulo, dtInicio, validade, idOperador, dtLancamento)"),
         QStringLiteral("VALUES"),
         QStringLiteral("  (:idLicenca, :idPessoa, :codModulo, :dtInicio, :validade, :idOperador, "),
         QStringLiteral("   :dtLancamento)")},
        ModifyColunas(
            tabela,
            {"idLicenca", "idPessoa", "codModulo", "dtInicio", "validade", "idOperador", "dtLancamento"},
            QStringLiteral("idLicenca")),
        DeleteChave(tabela, QStringLiteral("idLicenca")));
}

void TDM1::montaMaquinas() {
    MontaConsulta(*zqMaquinas, *ZConnection,
                  {QStringLiteral("SELECT *"),
                   {},
                   QStringLiteral("FROM maquinas"),
                   {},
                   QStringLiteral("WHERE idPessoa= :idPessoa"),
                   {},
                   QStringLiteral("ORDER BY serial"),
                   {}},
                  {
                      {"idPessoa", ftLargeint, 0, nullptr, Oculto, nullptr, AutoInc},
                      {"serial", ftString, 30, "Serial"},
                      {"descricao", ftString, 255, "Descrição"},
                      {"idOperador", ftLargeint},
                  });
    zqMaquinas->FieldByName(QStringLiteral("serial")).SetDisplayWidth(30);
    // A machine has no key of its own: it is found by its person and serial as they were read.
    const QStringList onde{QStringLiteral("WHERE"), QStringLiteral("  maquinas.idPessoa = :OLD_idPessoa AND"),
                           QStringLiteral("  maquinas.serial = :OLD_serial")};
    MontaAtualizacao(
        *zuMaquinas,
        {QStringLiteral("INSERT INTO maquinas"),
         QStringLiteral("  (idPessoa, serial, descricao, idOperador)"), QStringLiteral("VALUES"),
         QStringLiteral("  (:idPessoa, :serial, :descricao, :idOperador)")},
        QStringList{QStringLiteral("UPDATE maquinas SET"), QStringLiteral("  idPessoa = :idPessoa,"),
                    QStringLiteral("  serial = :serial,"), QStringLiteral("  descricao = :descricao,"),
                    QStringLiteral("  idOperador = :idOperador")} +
            onde,
        QStringList{QStringLiteral("DELETE FROM maquinas")} + onde);
}

void TDM1::montaModulos() {
    MontaConsulta(*zqModulos, *ZConnection,
                  SqlSimples(QStringLiteral("modulos"), QStringLiteral("codModulo")),
                  {
                      {"codModulo", ftString, 10, "Cod. Módulo"},
                      {"descricao", ftString, 255, "Descrição"},
                      {"valorAnual", ftLargeint, 0, "Valor Anual"},
                      {"idOperador", ftLargeint},
                  });
    const QString tabela = QStringLiteral("modulos");
    MontaAtualizacao(*zuModulos,
                     {QStringLiteral("INSERT INTO modulos"),
                      QStringLiteral("  (codModulo, descricao, valorAnual, idOperador)"),
                      QStringLiteral("VALUES"),
                      QStringLiteral("  (:codModulo, :descricao, :valorAnual, :idOperador)")},
                     ModifyColunas(tabela, {"codModulo", "descricao", "valorAnual", "idOperador"},
                                   QStringLiteral("codModulo")),
                     DeleteChave(tabela, QStringLiteral("codModulo")));
}

void TDM1::montaCidades() {
    MontaConsulta(*zqCidades, *ZConnection,
                  SqlSimples(QStringLiteral("cidades"), QStringLiteral("codCidade")),
                  {
                      {"codCidade", ftString, 7, "Cod. Cidade"},
                      {"uf", ftString, 2, "UF"},
                      {"cidade", ftString, 30, "Cidade"},
                      {"chk", ftString, 1, nullptr, Oculto},
                  });
    const QString tabela = QStringLiteral("cidades");
    MontaAtualizacao(*zuCidades,
                     {QStringLiteral("INSERT INTO cidades"), QStringLiteral("  (codCidade, uf, cidade, chk)"),
                      QStringLiteral("VALUES"), QStringLiteral("  (:codCidade, :uf, :cidade, :chk)")},
                     ModifyColunas(tabela, {"codCidade", "uf", "cidade", "chk"}, QStringLiteral("codCidade")),
                     DeleteChave(tabela, QStringLiteral("codCidade")));
}

void TDM1::montaEmpresa() {
    const char* const cnpj = "00\\.000\\.000\\\\0000\\-00;0;_";
    const char* const cpf = "000\\.000\\.000\\-00;0;_";
    const char* const cep = "00\\.000\\-999;0;_";
    const char* const telefone = "!\\(99\\)0000\\-0000;0;_";
    MontaConsulta(*zqEmpresa, *ZConnection,
                  SqlSimples(QStringLiteral("empresa"), QStringLiteral("razaoSocial")),
                  {
                      {"razaoSocial", ftString, 45, "Razão Social"},
                      {"nomeFantasia", ftString, 45, "Nome Fantasia"},
                      {"cnpj", ftString, 18, "CNPJ", true, cnpj},
                      {"ie", ftString, 20, "Ins. Estatual"},
                      {"im", ftString, 15, "Ins. Municipal"},
                      {"cnae", ftString, 7, "CNAE"},
                      {"crt", ftInteger, 0, "CRT"},
                      {"codCidade", ftString, 7, nullptr, Oculto},
                      {"cidade", ftString, 30, "Cidade"},
                      {"uf", ftString, 2, "UF"},
                      {"bairro", ftString, 30, "Bairro"},
                      {"logradouro", ftString, 40, "Logradouro"},
                      {"numero", ftString, 5, "Nº"},
                      {"complemento", ftString, 15, "Cmpl."},
                      {"cep", ftString, 10, "CEP", true, cep},
                      {"tel", ftString, 13, "Telefone", true, telefone},
                      {"email", ftString, 100},
                      {"homePage", ftString, 100},
                      {"ambiente", ftInteger},
                      {"aguardando", ftString, 150},
                      {"arquivadas", ftString, 150},
                      {"enviar", ftString, 150},
                      {"enviadas", ftString, 150},
                      {"retorno", ftString, 150},
                      {"recusadas", ftString, 150},
                      {"Suframa", ftString, 9},
                      {"cpf", ftString, 14, nullptr, true, cpf},
                      {"perfil", ftString, 1},
                      {"tpAtividade", ftString, 1},
                      {"contadorNome", ftString, 45},
                      {"contadorCpf", ftString, 14, nullptr, true, cpf},
                      {"contadorCrc", ftString, 11},
                      {"contadorCnpj", ftString, 18, nullptr, true, cnpj},
                      {"contadorCodCidade", ftString, 7},
                      {"contadoruf", ftString, 2},
                      {"contadorcidade", ftString, 30},
                      {"contadorBairro", ftString, 30},
                      {"contadorLogradouro", ftString, 30},
                      {"contadorNumero", ftString, 5},
                      {"contadorComplemento", ftString, 15},
                      {"contadorCep", ftString, 10, nullptr, true, cep},
                      {"contadorTel", ftString, 13, nullptr, true, telefone},
                      {"contadorFax", ftString, 13, nullptr, true, telefone},
                      {"contadorEMail", ftString, 100},
                      {"diaPagamentoICMS", ftInteger},
                      {"hash", ftString, 32},
                      {"hash2", ftString, 9},
                      {"diasAtrazo", ftInteger},
                      {"multa", ftFloat},
                      {"jurosDia", ftFloat},
                      {"lucro", ftString, 1},
                      {"nomeResponsavel", ftString, 45, nullptr, Oculto},
                  });
    QStringList colunas;
    for (int i = 0; i < zqEmpresa->FieldCount(); ++i)
        colunas << zqEmpresa->Fields(i)->FieldName();
    const QString tabela = QStringLiteral("empresa");
    MontaAtualizacao(*zuEmpresa, InsertColunas(tabela, colunas),
                     ModifyColunas(tabela, colunas, QStringLiteral("razaoSocial")),
                     DeleteChave(tabela, QStringLiteral("razaoSocial")));
}
