#include "data/UDM1.h"
#include "util/UErro.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The connection settings file: group Conexao of an INI file beside the program or named by
// VANTORO_INI.

namespace {

// Every call writes a file of its own: QSettings caches a file by its path, time and size, so two
// same-sized contents written to one path within the same second would read as the first.
QString Escreve(const QTemporaryDir& dir, const QByteArray& conteudo) {
    static int numero = 0;
    const QString caminho = dir.filePath(QStringLiteral("vantoro-%1.ini").arg(++numero));
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
    return caminho;
}

void EsperaIgual(const TConfiguracaoConexao& c, const TConfiguracaoConexao& e) {
    EXPECT_EQ(c.host, e.host);
    EXPECT_EQ(c.porta, e.porta);
    EXPECT_EQ(c.banco, e.banco);
    EXPECT_EQ(c.usuario, e.usuario);
    EXPECT_EQ(c.senha, e.senha);
}

} // namespace

TEST(ConfiguracaoConexao, ReadsKeysWithDefaultsForWhatIsMissing) {
    struct Caso {
        const char* nome;
        QByteArray ini;
        TConfiguracaoConexao esperado;
    } const casos[] = {
        {"completo",
         "[Conexao]\nHost=10.1.2.3\nPorta=3307\nBanco=vantoro\nUsuario=ana\nSenha=s3nh@\n",
         {"10.1.2.3", 3307, "vantoro", "ana", "s3nh@"}},
        {"sem porta nem senha", "[Conexao]\nHost=h\nBanco=b\nUsuario=u\n", {"h", 3306, "b", "u", ""}},
        {"porta vazia", "[Conexao]\nPorta=\n", {"", 3306, "", "", ""}},
        {"senha com ; e # entre aspas", "[Conexao]\nSenha=\"ab;cd#e\"\n", {"", 3306, "", "", "ab;cd#e"}},
        {"outro grupo", "[Outro]\nHost=h\n", {"", 3306, "", "", ""}},
        {"vazio", "", {"", 3306, "", "", ""}},
        {"lixo", "\x01\x02 not an ini [[[\n=\n", {"", 3306, "", "", ""}},
        {"senha com virgulas", "[Conexao]\nSenha=a,b,c\n", {"", 3306, "", "", "a,b,c"}},
    };
    QTemporaryDir dir;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EsperaIgual(LeConfiguracaoConexao(Escreve(dir, c.ini)), c.esperado);
    }
}

// A port that is no port is never taken as 3306 in silence: the settings would then send the
// password to whatever listens there.
TEST(ConfiguracaoConexao, InvalidPortIsAnErrorNamingTheFileAndTheKey) {
    QTemporaryDir dir;
    for (const char* porta : {"abc", "70000", "0", "-1", "3306x", "33 06"}) {
        SCOPED_TRACE(porta);
        const QString caminho = Escreve(dir, QByteArray("[Conexao]\nHost=h\nPorta=") + porta + "\n");
        QString erro;
        try {
            LeConfiguracaoConexao(caminho);
        } catch (const Exception& e) {
            erro = e.Message();
        }
        EXPECT_EQ(erro, "O arquivo de configuração " + caminho +
                            " tem um valor inválido na chave Porta do grupo Conexao: \"" +
                            QString::fromLatin1(porta) + "\". A porta deve ser um número de 1 a 65535.");
    }
}

// A missing file is a first run (the connection window follows); one that is there and cannot be
// read is named with the reason, instead of a connection to a server with no name.
TEST(ConfiguracaoConexao, MissingFileGivesTheDefaultsAndAnUnreadableOneIsNamed) {
    QTemporaryDir dir;
    EsperaIgual(LeConfiguracaoConexao(dir.filePath("nao-existe.ini")), {});
    EXPECT_FALSE(QFile::exists(dir.filePath("nao-existe.ini"))) << "reading never creates the file";
    try {
        LeConfiguracaoConexao(dir.path()); // a folder, not a file
        ADD_FAILURE() << "an unreadable settings file was read as empty";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message().startsWith("O arquivo de configuração " + dir.path() + " não pôde ser lido: "))
            << e.what();
    }
}

TEST(ConfiguracaoConexao, WritesForTheOwnerOnlyAndReadsBackTheSame) {
    QTemporaryDir dir;
    const QString caminho = dir.filePath("vantoro.ini");
    const TConfiguracaoConexao c{"127.0.0.1", 28015, "banco_x", "usuário", "p@ss; w\"o'r,d\\ =#"};
    GravaConfiguracaoConexao(caminho, c);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EsperaIgual(LeConfiguracaoConexao(caminho), c);

    // Rewriting an existing file that others could read takes that right away.
    ::chmod(QFile::encodeName(caminho).constData(), 0644);
    GravaConfiguracaoConexao(caminho, c);
    ASSERT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_THROW(GravaConfiguracaoConexao(dir.filePath("sem/pasta.ini"), c), Exception);
}

TEST(ConfiguracaoConexao, CreateReadsVANTORO_INIWithTheCatalogEqualToTheDatabase) {
    QTemporaryDir dir;
    const QString caminho =
        Escreve(dir, "[Conexao]\nHost=db.local\nPorta=3310\nBanco=loja\nUsuario=u\nSenha=x\n");
    const QByteArray antes = qgetenv("VANTORO_INI");
    qputenv("VANTORO_INI", QFile::encodeName(caminho));
    const auto restaura = qScopeGuard([&] {
        if (antes.isNull())
            qunsetenv("VANTORO_INI");
        else
            qputenv("VANTORO_INI", antes);
    });
    EXPECT_EQ(ArquivoConfiguracao(), caminho);

    TDM1 dm;
    dm.DataModuleCreate();
    const TZConnection& c = *dm.ZConnection;
    EXPECT_EQ(c.HostName(), "db.local");
    EXPECT_EQ(c.Port(), 3310);
    EXPECT_EQ(c.Database(), "loja");
    EXPECT_EQ(c.Catalog(), "loja");
    EXPECT_EQ(c.User(), "u");
    EXPECT_EQ(c.Password(), "x");
    EXPECT_FALSE(c.Connected());

    qunsetenv("VANTORO_INI");
    EXPECT_TRUE(ArquivoConfiguracao().endsWith("/vantoro.ini"));
}

// Written by the program, the password is always between double quotes, whatever it holds, and
// reads back the same.
TEST(ConfiguracaoConexao, PasswordIsAlwaysWrittenQuotedAndReadsBackTheSame) {
    QTemporaryDir dir;
    const QString caminho = dir.filePath("vantoro.ini");
    for (const QString& senha : {QStringLiteral("ab#cd"), QStringLiteral("#inicio"),
                                 QStringLiteral("a\\b\"c"), QStringLiteral("çã😀"), QStringLiteral("x;y"),
                                 QStringLiteral(" lado "), QStringLiteral("simples")}) {
        SCOPED_TRACE(senha.toStdString());
        GravaConfiguracaoConexao(caminho, {"h", 3306, "b", "u", senha});
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> linhas = f.readAll().split('\n');
        const auto linha = std::find_if(linhas.begin(), linhas.end(),
                                        [](const QByteArray& l) { return l.startsWith("Senha="); });
        ASSERT_NE(linha, linhas.end());
        EXPECT_TRUE(linha->startsWith("Senha=\"") && linha->endsWith('"')) << linha->toStdString();
        EXPECT_EQ(LeConfiguracaoConexao(caminho).senha, senha);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(caminho).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}
