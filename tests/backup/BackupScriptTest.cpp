#include "BackupTestSupport.h"
#include "backup/UBackupRestore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace backuptest;

namespace {

// Values that would change the meaning of a shell line or of an option file if pasted as they are.
const QStringList kValoresHostis = {
    "simples",
    "com  brancos ",
    " começa e termina com branco ",
    "'",
    "''aspas'' simples",
    "\"duplas\" e 'simples'",
    "$HOME ${PATH} $(id) `id`",
    "barra\\invertida\\",
    "\\n \\\" \\' \\\\",
    "; & | > < >> 2>&1 * ? ~ ! %PATH% %",
    "# comentário ; também",
    "linha\nnova\ttab\rcr",
    "Ação ÿ €",
    "=igual=",
    "!include /etc/passwd",
};

} // namespace

// Each value, quoted, must come out of the real shell as exactly one unchanged word.
TEST(BackupScript, ShellQuotingKeepsEveryValueOneUnchangedWord) {
    for (const QString& v : kValoresHostis + QStringList{QString()}) {
        SCOPED_TRACE(v.toStdString());
        const Saida s = Roda("/bin/sh", {"-c", "printf '[%s]' " + TBackup::AspasShell(v)});
        EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();
        EXPECT_EQ(QString::fromUtf8(s.texto), "[" + v + "]");
    }
}

// The client library's own option-file reader must read back exactly the password written.
TEST(BackupScript, OptionFileGivesThePasswordBackUnchanged) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const QString& senha : kValoresHostis) {
        SCOPED_TRACE(senha.toStdString());
        const QString arquivo = dir.filePath(QString::number(++n) + ".cnf");
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(TBackup::TextoOpcoes(senha).toUtf8());
        f.close();
        const Saida s = Roda("my_print_defaults", {"--defaults-file=" + arquivo, "client"});
        EXPECT_EQ(s.codigo, 0) << s.erro.toStdString();
        // The program's default, "preferido": TLS whenever the server offers it.
        EXPECT_EQ(QString::fromUtf8(s.texto), "--password=" + senha + "\n--ssl\n");
    }
}

// The dump is protected as the program's sessions are: each mode's options, read back by the
// client library's own reader, paths with blanks and quotes kept whole.
TEST(BackupScript, OptionFileCarriesTheConnectionsTls) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ca = QStringLiteral("/etc/vantoro/a \"b\" c#;/ca.pem");
    struct Caso {
        QString modo;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"desligado", {"--skip-ssl"}},
        {"", {"--ssl", "--ssl-ca=" + ca}},
        {"preferido", {"--ssl", "--ssl-ca=" + ca}},
        {"exigido", {"--ssl", "--ssl-ca=" + ca}},
        {"verificado", {"--ssl", "--ssl-verify-server-cert", "--ssl-ca=" + ca}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo.toStdString());
        TConexaoInfo tls;
        tls.Tls = c.modo;
        tls.TlsCa = ca;
        const QString arquivo = dir.filePath(QStringLiteral("tls.cnf"));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(TBackup::TextoOpcoes(QStringLiteral("s"), tls).toUtf8());
        f.close();
        const Saida s = Roda("my_print_defaults", {"--defaults-file=" + arquivo, "client"});
        ASSERT_EQ(s.codigo, 0) << s.erro.toStdString();
        EXPECT_EQ(QString::fromUtf8(s.texto).split(u'\n', Qt::SkipEmptyParts),
                  QStringList{"--password=s"} + c.esperado);
    }
}
