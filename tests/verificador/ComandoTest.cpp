// The command vantoro-licenca as a product's script runs it, and the README's C example built
// against the installed library as a product builds it.
#include "LicencaTeste.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace licenca_teste;

namespace {

// Result of one child process. The code stays -1 when the process did not start, ran out of time
// or crashed, and no test expects that value, so such a run fails its comparison.
struct Execucao {
    int codigo = -1;
    QString saida;
    QString erros;
};

// Runs a program to its end and collects its output as UTF-8. An empty environment or working
// folder means the child inherits that of the test process.
Execucao Roda(const QString& programa, const QStringList& argumentos,
              const QProcessEnvironment& ambiente = {}, const QString& pastaDeTrabalho = {}) {
    QProcess p;
    if (!ambiente.isEmpty())
        p.setProcessEnvironment(ambiente);
    if (!pastaDeTrabalho.isEmpty())
        p.setWorkingDirectory(pastaDeTrabalho);
    p.start(programa, argumentos);
    Execucao e;
    // waitForFinished also returns false when the program could not be started. The limit is
    // 120000 ms, two minutes, so a child that hangs ends in a failed test instead of blocking the
    // run.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return e;
    e.codigo = p.exitCode();
    e.saida = QString::fromUtf8(p.readAllStandardOutput());
    e.erros = QString::fromUtf8(p.readAllStandardError());
    return e;
}

// Gives each test its own temporary folder with two fresh key pairs and a set of good and spoiled
// files. QTemporaryDir deletes the folder with the fixture, so nothing written by one test is seen
// by the next.
class Comando : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test works in a folder
        // that was not created.
        ASSERT_TRUE(pasta.isValid());
        a = NovaChave();
        b = NovaChave();
        Escreve("a.pub", a.arquivoPublico);
        Escreve("b.pub", b.arquivoPublico);
        Escreve("ruim.pub", "esta não é uma chave\n");
        Escreve("valida.lic", Arquivo(a));
        Escreve("de-b.lic", Arquivo(b));
        std::string alterada = Arquivo(a);
        // Changes one letter without changing the length, so the file keeps its layout and only
        // the signature check can notice. If the sample content stopped containing "ACME", find
        // would return npos and replace would throw.
        alterada.replace(alterada.find("ACME"), 4, "ACMF");
        Escreve("alterada.lic", alterada);
        std::string versao2 = Arquivo(a);
        // The first 17 characters are the format name, a space and the version digit, so only the
        // digit changes.
        versao2.replace(0, 17, "VANTORO-LICENCA 2");
        Escreve("versao2.lic", versao2);
    }

    QString Caminho(const char* nome) const { return pasta.filePath(nome); }
    // The assertion returns from this helper alone; the calling test goes on, though it is marked
    // as failed. The file is closed when f goes out of scope, so its content is complete on disk
    // before a command reads it.
    void Escreve(const char* nome, const std::string& conteudo) {
        QFile f(Caminho(nome));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo.data(), static_cast<qint64>(conteudo.size()));
    }
    // Runs the subcommand "verificar" with short file names turned into paths inside the temporary
    // folder. Only arguments ending in .lic or .pub are changed, so "/dev/zero", serials, modules
    // and dates pass through as written.
    Execucao Verifica(QStringList argumentos) {
        for (auto& arg : argumentos) {
            if (arg.endsWith(".lic") || arg.endsWith(".pub"))
                arg = Caminho(arg.toUtf8().constData());
        }
        return Roda(VANTORO_LICENCA_COMANDO, QStringList{"verificar"} + argumentos);
    }

    QTemporaryDir pasta;
    Chave a, b;
};

struct Caso {
    QStringList argumentos;
    int codigo;
    QString saida;
};

// A refusal is an ordinary answer: its sentence goes to standard output and standard error stays
// empty. The expiry day itself is no longer covered, so FIN with expiry 2027-12-18 gives 0 on the
// 17th and 1 on the 18th. The second case also shows that the options may come in any order,
// before or after the file.
TEST_F(Comando, EachOutcomeHasItsExitCodeAndItsLine) {
    const QString id = QString::fromStdString(a.id);
    const Caso casos[] = {
        {{"valida.lic", "--chave", "a.pub", "--serial", "SN-001", "--modulo", "FIN", "--data", "2027-12-17"},
         0,
         "Licença válida: módulo FIN na máquina SN-001, vence em 18/12/2027.\n"},
        {{"--serial", "SN 002", "--data", "2027-12-17", "--chave", "a.pub", "valida.lic"},
         0,
         "Licença válida: máquina SN 002 no arquivo nº 42 de ACME COMERCIO LTDA.\n"},
        {{"de-b.lic", "--chave", "a.pub", "--chave", "b.pub", "--serial", "SN-001", "--modulo", "EST",
          "--data", "2027-01-01"},
         0,
         "Licença válida: módulo EST na máquina SN-001, vence em 30/06/2027.\n"},
        {{"valida.lic", "--chave", "a.pub", "--serial", "SN-001", "--modulo", "FIN", "--data", "2027-12-18"},
         1,
         "Módulo FIN vencido em 18/12/2027.\n"},
        {{"valida.lic", "--chave", "a.pub", "--serial", "SN-001", "--data", "2027-12-18"},
         1,
         "Todos os módulos do arquivo estão vencidos; o último venceu em 18/12/2027.\n"},
        {{"valida.lic", "--chave", "a.pub", "--serial", "SN-009", "--modulo", "FIN", "--data", "2027-01-01"},
         2,
         "A máquina SN-009 não está no arquivo de licença.\n"},
        {{"valida.lic", "--chave", "a.pub", "--serial", "SN-001", "--modulo", "XYZ", "--data", "2027-01-01"},
         3,
         "O módulo XYZ não está no arquivo de licença.\n"},
        {{"alterada.lic", "--chave", "a.pub", "--serial", "SN-001", "--modulo", "FIN", "--data",
          "2027-01-01"},
         4,
         "Assinatura inválida: o arquivo de licença foi alterado depois de assinado.\n"},
        {{"valida.lic", "--chave", "b.pub", "--serial", "SN-001", "--modulo", "FIN", "--data", "2027-01-01"},
         5,
         "Chave desconhecida: o arquivo foi assinado pela chave " + id +
             ", que não está entre as chaves dadas.\n"},
        {{"versao2.lic", "--chave", "a.pub", "--serial", "SN-001", "--data", "2027-01-01"},
         6,
         "Arquivo de licença malformado: linha 1: versão do formato desconhecida (este verificador lê a "
         "versão 1).\n"},
        // Endless: refused after 65537 bytes.
        {{"/dev/zero", "--chave", "a.pub", "--serial", "SN-001", "--data", "2027-01-01"},
         6,
         "Arquivo de licença malformado: o arquivo tem mais de 65536 bytes.\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.argumentos.join(' ').toStdString());
        const Execucao e = Verifica(c.argumentos);
        EXPECT_EQ(e.codigo, c.codigo);
        EXPECT_EQ(e.saida, c.saida);
        EXPECT_EQ(e.erros, "");
    }
}

TEST_F(Comando, WithoutADateItTakesTodaysLocalDate) {
    Conteudo c;
    const QDate hoje = QDate::currentDate();
    // One module expires today and the other tomorrow. Without --data the first must already count
    // as expired (1) and the second still be valid (0), a pair of answers that only today's date
    // produces.
    c.modulos = {hoje.toString("yyyy-MM-dd").toStdString() + " HOJE",
                 hoje.addDays(1).toString("yyyy-MM-dd").toStdString() + " AMANHA"};
    Escreve("hoje.lic", Arquivo(a, c));
    EXPECT_EQ(Verifica({"hoje.lic", "--chave", "a.pub", "--serial", "SN-001", "--modulo", "HOJE"}).codigo, 1);
    EXPECT_EQ(Verifica({"hoje.lic", "--chave", "a.pub", "--serial", "SN-001", "--modulo", "AMANHA"}).codigo,
              0);
}

// Covers mistakes in the call itself, which exit with 64 and so stay apart from the answers 0 to 6
// about a licence. Here standard output is empty and the message goes to standard error. The date
// 2027-02-29 is refused because 2027 is not a leap year.
TEST_F(Comando, AWrongCommandLineOrAnUnreadableFileExits64) {
    // Path of the fixture's own folder, used below as a licence file that exists but is a
    // directory.
    const QDir vazia(pasta.path());
    const std::pair<QStringList, QString> casos[] = {
        {{}, "o comando é verificar"},
        {{"valida.lic", "--serial", "SN-001"}, "falta --chave"},
        {{"valida.lic", "--chave", "a.pub"}, "falta --serial"},
        {{"--chave", "a.pub", "--serial", "SN-001"}, "falta o arquivo de licença"},
        {{"valida.lic", "valida.lic", "--chave", "a.pub", "--serial", "SN-001"},
         "só um arquivo de licença por vez"},
        {{"valida.lic", "--chave", "a.pub", "--serial", "SN-001", "--serial", "SN 002"}, "opção repetida"},
        {{"valida.lic", "--chave", "a.pub", "--serial", "SN-001", "--validade", "2027-01-01"},
         "opção desconhecida"},
        {{"valida.lic", "--chave", "a.pub", "--serial"}, "falta o valor de uma opção"},
        {{"valida.lic", "--chave", "a.pub", "--serial", "SN-001", "--data", "2027-02-29"},
         "a data não é AAAA-MM-DD"},
        {{"valida.lic", "--chave", "a.pub", "--serial", "SN-001", "--data", "31/12/2027"},
         "a data não é AAAA-MM-DD"},
        {{"nenhum.lic", "--chave", "a.pub", "--serial", "SN-001"}, "não foi possível ler o arquivo"},
        {{vazia.path(), "--chave", "a.pub", "--serial", "SN-001"}, "não foi possível ler o arquivo"},
        {{"valida.lic", "--chave", "nenhuma.pub", "--serial", "SN-001"}, "não foi possível ler a chave"},
        {{"valida.lic", "--chave", "a.pub", "--chave", "ruim.pub", "--serial", "SN-001"},
         "não é uma chave pública (uma linha com os 44 caracteres base64 da chave)"},
        {{"valida.lic", "--chave", "valida.lic", "--serial", "SN-001"}, "não é uma chave pública"},
    };
    for (const auto& [argumentos, erro] : casos) {
        SCOPED_TRACE(argumentos.join(' ').toStdString());
        // The case without arguments calls the command directly, since Verifica would put
        // "verificar" in front and the missing subcommand would go untested.
        const Execucao e = argumentos.isEmpty() ? Roda(VANTORO_LICENCA_COMANDO, {}) : Verifica(argumentos);
        EXPECT_EQ(e.codigo, 64);
        EXPECT_EQ(e.saida, "");
        EXPECT_TRUE(e.erros.startsWith("vantoro-licenca: ")) << e.erros.toStdString();
        EXPECT_TRUE(e.erros.contains(erro)) << e.erros.toStdString();
        // Exactly one line feed means a one-line message, which a script can log as it is. The
        // check above looks for a part of the text, so a case may give just the start of a long
        // message.
        EXPECT_EQ(e.erros.count('\n'), 1) << e.erros.toStdString();
    }
}

// The README's C example: the first ```c block of the vendor's section.
QString ExemploDoReadme() {
    QFile f(QStringLiteral(VANTORO_SOURCE_DIR "/README.md"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString readme = QString::fromUtf8(f.readAll());
    const qsizetype secao = readme.indexOf("\n## Signed licence files");
    const qsizetype inicio = readme.indexOf("\n```c\n", secao);
    const qsizetype fim = readme.indexOf("\n```\n", inicio + 1);
    // The last heading before the block must be the section's own. Otherwise a section without C
    // code would pass with the first block of a later one. A search that found nothing left -1,
    // which is caught here too.
    if (secao < 0 || inicio < 0 || fim < 0 || readme.lastIndexOf("\n## ", inicio) != secao)
        return {};
    // The opening fence with its two line feeds is 6 characters long. With inicio 100 and fim 150
    // the code starts at 106 and takes 45 characters, up to and including the line feed at 150.
    return readme.mid(inicio + 6, fim - inicio - 5);
}

TEST_F(Comando, TheReadmesExampleBuildsAgainstTheInstalledLibraryAndChecksAFile) {
    const QString exemplo = ExemploDoReadme();
    ASSERT_FALSE(exemplo.isEmpty()) << "no ```c block in the README's vendor section";
    EXPECT_LE(exemplo.count('\n'), 30);
    Escreve("exemplo.c", exemplo.toStdString());

    const QString prefixo = pasta.filePath("prefixo");
    // Installs from the build folder into a prefix inside the temporary folder, so the example
    // sees the headers and library as installed and the system is left alone. Only the component
    // "licenca" is copied.
    const Execucao instalacao =
        Roda(VANTORO_CMAKE, {"--install", VANTORO_BINARY_DIR, "--prefix", prefixo, "--component", "licenca"});
    ASSERT_EQ(instalacao.codigo, 0) << instalacao.saida.toStdString() << instalacao.erros.toStdString();
    for (const char* instalado :
         {"/bin/vantoro-licenca", "/include/vantoro_licenca.h", "/" VANTORO_LIBDIR "/libvantoro-licenca.a",
          "/" VANTORO_LIBDIR "/pkgconfig/vantoro-licenca.pc"})
        EXPECT_TRUE(QFile::exists(prefixo + instalado)) << instalado;

    // The environment handed to Roda replaces the child's whole environment, so it starts as a
    // copy of the current one; without PATH the shell might not find cc or pkg-config.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("PKG_CONFIG_PATH", prefixo + "/" VANTORO_LIBDIR "/pkgconfig");
    // A build of this tree with sanitizers instruments the library: its user links their runtime.
    const QString sanitizadores = VANTORO_SANITIZADO ? "-fsanitize=address,undefined " : "";
    // The shell is needed for the $(...) substitution. The prefix is printed only if the
    // compilation succeeded, because of the &&, and the relative names exemplo.c and exemplo
    // resolve in the working folder given as the last argument.
    const Execucao compilacao =
        Roda("sh",
             {"-c",
              "cc -std=c99 -Wall -Wextra -Werror " + sanitizadores +
                  "exemplo.c $(pkg-config --cflags --libs vantoro-licenca) -o exemplo && "
                  "pkg-config --variable=prefix vantoro-licenca",
              "exemplo"},
             ambiente, pasta.path());
    ASSERT_EQ(compilacao.codigo, 0) << compilacao.erros.toStdString();
    EXPECT_EQ(compilacao.saida.trimmed(), prefixo) << "the pkg-config file names the prefix installed into";

    Conteudo c;
    const QDate hoje = QDate::currentDate();
    // The example is given no date, so the expiries must hold on whatever day the test runs: VELHO
    // ended in 2001 and FIN ends a year from today.
    c.modulos = {"2001-01-01 VELHO", hoje.addYears(1).toString("yyyy-MM-dd").toStdString() + " FIN"};
    Escreve("cliente.lic", Arquivo(a, c));
    std::string alterada = Arquivo(a, c);
    // Writes another serial into the signed text, as someone copying a licence to a second machine
    // would. The run below asks for SN-009, which the file now lists, and still has to get the
    // invalid signature.
    alterada.replace(alterada.find("SN-001"), 6, "SN-009");
    Escreve("copiada.lic", alterada);
    const std::pair<QStringList, vantoro_licenca_resultado> execucoes[] = {
        {{"cliente.lic", "a.pub", "SN-001", "FIN"}, VANTORO_LICENCA_VALIDA},
        {{"cliente.lic", "a.pub", "SN-001", "VELHO"}, VANTORO_LICENCA_MODULO_VENCIDO},
        {{"cliente.lic", "a.pub", "SN-777", "FIN"}, VANTORO_LICENCA_MAQUINA_FORA},
        {{"copiada.lic", "a.pub", "SN-009", "FIN"}, VANTORO_LICENCA_ASSINATURA_INVALIDA},
        {{"cliente.lic", "b.pub", "SN-001", "FIN"}, VANTORO_LICENCA_CHAVE_DESCONHECIDA},
    };
    for (const auto& [argumentos, resultado] : execucoes) {
        SCOPED_TRACE(argumentos.join(' ').toStdString());
        QStringList caminhos;
        // The dot tells file names from the rest: "cliente.lic" and "a.pub" become full paths,
        // while "SN-001" and "FIN" stay as they are.
        for (const auto& arg : argumentos)
            caminhos << (arg.contains('.') ? pasta.filePath(arg) : arg);
        const Execucao e = Roda(pasta.filePath("exemplo"), caminhos);
        // The example has to exit with the library's result value and print the library's own text
        // for it, so both are compared with the library linked into this test.
        EXPECT_EQ(e.codigo, resultado);
        EXPECT_EQ(e.saida.trimmed(), QString::fromUtf8(vantoro_licenca_resultado_texto(resultado)));
    }
}

} // namespace
