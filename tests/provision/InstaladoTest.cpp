// An installed program (its executable under /usr or /opt, or in a folder it cannot write) keeps
// its dumps and logs in the user's data folder, never beside the executable, whoever runs it; a
// dump or a log it cannot write is said on the status line, never dropped in silence.
#include "Provisionamento.h"
#include "schema/UDefVantoro.h"
#include "support/ScriptedMessageBox.h"
#include "util/UErro.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace provtest;
using namespace testsupport;

namespace {

// The executable's folder of an installed program: one nobody can write, as a folder that does
// not exist (root writes any folder that does), and the user's data folder in the test's own
// folder. Both are put back when the object goes.
class Instalado {
public:
    explicit Instalado(const QString& dados) : xdgAnterior_(qgetenv("XDG_DATA_HOME")) {
        SetPastaExecutavel(raiz_.filePath("usr/bin"));
        qputenv("XDG_DATA_HOME", dados.toUtf8());
    }
    ~Instalado() {
        SetPastaExecutavel({});
        if (xdgAnterior_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", xdgAnterior_);
    }
    Instalado(const Instalado&) = delete;
    Instalado& operator=(const Instalado&) = delete;
    // Nothing was ever made beside the executable.
    bool NadaJuntoAoExecutavel() const { return !QFileInfo::exists(raiz_.filePath("usr")); }

private:
    QTemporaryDir raiz_;
    QByteArray xdgAnterior_;
};

QFileDevice::Permissions Modo(const QString& caminho) {
    return QFileInfo(caminho).permissions() & QFileDevice::Permissions(0x0777);
}

} // namespace

TEST(InstalledProgram, DumpsAndLogsInTheUsersDataFolderPrivate) {
    Ambiente amb; // the working folder; its executable's folder is replaced below
    StatusGravado status;
    ScriptedMessageBox caixas;
    QTemporaryDir casa;
    const QString dados = casa.filePath("share") + "/vantoro/";
    Instalado instalado(casa.filePath("share"));
    ASSERT_TRUE(ProgramaInstalado());
    ScratchDatabase db(QStringLiteral("inst"));
    const QString dump = dados + "Backup/" + db.name() + "_v" + VANTORO_TEST_BUILD + ".sql";

    // An existing database that lacks a table: the dump is taken before the table is made.
    exec(db.raw(), "CREATE TABLE antiga (id INT PRIMARY KEY, nome VARCHAR(20))");
    exec(db.raw(), "INSERT INTO antiga VALUES (1, 'linha-antiga')");
    Provisiona(db.name());
    EXPECT_TRUE(LeArquivo(dump).contains("linha-antiga")) << dump.toStdString();

    // A refused statement: its log.
    exec(db.raw(),
         QStringLiteral("ALTER TABLE `%1`.pessoas MODIFY razaoSocial VARCHAR(30) NULL").arg(db.name()));
    exec(db.raw(),
         QStringLiteral("INSERT INTO `%1`.pessoas (idPessoa, razaoSocial) VALUES (1, NULL)").arg(db.name()));
    EXPECT_THROW(Provisiona(db.name()), Exception);
    EXPECT_TRUE(LeArquivo(dados + "Log/SQL_CriarTabela.txt").contains("MODIFY COLUMN `razaoSocial`"));

    EXPECT_TRUE(instalado.NadaJuntoAoExecutavel());
    for (const QString& pasta : {casa.filePath("share"), dados, dados + "Backup", dados + "Log"})
        EXPECT_EQ(Modo(pasta), QFileDevice::Permissions(0x0700)) << pasta.toStdString();
    for (const QString& arquivo : {dump, dados + "Log/SQL_CriarTabela.txt"})
        EXPECT_EQ(Modo(arquivo), QFileDevice::Permissions(0x0600)) << arquivo.toStdString();
    EXPECT_FALSE(QFile::exists(dados + "Log/mysqldump.txt")) << "a good dump leaves no log";
    EXPECT_TRUE(caixas.boxes.isEmpty());
}

// The data folder cannot take the dump (a regular file where Backup/ should be), or nothing at
// all (a regular file where the data folder should be): the structure is changed as before, the
// status line says the dump was not written, and the log says why when it can be written.
TEST(InstalledProgram, DumpThatCannotBeWrittenIsShownAndLogged) {
    struct Caso {
        const char* nome;
        const char* arquivoNoCaminho; // under the test's folder, a regular file
        bool logGravado;
    };
    const Caso casos[] = {
        {"no Backup folder", "share/vantoro/Backup", true},
        {"no data folder", "share", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Ambiente amb;
        StatusGravado status;
        ScriptedMessageBox caixas;
        QTemporaryDir casa;
        const QString estorvo = casa.filePath(c.arquivoNoCaminho);
        QDir().mkpath(QFileInfo(estorvo).path());
        {
            QFile f(estorvo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        const QString dados = casa.filePath("share") + "/vantoro/";
        Instalado instalado(casa.filePath("share"));
        ScratchDatabase db(QStringLiteral("instf"));
        exec(db.raw(), "CREATE TABLE antiga (id INT PRIMARY KEY)");

        Provisiona(db.name());

        EXPECT_EQ(rows(db.raw(), "SHOW TABLES LIKE 'pessoas'"), QStringList{"pessoas"})
            << "the start-up goes on";
        const QString aviso = QStringLiteral("O backup de %1 não foi gravado em %2Backup/%1_v%3.sql: ")
                                  .arg(db.name(), dados, VANTORO_TEST_BUILD);
        bool avisado = false;
        for (const QString& t : status.textos)
            avisado = avisado || (t.startsWith(aviso) &&
                                  t.endsWith(". A estrutura do banco de dados será alterada sem backup."));
        EXPECT_TRUE(avisado) << status.textos.join("\n").toStdString();
        if (c.logGravado) {
            EXPECT_TRUE(LeArquivo(dados + "Log/CriaBackup.txt")
                            .startsWith("O backup de " + db.name() + " não foi feito"));
        } else {
            bool logAvisado = false;
            for (const QString& t : status.textos)
                logAvisado = logAvisado ||
                             t.startsWith("Não foi possível gravar o log " + dados + "Log/CriaBackup.txt");
            EXPECT_TRUE(logAvisado) << status.textos.join("\n").toStdString();
        }
        EXPECT_TRUE(instalado.NadaJuntoAoExecutavel());
        EXPECT_TRUE(caixas.boxes.isEmpty());
    }
}
