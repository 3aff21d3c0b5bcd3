#include "data/UDM1.h"
#include "schema/UDefCidades.h"
#include "util/UArquivo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void Escreve(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(caminho.section('/', 0, -2));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(conteudo);
}

QStringList Linhas(TExtras& e) {
    QStringList r;
    for (e.FirstScript(); !e.EofScript(); e.NextScript())
        r << e.Script()->join('|');
    return r;
}

} // namespace

// An installed program (<prefix>/bin/vantoro) seeds the cities from <prefix>/share/vantoro when
// the folder it is started from has no cidades.sql; a file in that folder still comes first.
TEST(InstallationTest, CitiesFromWorkingFolderThenInstalledData) {
    struct Caso {
        const char* nome;
        bool naPastaAtual, instalado;
        QStringList esperado;
    };
    const QString atual = "INSERT INTO `:schema`.`cidades` VALUES ('1', 'SP', 'Atual', 'I')";
    const QString inst = "INSERT INTO `:schema`.`cidades` VALUES ('2', 'RJ', 'Instalado', 'I')";
    const Caso casos[] = {
        {"both: the working folder's", true, true, {atual}},
        {"installed only", false, true, {inst}},
        {"working folder only", true, false, {atual}},
        {"neither", false, false, {}},
    };
    const QString anterior = QDir::currentPath();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir prefixo, trabalho;
        ASSERT_TRUE(QDir(prefixo.path()).mkdir("bin"));
        if (c.instalado)
            Escreve(prefixo.filePath("share/vantoro/cidades.sql"), inst.toUtf8() + "\n");
        if (c.naPastaAtual)
            Escreve(trabalho.filePath("cidades.sql"), atual.toUtf8() + "\n");
        SetPastaExecutavel(prefixo.filePath("bin"));
        ASSERT_TRUE(QDir::setCurrent(trabalho.path()));
        const std::unique_ptr<TExtras> e = DefCargaCidades();
        QDir::setCurrent(anterior);
        SetPastaExecutavel({});
        EXPECT_EQ(Linhas(*e), c.esperado);
    }
}

// The settings file: VANTORO_INI, else vantoro.ini beside the executable of a build tree, else
// (an installed program: under /usr or /opt, or in a folder that cannot be written) the user's
// configuration folder, even when a file lies beside the executable.
TEST(InstallationTest, SettingsFileBesideExeOrInUserConfig) {
    QTemporaryDir raiz;
    const QString gravavel = raiz.filePath("gravavel/"), fechada = raiz.filePath("fechada/");
    const QString comIni = raiz.filePath("comini/"), config = raiz.filePath("config");
    ASSERT_TRUE(QDir().mkpath(gravavel));
    Escreve(comIni + "vantoro.ini", "[Conexao]\n");
    ASSERT_TRUE(QDir().mkpath(fechada));
    ASSERT_TRUE(QFile::setPermissions(fechada, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QFile::setPermissions(comIni, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // root writes any folder: a folder that is missing stands for one it cannot write.
    const QString semEscrita = ::geteuid() == 0 ? raiz.filePath("inexistente/") : fechada;
    struct Caso {
        const char* nome;
        QString pastaExe, ambiente, xdg, esperado;
    };
    const Caso casos[] = {
        {"VANTORO_INI first", semEscrita, raiz.filePath("outro.ini"), config, raiz.filePath("outro.ini")},
        {"writable folder", gravavel, {}, config, gravavel + "vantoro.ini"},
        // root can write that folder: to root it is a build tree.
        {"a file beside an executable whose folder cannot be written",
         comIni,
         {},
         config,
         ::geteuid() == 0 ? comIni + "vantoro.ini" : config + "/vantoro/vantoro.ini"},
        {"folder not writable", semEscrita, {}, config, config + "/vantoro/vantoro.ini"},
        {"no XDG_CONFIG_HOME", semEscrita, {}, {}, QDir::homePath() + "/.config/vantoro/vantoro.ini"},
        {"relative XDG_CONFIG_HOME",
         semEscrita,
         {},
         "relativa",
         QDir::homePath() + "/.config/vantoro/vantoro.ini"},
        // Whoever runs it, root included, an installed program never writes beside itself.
        {"/usr/bin", "/usr/bin/", {}, config, config + "/vantoro/vantoro.ini"},
        {"/usr/local/bin", "/usr/local/bin/", {}, config, config + "/vantoro/vantoro.ini"},
        {"/opt", "/opt/vantoro/bin/", {}, config, config + "/vantoro/vantoro.ini"},
    };
    const QByteArray xdgAnterior = qgetenv("XDG_CONFIG_HOME");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetPastaExecutavel(c.pastaExe);
        if (c.ambiente.isEmpty())
            qunsetenv("VANTORO_INI");
        else
            qputenv("VANTORO_INI", c.ambiente.toUtf8());
        if (c.xdg.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", c.xdg.toUtf8());
        EXPECT_EQ(ArquivoConfiguracao(), c.esperado);
    }
    SetPastaExecutavel({});
    qunsetenv("VANTORO_INI");
    if (xdgAnterior.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdgAnterior);
    QFile::setPermissions(fechada, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(comIni, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
