#include "data/UDM1.h"

#include "data/UHistorico.h"
#include "data/UQuery.h"
#include "data/URegistro.h"
#include "util/UArquivo.h"
#include "util/UErro.h"
#include "util/UTls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <fcntl.h>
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
    // QSettings reads an unreadable file as an empty one, and the start-up then failed to reach a
    // server with no name, saying nothing of the file.
    if (QFile f(arquivo); !f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("O arquivo de configuração %1 não pôde ser lido: %2.")
                            .arg(arquivo, f.errorString()));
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
    c.tls = TextoIni(ini, g + QStringLiteral("TLS")).trimmed();
    if (!LeModoTls(c.tls))
        throw Exception(
            QStringLiteral("O arquivo de configuração %1 tem um valor inválido na chave TLS do grupo "
                           "Conexao: \"%2\". Use desligado, preferido, exigido ou verificado.")
                .arg(arquivo, c.tls));
    // A file named without its folder lies beside the settings file.
    const QDir pasta = QFileInfo(arquivo).absoluteDir();
    const auto caminho = [&](const QString& chave) {
        const QString v = TextoIni(ini, g + chave).trimmed();
        return v.isEmpty() ? v : QDir::cleanPath(pasta.absoluteFilePath(v));
    };
    c.tlsCa = caminho(QStringLiteral("TLSCA"));
    c.tlsCertificado = caminho(QStringLiteral("TLSCertificado"));
    c.tlsChave = caminho(QStringLiteral("TLSChave"));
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
    // Written only when set: a file without them keeps the default, encrypted when the server
    // offers it.
    const auto grava = [&](const QString& chave, const QString& valor) {
        if (valor.isEmpty())
            ini.remove(chave);
        else
            ini.setValue(chave, valor);
    };
    grava(QStringLiteral("TLS"), configuracao.tls);
    grava(QStringLiteral("TLSCA"), configuracao.tlsCa);
    grava(QStringLiteral("TLSCertificado"), configuracao.tlsCertificado);
    grava(QStringLiteral("TLSChave"), configuracao.tlsChave);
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
    // A word that is no mode reaches the connection as it is, which refuses it when connecting.
    conexao.SetProperty(QStringLiteral("tls"), configuracao.tls);
    conexao.SetProperty(QStringLiteral("tls_ca"), configuracao.tlsCa);
    conexao.SetProperty(QStringLiteral("tls_cert"), configuracao.tlsCertificado);
    conexao.SetProperty(QStringLiteral("tls_key"), configuracao.tlsChave);
}

// ---- The registers -----------------------------------------------------------------------------
// Each register is declared once, as the table of its columns (data/URegistro.h); its query's
// fields and its update object's statements are made from that table by MontaRegistro.

namespace {

template <class T> T* Novo(QObject* dono, const char* nome) {
    auto* o = new T(dono);
    o->setObjectName(QString::fromLatin1(nome));
    return o;
}

// The eight template lines of a query on one table with no join and no base filter.
QStringList SqlSimples(const QString& tabela, const QString& ordem) {
    return {QStringLiteral("SELECT *"),          {}, QStringLiteral("FROM ") + tabela, {}, {}, {},
            QStringLiteral("ORDER BY ") + ordem, {}};
}

// The eight template lines of a detail of the current person.
QStringList SqlDaPessoa(const QString& tabela, const QString& ordem) {
    return {QStringLiteral("SELECT *"),
            {},
            QStringLiteral("FROM ") + tabela,
            {},
            QStringLiteral("WHERE idPessoa= :idPessoa"),
            {},
            QStringLiteral("ORDER BY ") + ordem,
            {}};
}

constexpr unsigned Oculta = mcOculta, Chave = mcChave, AutoInc = mcAutoInc, Juncao = mcJuncao;

// Eight-digit landlines and nine-digit mobiles: the first digit of the number is optional.
const char* const Telefone = "!\\(99\\)90000-0000;1;_";
const char* const Data = "!99/99/0000;1;_";

const TRegistro& Operadores() {
    static const TRegistro r{QStringLiteral("operadores"),
                             {QStringLiteral("SELECT operadores.*,"),
                              QStringLiteral("  grupos.descricao, grupos.dados"),
                              QStringLiteral("FROM operadores"),
                              QStringLiteral("  LEFT JOIN grupos ON (grupos.idGrupo = operadores.idGrupo)"),
                              {},
                              {},
                              QStringLiteral("ORDER BY idOperador"),
                              {}},
                             {
                                 {"idOperador", ftLargeint, 0, "Código", Chave | AutoInc},
                                 {"log", ftString, 15, "Login"},
                                 // The group's description and permissions, for the login; written by the
                                 // group's own register only.
                                 {"descricao", ftString, 25, nullptr, Oculta | Juncao},
                                 {"codProg", ftString, 5, nullptr, Oculta},
                                 {"pas", ftString, 15, nullptr, Oculta},
                                 {"dados", ftMemo, 0, nullptr, Oculta | Juncao},
                                 {"idGrupo", ftLargeint, 0, nullptr, Oculta},
                                 {"chk", ftString, 1, nullptr, Oculta},
                                 // The operator's Argon2id password hash; pas keeps no new secret.
                                 {"senhaHash", ftString, 255, nullptr, Oculta},
                             }};
    return r;
}

const TRegistro& Grupos() {
    static const TRegistro r{QStringLiteral("grupos"),
                             SqlSimples(QStringLiteral("grupos"), QStringLiteral("idGrupo")),
                             {
                                 {"idGrupo", ftLargeint, 0, "Código", Chave | AutoInc},
                                 {"descricao", ftString, 25, "Descrição"},
                                 {"dados", ftMemo, 0, "Permissões"},
                                 {"chk", ftString, 1, "Sincronização"},
                             }};
    return r;
}

const TRegistro& Pessoas() {
    static const TRegistro r{
        QStringLiteral("pessoas"),
        {QStringLiteral("SELECT p.*,"),
         QStringLiteral("  cid.uf, cid.cidade"),
         QStringLiteral("FROM pessoas  AS p"),
         QStringLiteral("  LEFT JOIN cidades AS cid ON (cid.codCidade = p.codCidade)"),
         {},
         {},
         QStringLiteral("ORDER BY idPessoa"),
         {}},
        {
            {"idPessoa", ftLargeint, 0, "Código", Chave | AutoInc | Oculta},
            {"grupo", ftString, 1, "Grupo"},
            {"tipo", ftString, 1, "Tipo"},
            {"razaoSocial", ftString, 45, "Razão Social"},
            {"nomeFantasia", ftString, 45, "Nome Fantasia"},
            {"cpfCnpj", ftString, 18, "CNPJ/CPF", 0, nullptr, feDocumento},
            {"rgIe", ftString, 20, "RG/IE"},
            {"tel", ftString, 14, "Telefone", 0, Telefone, feTelefone},
            {"cel", ftString, 14, "Celular", 0, Telefone, feTelefone},
            {"bairro", ftString, 30, "Bairro", Oculta},
            {"logradouro", ftString, 40, "Logradouro", Oculta},
            {"numero", ftString, 5, "Número", Oculta},
            {"complemento", ftString, 15, "Complemento", Oculta},
            {"cep", ftString, 10, "CEP", Oculta, "00\\.000\\-999;1;_", feCep},
            {"im", ftString, 15, "Inscrição Municipal", Oculta},
            {"codCidade", ftString, 7, "Cód. Cidade", Oculta},
            {"email", ftString, 100, "E-mail", Oculta},
            {"placaVeiculo", ftString, 9, "Placa do Veículo", Oculta},
            {"ufVeiculo", ftString, 2, "UF do Veículo", Oculta},
            {"rntc", ftString, 20, "RNTC", Oculta},
            // The city's state and name, filled by the city lookup; the person keeps codCidade.
            {"uf", ftString, 2, "UF", Oculta | Juncao},
            {"cidade", ftString, 30, "Cidade", Oculta | Juncao},
            {"suframa", ftString, 9, "Suframa", Oculta},
            {"chk", ftString, 1, "Sincronização", Oculta},
            // Who saved the row last: the history window names the operator of every save, so
            // the list leaves the number out.
            {"idOperador", ftLargeint, 0, "Operador", Oculta},
        }};
    return r;
}

const TRegistro& Licencas() {
    static const TRegistro r{QStringLiteral("licencas"),
                             SqlDaPessoa(QStringLiteral("licencas"), QStringLiteral("idLicenca")),
                             {
                                 {"idLicenca", ftLargeint, 0, "Código", Chave | AutoInc | Oculta},
                                 {"idPessoa", ftLargeint, 0, "Pessoa", Oculta},
                                 {"codModulo", ftString, 10, "Cod. Módulo"},
                                 {"dtLancamento", ftDate, 0, "Dt. Lançamento", 0, Data},
                                 {"dtInicio", ftDate, 0, "Dt. Inicio", 0, Data},
                                 {"validade", ftLargeint, 0, "Validade"},
                                 {"idOperador", ftLargeint, 0, "Operador", Oculta},
                             }};
    return r;
}

const TRegistro& Maquinas() {
    // A machine has no key of its own: it is found by its person and serial as they were read.
    // The person's key is the people list's, given when the machine is saved; the server generates
    // nothing here.
    static const TRegistro r{QStringLiteral("maquinas"),
                             SqlDaPessoa(QStringLiteral("maquinas"), QStringLiteral("serial")),
                             {
                                 {"idPessoa", ftLargeint, 0, "Pessoa", Chave | Oculta},
                                 {"serial", ftString, 30, "Serial", Chave},
                                 {"descricao", ftString, 255, "Descrição"},
                                 {"idOperador", ftLargeint, 0, "Operador", Oculta},
                             }};
    return r;
}

const TRegistro& Modulos() {
    static const TRegistro r{QStringLiteral("modulos"),
                             SqlSimples(QStringLiteral("modulos"), QStringLiteral("codModulo")),
                             {
                                 {"codModulo", ftString, 10, "Cod. Módulo", Chave},
                                 {"descricao", ftString, 255, "Descrição"},
                                 {"valorAnual", ftLargeint, 0, "Valor Anual", 0, nullptr, feDinheiro},
                                 {"idOperador", ftLargeint, 0, "Operador", Oculta},
                             }};
    return r;
}

const TRegistro& Cidades() {
    static const TRegistro r{QStringLiteral("cidades"),
                             SqlSimples(QStringLiteral("cidades"), QStringLiteral("codCidade")),
                             {
                                 {"codCidade", ftString, 7, "Cod. Cidade", Chave},
                                 {"uf", ftString, 2, "UF"},
                                 {"cidade", ftString, 30, "Cidade"},
                                 {"chk", ftString, 1, nullptr, Oculta},
                             }};
    return r;
}

// The six registers whose changes the history keeps, with the rows the database's cascades take
// with a person or a module (deleted with it, or given a module's new code).
struct THistoricos {
    THistoricoRegistro operadores =
        HistoricoDoRegistro(Operadores(), {QStringLiteral("pas"), QStringLiteral("senhaHash")});
    THistoricoRegistro grupos = HistoricoDoRegistro(Grupos());
    THistoricoRegistro pessoas = HistoricoDoRegistro(Pessoas());
    THistoricoRegistro licencas = HistoricoDoRegistro(Licencas());
    THistoricoRegistro maquinas = HistoricoDoRegistro(Maquinas());
    THistoricoRegistro modulos = HistoricoDoRegistro(Modulos());

    THistoricos() {
        pessoas.cascatas = {{&licencas, QStringLiteral("idPessoa")}, {&maquinas, QStringLiteral("idPessoa")}};
        modulos.cascatas = {{&licencas, QStringLiteral("codModulo")}};
    }
    THistoricos(const THistoricos&) = delete;
    THistoricos& operator=(const THistoricos&) = delete;
};

const THistoricos& Historicos() {
    static const THistoricos h;
    return h;
}

} // namespace

const TRegistro& RegistroPessoas() {
    return Pessoas();
}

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
      zuCidades(Novo<TZUpdateSQL>(this, "zuCidades")) {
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

    const std::pair<TZQuery*, TDataSource*> ligacoes[] = {
        {zqOperadores, dsOperadores}, {zqGrupos, dsGrupos},     {zqPessoas, dsPessoas},
        {zqLicencas, dsLicencas},     {zqMaquinas, dsMaquinas}, {zqModulos, dsModulos},
        {zqCidades, dsCidades},
    };
    for (const auto& [consulta, fonte] : ligacoes)
        fonte->SetDataSet(consulta);

    zqLicencas->SetMasterSource(dsPessoas);
    zqMaquinas->SetMasterSource(dsPessoas);

    for (TZQuery* q : {zqOperadores, zqGrupos, zqPessoas, zqLicencas})
        q->BeforePost = [this](TDataSet& ds) { zqOperadoresBeforePost(ds); };

    // After the key hook, so that the history sees the record as it is written.
    const THistoricos& h = Historicos();
    LigaHistorico(*zqOperadores, h.operadores);
    LigaHistorico(*zqGrupos, h.grupos);
    LigaHistorico(*zqPessoas, h.pessoas);
    LigaHistorico(*zqLicencas, h.licencas);
    LigaHistorico(*zqMaquinas, h.maquinas);
    LigaHistorico(*zqModulos, h.modulos);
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
    MontaRegistro(*zqOperadores, *zuOperadores, *ZConnection, Operadores());
}

void TDM1::montaGrupos() {
    MontaRegistro(*zqGrupos, *ZUpdateSQL8, *ZConnection, Grupos());
}

void TDM1::montaPessoas() {
    MontaRegistro(*zqPessoas, *zuPessoas, *ZConnection, Pessoas());
}

void TDM1::montaLicencas() {
    MontaRegistro(*zqLicencas, *zuLicencas, *ZConnection, Licencas());
}

void TDM1::montaMaquinas() {
    MontaRegistro(*zqMaquinas, *zuMaquinas, *ZConnection, Maquinas());
    zqMaquinas->FieldByName(QStringLiteral("serial")).SetDisplayWidth(30);
}

void TDM1::montaModulos() {
    MontaRegistro(*zqModulos, *zuModulos, *ZConnection, Modulos());
}

void TDM1::montaCidades() {
    MontaRegistro(*zqCidades, *zuCidades, *ZConnection, Cidades());
}
