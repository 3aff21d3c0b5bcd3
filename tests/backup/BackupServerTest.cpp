/*
 * Takes real dumps of a scratch database with TBackup and judges them by what the server and the
 * command-line client make of them. One test makes a server user with an awkward password, dumps
 * as that user, feeds the dump into a second database and compares the rows as text. The other
 * logs in with a wrong password and looks for the server's reason in the log. Scratch databases,
 * the user and the folder tree belong to objects on the stack, so they are released in reverse
 * order of their declaration.
 */
#include "BackupTestSupport.h"
#include "backup/UBackupRestore.h"
#include "support/TestServer.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace backuptest;
using namespace testsupport;

namespace {

// Blanks at both ends, both kinds of quote, a backslash and a "#" are here together: a password
// trimmed, unescaped or cut at a comment sign would no longer log in.
const QString kSenhaHostil = QStringLiteral(" a b 'c' \"d\" > & %PATH% $HOME `id` \\ # ; fim ");

QString Literal(MYSQL* m, const QString& texto) {
    const QByteArray in = texto.toUtf8();
    // Escaping can at most double each byte, and the call also writes a closing NUL. For a'b, 3
    // bytes in, the buffer has 7 and n is 4 (a\'b); only those n bytes go between the quotes.
    QByteArray out(in.size() * 2 + 1, '\0');
    const unsigned long n =
        mysql_real_escape_string(m, out.data(), in.constData(), static_cast<unsigned long>(in.size()));
    return "'" + QString::fromUtf8(out.constData(), static_cast<qsizetype>(n)) + "'";
}

// A server user that exists for one test and may read one database.
class UsuarioTemporario {
public:
    // Keeps the connection without owning it, because the destructor needs it again: the
    // connection must outlive this object.
    UsuarioTemporario(MYSQL* m, const QString& banco, const QString& senha) : m_(m), nome_(uniqueName("bk")) {
        exec(m_, "CREATE USER '" + nome_ + "'@'%' IDENTIFIED BY " + Literal(m_, senha));
        exec(m_, "GRANT ALL ON `" + banco + "`.* TO '" + nome_ + "'@'%'");
    }
    ~UsuarioTemporario() {
        try {
            exec(m_, "DROP USER '" + nome_ + "'@'%'");
        } catch (...) {
            // a broken connection must not hide the test's own failure
        }
    }
    // A copy would drop the same server user a second time.
    UsuarioTemporario(const UsuarioTemporario&) = delete;
    UsuarioTemporario& operator=(const UsuarioTemporario&) = delete;
    const QString& nome() const { return nome_; }

private:
    MYSQL* m_;
    QString nome_;
};

void CriaTabelas(MYSQL* m) {
    exec(m, "CREATE TABLE pessoas (id INT PRIMARY KEY, nome VARCHAR(60), obs TEXT) DEFAULT CHARSET=utf8mb4");
    // Two levels of escaping apply: the four backslashes are two in the SQL and one in the stored
    // row, and the doubled single quote is stored as one.
    exec(m, "INSERT INTO pessoas VALUES (1, 'João Ação', 'aspas '' \" e \\\\ barra'), (2, 'Zoë €', NULL)");
    exec(m,
         "CREATE TABLE cidades (id INT PRIMARY KEY, nome VARCHAR(40), uf CHAR(2)) DEFAULT CHARSET=utf8mb4");
    exec(m, "INSERT INTO cidades VALUES (10, 'São Paulo', 'SP'), (11, 'Florianópolis', 'SC')");
}

// Folds a table into one string, rows in id order: two cities give "10|São
// Paulo|SP/11|Florianópolis|SC". CONCAT_WS skips NULL, so a column that can be NULL needs IFNULL
// in `colunas` or it vanishes from the text.
QString Conteudo(MYSQL* m, const QString& banco, const QString& tabela, const QString& colunas) {
    return scalar(m, "SELECT GROUP_CONCAT(CONCAT_WS('|', " + colunas + ") ORDER BY id SEPARATOR '/') FROM `" +
                         banco + "`.`" + tabela + "`");
}

// Feeds the dump to the command-line client as the test user, into another database.
void Restaura(const QByteArray& dump, const QString& de, const QString& para, const Ambiente& amb) {
    const ServerSettings s = serverSettings();
    // Written at the root, not in tmp, so that it does not count among the leftovers the tests
    // look for there.
    amb.CriaArquivo("restaura.cnf", "[client]\npassword=\"" + s.password.toUtf8() + "\"\n", false);
    QByteArray sql = dump;
    // The dump names its own database between backquotes; without the renaming the rows would go
    // back into the source and the target would stay empty.
    sql.replace("`" + de.toUtf8() + "`", "`" + para.toUtf8() + "`");
    const Saida r = Roda("/usr/bin/mariadb",
                         {"--defaults-extra-file=" + amb.Caminho("restaura.cnf"), "--host=" + s.host,
                          "--port=" + QString::number(s.port), "-u", s.user},
                         sql);
    ASSERT_EQ(r.codigo, 0) << r.erro.toStdString();
}

} // namespace

TEST(BackupServer, DumpTakenWithAHostilePasswordRestoresTheSameRows) {
    Ambiente amb;
    // Ambiente starts with PATH on an empty folder; the real dump tool is found only after this.
    amb.DefinePath({"/usr/bin", "/bin"});
    ScratchDatabase origem("bkorig");
    CriaTabelas(origem.raw());
    // The program's user holds no GRANT OPTION: the test user is made by the administrator.
    MysqlPtr admin = connectAdmin();
    UsuarioTemporario usuario(admin.get(), origem.name(), kSenhaHostil);
    const ServerSettings s = serverSettings();
    const TConexaoInfo conexao{s.host, usuario.nome(), kSenhaHostil, "", static_cast<int>(s.port)};
    TBackup b;
    b.Conexao = &conexao;
    b.Banco = origem.name();
    b.Arquivo = amb.Caminho("Backup/" + origem.name() + "_v1.sql");

    ASSERT_TRUE(b.Executar());

    const QByteArray log = LeArquivo(amb.Caminho("exe/Log/mysqldump.txt"));
    const QByteArray dump = LeArquivo(b.Arquivo);
    ASSERT_TRUE(dump.contains("CREATE TABLE `pessoas`")) << log.toStdString();
    EXPECT_FALSE(QFile::exists(amb.Caminho("exe/Log/mysqldump.txt"))) << "a good dump leaves no log";
    ScratchDatabase destino("bkdest");
    Restaura(dump, origem.name(), destino.name(), amb);
    EXPECT_EQ(Conteudo(destino.raw(), destino.name(), "pessoas", "id, nome, IFNULL(obs, 'NULL')"),
              "1|João Ação|aspas ' \" e \\ barra/2|Zoë €|NULL");
    EXPECT_EQ(Conteudo(destino.raw(), destino.name(), "cidades", "id, nome, uf"),
              "10|São Paulo|SP/11|Florianópolis|SC");
    EXPECT_TRUE(amb.RestosTemporarios().isEmpty());
}

// The tool's failure is not detected by the run, but its reason is kept in the log.
TEST(BackupServer, WrongPasswordEndsRunAndLogsTheReason) {
    Ambiente amb;
    amb.DefinePath({"/usr/bin", "/bin"});
    ScratchDatabase origem("bkorig");
    const ServerSettings s = serverSettings();
    TBackup b;
    b.Host = s.host;
    b.Porta = static_cast<int>(s.port);
    b.Usuario = s.user;
    b.Senha = s.password + "errada";
    b.Banco = origem.name();
    b.Arquivo = amb.Caminho("Backup/falha.sql");

    // True although the login is refused: the result tells that the script ran, not that the tool
    // succeeded.
    EXPECT_TRUE(b.Executar());

    EXPECT_TRUE(LeArquivo(amb.Caminho("exe/Log/mysqldump.txt")).contains("Access denied"));
    EXPECT_TRUE(QFileInfo::exists(b.Arquivo));
    EXPECT_FALSE(LeArquivo(b.Arquivo).contains("CREATE"));
    EXPECT_TRUE(amb.RestosTemporarios().isEmpty());
}
