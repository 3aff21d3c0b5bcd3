#include "BackupTestSupport.h"
#include "backup/UBackupRestore.h"
#include "support/ScriptedMessageBox.h"
#include "util/UErro.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

using namespace backuptest;

namespace {

const QString kSenha = QStringLiteral(" s3nh@ 'com' \"aspas\" > & %x% $HOME `id` \\ # ; fim ");

QStringList Linhas(const QByteArray& texto, const QString& prefixo) {
    QStringList r;
    for (const QString& l : QString::fromUtf8(texto).split(u'\n'))
        if (l.startsWith(prefixo))
            r << l.mid(prefixo.size());
    return r;
}

} // namespace

// The automatic dump sets only the connection, the database and the file; everything else comes
// from the connection. Values full of shell syntax must reach the tool as they are, and the
// password must travel in the option file only.
TEST(BackupRun, ToolGetsValuesUnchangedPasswordOnlyInOptionFile) {
    Ambiente amb;
    amb.CriaArquivo("pf/mysql/bin/mysqldump", kFerramentaFalsa);
    const TConexaoInfo conexao{"host 'a' $(id)", "us'er \"x\" `id`", kSenha, "outro", 3307};
    TBackup b;
    b.Conexao = &conexao;
    b.Banco = "-banco; rm -rf x";
    b.Arquivo = amb.Caminho("Backup novo/dump 'v1' $HOME.sql");

    ASSERT_TRUE(b.Executar());

    const QByteArray saida = LeArquivo(b.Arquivo);
    const QStringList args = Linhas(saida, "arg:");
    ASSERT_EQ(args.size(), 10) << saida.toStdString();
    EXPECT_TRUE(args[0].startsWith("--defaults-extra-file=" + amb.Caminho("tmp/"))) << args[0].toStdString();
    EXPECT_EQ(args.mid(1), (QStringList{"--host=host 'a' $(id)", "--port=3307", "-u", "us'er \"x\" `id`",
                                        "-B", "--opt", "-v", "--", "-banco; rm -rf x"}));
    EXPECT_EQ(Linhas(saida, "cwd:"), QStringList{amb.Caminho("pf/mysql/bin")});
    EXPECT_EQ(Linhas(saida, "modo:"), QStringList{"600"});
    const QStringList pai = Linhas(saida, "pai:");
    ASSERT_EQ(pai.size(), 1);
    EXPECT_TRUE(pai[0].startsWith(TBackup::Interpretador() + " ")) << pai[0].toStdString();
    EXPECT_TRUE(saida.contains("script:umask 077\ncd ")) << "the script as run is part of the output";
    EXPECT_FALSE(QString::fromUtf8(saida).contains(kSenha)) << "password in the script or a command line";
    EXPECT_FALSE(QFileInfo::exists(amb.Caminho("exe/Log/mysqldump.txt")))
        << "a good dump leaves no log, whatever the tool printed on its way";
    EXPECT_TRUE(amb.RestosTemporarios().isEmpty()) << amb.RestosTemporarios().join(", ").toStdString();
}

// A tool that never ends (a server that stopped answering in the middle of a dump) is killed at
// the limit with everything it started, and the dump counts as failed, with the reason in the log.
TEST(BackupRun, AToolThatNeverEndsIsStoppedAtTheLimit) {
    Ambiente amb;
    const QString pid = amb.Caminho("ferramenta.pid");
    amb.CriaArquivo("exe/mysql/mysqldump",
                    "#!/bin/sh\n/bin/sleep 300 &\necho $! > '" + pid.toUtf8() + "'\nwait\n");
    TBackup::SetLimiteParaTestes(1);
    const auto volta = qScopeGuard([] { TBackup::SetLimiteParaTestes(0); });
    TBackup b;
    b.Banco = "loja";
    b.Arquivo = amb.Caminho("Backup/loja_v1.sql");
    QElapsedTimer relogio;
    relogio.start();
    ASSERT_TRUE(b.Executar());
    EXPECT_LT(relogio.elapsed(), 15000);
    EXPECT_EQ(b.CodigoSaida, -1);
    EXPECT_FALSE(b.Sucesso());
    const qint64 dorminhoco = LeArquivo(pid).trimmed().toLongLong();
    ASSERT_GT(dorminhoco, 0);
    // Gone, or dead and waiting for the system to reap it (its parent was killed with it).
    const QByteArray estado = LeArquivo(QStringLiteral("/proc/%1/stat").arg(dorminhoco));
    EXPECT_TRUE(estado.isEmpty() || estado.mid(estado.lastIndexOf(')') + 2, 1) == "Z")
        << "the tool's own child was left running: " << estado.toStdString();
    EXPECT_TRUE(LeArquivo(amb.Caminho("exe/Log/mysqldump.txt"))
                    .contains(QStringLiteral("interrompido depois de 1 segundos").toUtf8()));
    EXPECT_TRUE(amb.RestosTemporarios().isEmpty()) << amb.RestosTemporarios().join(", ").toStdString();
}

// What the caller set wins over the connection; a port below 1 counts as not set.
TEST(BackupRun, FieldsLeftEmptyComeFromTheConnection) {
    struct Caso {
        QString host, usuario, banco;
        int porta;
        QStringList esperado; // --host, --port, -u value, database
    };
    const std::vector<Caso> casos = {
        {"", "", "", 0, {"--host=conexao", "--port=3310", "ucon", "bcon"}},
        {"meu", "eu", "meu_banco", 4000, {"--host=meu", "--port=4000", "eu", "meu_banco"}},
        {"", "", "", -5, {"--host=conexao", "--port=3310", "ucon", "bcon"}},
    };
    const TConexaoInfo conexao{"conexao", "ucon", "pcon", "bcon", 3310};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.esperado.join(u' ').toStdString());
        Ambiente amb;
        amb.CriaArquivo("bin/mariadb-dump", kFerramentaFalsa);
        amb.DefinePath({"bin"});
        TBackup b;
        b.Conexao = &conexao;
        b.Host = c.host;
        b.Usuario = c.usuario;
        b.Banco = c.banco;
        b.Porta = c.porta;
        b.Arquivo = amb.Caminho("Backup/d.sql");
        ASSERT_TRUE(b.Executar());
        const QStringList args = Linhas(LeArquivo(b.Arquivo), "arg:");
        ASSERT_EQ(args.size(), 10);
        EXPECT_EQ((QStringList{args[1], args[2], args[4], args[9]}), c.esperado);
    }
}

// Whatever happens to the run, the private folder with the option file and the script goes.
TEST(BackupRun, NothingIsLeftInTheTemporaryFolder) {
    enum class Fim { Terminou, NaoIniciou, Excecao };
    struct Caso {
        const char* nome;
        QString saidaFerramenta;
        QString interpretador; // empty: the real one
        QString tmpdir;        // relative to the root
        Fim fim;
    };
    const std::vector<Caso> casos = {
        {"success", "0", "", "tmp", Fim::Terminou},
        {"tool fails", "3", "", "tmp", Fim::Terminou},
        {"script cannot start", "0", "/nao/existe/sh", "tmp", Fim::NaoIniciou},
        {"temporary folder missing", "0", "", "tmp/nao-existe", Fim::Excecao},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente amb;
        amb.CriaArquivo("exe/mysql/mysqldump", kFerramentaFalsa);
        VariavelAmbiente saida("FERRAMENTA_SAIDA", c.saidaFerramenta);
        VariavelAmbiente tmpdir("TMPDIR", amb.Caminho(c.tmpdir));
        const QString anterior =
            c.interpretador.isEmpty() ? QString() : TBackup::SetInterpretadorParaTestes(c.interpretador);
        const auto volta = qScopeGuard([&] {
            if (!c.interpretador.isEmpty())
                TBackup::SetInterpretadorParaTestes(anterior);
        });
        TBackup b;
        b.Banco = "loja";
        b.Arquivo = amb.Caminho("Backup/loja_v1.sql");

        switch (c.fim) {
        case Fim::Terminou:
            EXPECT_TRUE(b.Executar());
            EXPECT_TRUE(LeArquivo(b.Arquivo).contains("arg:loja"));
            // The tool's error output is kept only when the dump failed.
            EXPECT_EQ(LeArquivo(amb.Caminho("exe/Log/mysqldump.txt")),
                      b.Sucesso() ? QByteArray() : QByteArray("aviso da ferramenta\n"));
            break;
        case Fim::NaoIniciou:
            EXPECT_FALSE(b.Executar());
            break;
        case Fim::Excecao:
            try {
                b.Executar();
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().startsWith(QStringLiteral("TBackup.Executar:") + CR)) << e.what();
            }
            EXPECT_FALSE(QFileInfo::exists(amb.Caminho(c.tmpdir)));
            break;
        }
        EXPECT_TRUE(QFileInfo(amb.Caminho("Backup")).isDir()) << "the dump file's folder is made first";
        EXPECT_TRUE(amb.RestosTemporarios().isEmpty()) << amb.RestosTemporarios().join(", ").toStdString();
    }
}

// The script changes into the tool's folder before the tool runs, so every file it names must be
// named the same from there: a relative TMPDIR or dump path would point elsewhere.
TEST(BackupRun, RelativeTemporaryFolderAndDumpPathStillReachTheTool) {
    Ambiente amb;
    amb.CriaArquivo("pf/mysql/bin/mysqldump", kFerramentaFalsa);
    VariavelAmbiente tmpdir("TMPDIR", QDir::current().relativeFilePath(amb.Caminho("tmp")));
    TBackup b;
    b.Banco = "loja";
    b.Arquivo = QDir::current().relativeFilePath(amb.Caminho("Backup/loja_v1.sql"));

    ASSERT_TRUE(b.Executar());

    const QByteArray saida = LeArquivo(amb.Caminho("Backup/loja_v1.sql"));
    const QStringList args = Linhas(saida, "arg:");
    ASSERT_FALSE(args.isEmpty()) << saida.toStdString();
    EXPECT_TRUE(args[0].startsWith("--defaults-extra-file=" + amb.Caminho("tmp/"))) << args[0].toStdString();
    EXPECT_EQ(Linhas(saida, "modo:"), QStringList{"600"}) << "the tool could not see the option file";
    EXPECT_TRUE(amb.RestosTemporarios().isEmpty()) << amb.RestosTemporarios().join(", ").toStdString();
}

// A dump holds every row: the folder made for it and the file are the owner's alone from the
// moment they exist, and the tool's exit status is kept so that a failed dump is told apart.
TEST(BackupRun, DumpIsTheOwnersAloneAndTheToolsExitStatusIsKept) {
    for (const char* saida : {"0", "2"}) {
        SCOPED_TRACE(saida);
        Ambiente amb;
        amb.CriaArquivo("pf/mysql/bin/mysqldump", kFerramentaFalsa);
        VariavelAmbiente codigo("FERRAMENTA_SAIDA", QString::fromLatin1(saida));
        TBackup b;
        b.Host = "h";
        b.Usuario = "u";
        b.Senha = "s";
        b.Banco = "loja";
        b.Arquivo = amb.Caminho("Backup/loja_v1.sql");

        ASSERT_TRUE(b.Executar());

        EXPECT_EQ(b.CodigoSaida, QString::fromLatin1(saida).toInt());
        EXPECT_EQ(b.Sucesso(), QString::fromLatin1(saida) == "0");
        EXPECT_EQ(QFileInfo(amb.Caminho("Backup")).permissions() & 0x0777, QFileDevice::Permissions(0x0700));
        EXPECT_EQ(QFileInfo(b.Arquivo).permissions() & 0x0777, QFileDevice::Permissions(0x0600));
    }
}
