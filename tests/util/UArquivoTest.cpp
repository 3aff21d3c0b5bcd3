/*
 * Checks the version reader, the log writer, the choice of data folder and the file search against
 * real files in a temporary folder. The fixture's tests share process-wide state, the folder
 * overrides and XDG_DATA_HOME, which is saved before each test and put back after it. Version
 * tests run on the test program itself and on small ELF files from elfteste::Monta, damaged field
 * by field. The truncation and corruption sweeps call the section reader directly on memory.
 * Search tests first read the real directory order, because the expected match depends on it.
 */
#include "util/UArquivo.h"

#include "ElfTeste.h"
#include "util/USecaoElf.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <dirent.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Linux's link to the running program, here the test binary itself.
const QString kSelf = QStringLiteral("/proc/self/exe");

// Puts the folder overrides back whatever a test did with them. The user's data folder is a
// temporary one, so that nothing a test writes there reaches the real one.
class UArquivo : public ::testing::Test {
protected:
    // The old value is read before it is replaced. The folder "dados" is only named here, not
    // created, so a test that finds it later knows the code under test made it.
    void SetUp() override {
        xdgAnterior_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", tmp.filePath("dados").toUtf8());
    }
    void TearDown() override {
        SetPastaExecutavel({});
        SetPastaProgramFiles({});
        SetPastaProgramFilesX86({});
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing, so isNull brings back exactly the earlier state.
        if (xdgAnterior_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", xdgAnterior_);
    }

    // A folder the running user cannot write: root writes any folder, so for root a folder that
    // does not exist stands for one.
    QString PastaSemEscrita() {
        if (::geteuid() == 0)
            return tmp.filePath("inexistente/bin");
        // Without the write bit nothing can be created inside, but the folder can still be listed
        // and entered. mkpath accepts a folder that already exists, so calling this twice in one
        // test works.
        const QString pasta = tmp.filePath("fechada");
        QDir().mkpath(pasta);
        QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return pasta;
    }
    // Qt's permission flags use one hex digit each for owner, user, group and others. The mask
    // drops the owner digit, which leaves a value that reads like a Unix mode: 0x0700 is full
    // access for the user alone, 0x0600 read and write.
    static QFileDevice::Permissions Modo(const QString& caminho) {
        return QFileInfo(caminho).permissions() & QFileDevice::Permissions(0x0777);
    }

    // Writing the same name again replaces the content. The file is closed when f goes out of
    // scope, so the bytes are on disk before the caller uses the returned path.
    QString Escreve(const QString& nome, const QByteArray& conteudo) {
        const QString caminho = tmp.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
        return caminho;
    }

    // A file that cannot be opened reads as empty, so a comparison with an empty result would not
    // tell a missing file from an empty one.
    static QByteArray Le(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir tmp;
    QByteArray xdgAnterior_;
};

TEST_F(UArquivo, PastaExecutavelIsTheFolderOfTheRunningProgram) {
    const QString pasta = PastaExecutavel();
    EXPECT_TRUE(pasta.startsWith('/') && pasta.endsWith('/')) << pasta.toStdString();
    // The test binary is called util_tests, so finding it there shows that the path is the real
    // folder and not merely well formed.
    EXPECT_TRUE(QFileInfo::exists(pasta + "util_tests")) << pasta.toStdString();

    // The folder always comes back with one final slash, whether or not the override had it, so
    // callers can append a name directly. An empty override brings the real folder back.
    SetPastaExecutavel("/srv/vantoro");
    EXPECT_EQ(PastaExecutavel(), "/srv/vantoro/");
    SetPastaExecutavel("/srv/outra/");
    EXPECT_EQ(PastaExecutavel(), "/srv/outra/");
    SetPastaExecutavel({});
    EXPECT_EQ(PastaExecutavel(), pasta);
}

TEST_F(UArquivo, ProgramFilesFoldersAndTheirOverrides) {
    // Unlike the executable's folder, these two come back without a final slash, and an override
    // is returned as given.
    EXPECT_EQ(PastaProgramFiles(), "/usr/local");
    EXPECT_EQ(PastaProgramFilesX86(), "/opt");
    SetPastaProgramFiles(tmp.path() + "/a");
    SetPastaProgramFilesX86(tmp.path() + "/b");
    EXPECT_EQ(PastaProgramFiles(), tmp.path() + "/a");
    EXPECT_EQ(PastaProgramFilesX86(), tmp.path() + "/b");
}

// ---- Version block ---------------------------------------------------------------------------

TEST_F(UArquivo, InfoVersaoReadsTheBuiltExecutable) {
    EXPECT_EQ(VersaoArquivo(VANTORO_EXE_PATH), VANTORO_TEST_VERSION);
    EXPECT_EQ(InfoVersao("ProductName", VANTORO_EXE_PATH), "Vantoro");
}

// The test program carries a copy of the same block, so the reader is checked on real linker
// output even while the program itself is being rebuilt.
TEST_F(UArquivo, InfoVersaoReadsEveryKeyOfOwnBlock) {
    EXPECT_EQ(VersaoArquivo(kSelf), VANTORO_TEST_VERSION);
    EXPECT_EQ(VersaoArquivo(kSelf).split('.').size(), 4);
    EXPECT_EQ(InfoVersao("FileDescription", kSelf), QString::fromUtf8("Vantoro - cadastro de licenças"));
    EXPECT_EQ(InfoVersao("OriginalFilename", kSelf), "vantoro");
    // Near misses of real keys: a key must match whole and in the same case, so "File" does not
    // find FileVersion, and an equals sign is not part of a key.
    for (const char* chave : {"", "File", "fileversion", "Inexistente", "FileVersion=", "="}) {
        SCOPED_TRACE(chave);
        EXPECT_EQ(InfoVersao(chave, kSelf), "");
    }
}

TEST_F(UArquivo, InfoVersaoOfFilesWithoutBlockIsEmpty) {
    const QByteArray executavel = Le(kSelf);
    // The same executable with its section renamed; the section names come last in the file.
    QByteArray semBloco = executavel;
    // The last occurrence is taken because the same text also stands in the program's data, as
    // this very literal. The length 16 counts the closing zero. Position 14 is the final "n", so
    // the section becomes "vantoro_versioX" and no offset in the file moves.
    const qsizetype nome = semBloco.lastIndexOf(QByteArray("vantoro_version\0", 16));
    ASSERT_GT(nome, 0);
    semBloco[nome + 14] = 'X';

    // The text file holds a line that looks just like an entry, yet gives nothing because it is
    // not in an ELF section. The magic is split into two literals since "\x7FE" would read the E
    // as another hex digit. Half an executable has lost the section table near its end.
    const struct {
        const char* descricao;
        QString arquivo;
    } casos[] = {
        {"other ELF", Escreve("outro", semBloco)},
        {"text file", Escreve("texto.txt", "FileVersion=1.2.3.4\n")},
        {"empty file", Escreve("vazio", "")},
        {"just the magic", Escreve("magico", "\x7F"
                                             "ELF")},
        {"truncated executable", Escreve("metade", executavel.left(executavel.size() / 2))},
        {"missing file", tmp.filePath("nao-existe")},
        {"a folder", tmp.path()},
        {"no name", QString()},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descricao);
        EXPECT_EQ(VersaoArquivo(c.arquivo), "");
    }
}

// The length is given because the text holds zeros, where a plain C string would end. The two
// entries take 20 and 18 bytes with their zeros, and the literal's own terminator makes 39.
const QByteArray kBloco("FileVersion=9.8.7.6\0ProductName=Teste\0", 39);

TEST_F(UArquivo, InfoVersaoReadsBothElfClasses) {
    // The two classes differ in the width of offsets and sizes and in where the header fields lie,
    // so each needs its own pass.
    for (bool bits64 : {false, true}) {
        SCOPED_TRACE(bits64 ? "ELF64" : "ELF32");
        elfteste::Elf e = elfteste::Monta(bits64, "vantoro_version", kBloco);
        EXPECT_EQ(VersaoArquivo(Escreve("v", e.bytes)), "9.8.7.6");
        EXPECT_EQ(InfoVersao("ProductName", Escreve("v", e.bytes)), "Teste");

        // Many-section files keep the count and the name-table index in section 0.
        e.Poe<quint16>(e.Shnum(), 0);
        // The index 0xFFFF sends the reader to the link field of section 0, and the zero count to
        // its size field. They hold 1 and 3, the values Monta first wrote in the header, so the
        // same block must be found.
        e.Poe<quint16>(e.Shstrndx(), 0xFFFF);
        e.PoeEndereco(e.ShSize(0), 3);
        e.Poe<quint32>(e.ShLink(0), 1);
        EXPECT_EQ(VersaoArquivo(Escreve("v", e.bytes)), "9.8.7.6");
    }
}

TEST_F(UArquivo, InfoVersaoOfDamagedElfIsEmpty) {
    using Dano = std::function<void(elfteste::Elf&)>;
    // Each entry breaks one field of an otherwise valid file. The large values also test the
    // arithmetic: offset 0xFFFFFFF0 plus the block's 39 bytes wraps to 0x17 in 32 bits, which a
    // bounds check on the sum would accept. With three sections the highest valid index is 2, so 3
    // is the first one out of range. The changed name keeps its length so that only the name
    // differs. The lambdas take auto&, which is why Poe needs the word template.
    const struct {
        const char* descricao;
        Dano dano;
    } casos[] = {
        {"big-endian", [](auto& e) { e.bytes[5] = 2; }},
        {"unknown class", [](auto& e) { e.bytes[4] = 3; }},
        {"section table past the end", [](auto& e) { e.PoeEndereco(e.Shoff(), 0xFFFFFFF0u); }},
        {"no section table", [](auto& e) { e.PoeEndereco(e.Shoff(), 0); }},
        {"too many sections", [](auto& e) { e.template Poe<quint16>(e.Shnum(), 0xFFFE); }},
        {"entries too small", [](auto& e) { e.template Poe<quint16>(e.Shentsize(), 4); }},
        {"name table index out of range", [](auto& e) { e.template Poe<quint16>(e.Shstrndx(), 3); }},
        {"name table past the end", [](auto& e) { e.PoeEndereco(e.ShSize(1), 0x7FFFFFF0u); }},
        {"name offset past the table", [](auto& e) { e.template Poe<quint32>(e.ShName(2), 0xFFFFFFF0u); }},
        {"data past the end", [](auto& e) { e.PoeEndereco(e.ShOffset(2), 0xFFFFFFF0u); }},
        {"data size past the end", [](auto& e) { e.PoeEndereco(e.ShSize(2), 0x7FFFFFF0u); }},
        {"data kept out of the file", [](auto& e) { e.template Poe<quint32>(e.ShType(2), 8); }},
        {"other section name", [](auto& e) { e.bytes.replace("vantoro_version", "vantoro_versioX"); }},
    };
    for (bool bits64 : {false, true}) {
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(bits64 ? "ELF64 " : "ELF32 ") + c.descricao);
            // A fresh file for each case, so that one kind of damage never hides behind another.
            elfteste::Elf e = elfteste::Monta(bits64, "vantoro_version", kBloco);
            c.dano(e);
            EXPECT_EQ(VersaoArquivo(Escreve("v", e.bytes)), "");
        }
    }
}

// The reader works on a device, so the sweeps below need no file per case.
QByteArray Secao(const QByteArray& bytes) {
    // The data goes in before the opening, as QBuffer ignores setData on an open buffer.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return LeSecaoElf(buffer, "vantoro_version");
}

TEST(LeSecaoElf, SurvivesEveryTruncationAndCorruptByte) {
    for (bool bits64 : {false, true}) {
        SCOPED_TRACE(bits64 ? "ELF64" : "ELF32");
        const elfteste::Elf e = elfteste::Monta(bits64, "vantoro_version", kBloco);
        // The intact file must be readable first; otherwise the empty results expected below would
        // prove nothing.
        ASSERT_EQ(Secao(e.bytes), kBloco);
        // The section table is at the end, so every cut loses it.
        for (qsizetype n = 0; n < e.bytes.size(); ++n)
            EXPECT_EQ(Secao(e.bytes.left(n)), QByteArray()) << n;
        // Whatever a damaged byte makes the reader find, it must stay inside the file.
        for (qsizetype i = 0; i < e.bytes.size(); ++i) {
            // Zero, one, the largest signed byte and all bits set push each field to its extremes.
            // The ELF64 file is 322 bytes long, so this makes 1288 reads. Only the size is
            // checked, because a changed byte inside the block is still a valid block with other
            // text.
            for (char valor : {'\x00', '\x01', '\x7F', '\xFF'}) {
                QByteArray b = e.bytes;
                b[i] = valor;
                const QByteArray lido = Secao(b);
                EXPECT_LE(lido.size(), b.size()) << i;
            }
        }
    }
}

// ---- Log files --------------------------------------------------------------------------------

TEST_F(UArquivo, SalvaLogWritesBesideTheExecutableAndOverwrites) {
    SetPastaExecutavel(tmp.path());
    const QString esperado = tmp.path() + "/Log/SQL_CriarTabela.txt";
    // Each line is ended by a newline, the last one too, and the text is written as UTF-8.
    EXPECT_EQ(SalvaLog("SQL_CriarTabela.txt", {"CREATE TABLE `a` (", "  `descrição` int", ")"}), esperado);
    EXPECT_EQ(Le(esperado), QString("CREATE TABLE `a` (\n  `descrição` int\n)\n").toUtf8());

    // The second text is shorter than the first, so any remains of the old content would show
    // after it.
    EXPECT_EQ(SalvaLog("SQL_CriarTabela.txt", {"curto"}), esperado);
    EXPECT_EQ(Le(esperado), "curto\n");

    // A name with folders in it still lands in Log/.
    EXPECT_EQ(SalvaLog("../../fora.txt", {"x"}), tmp.path() + "/Log/fora.txt");
    EXPECT_EQ(Le(tmp.path() + "/Log/fora.txt"), "x\n");
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/fora.txt"));
}

// A log the executable's folder cannot take goes to the user's data folder; one that cannot be
// written anywhere is said on the status line. Never an exception.
TEST_F(UArquivo, SalvaLogFallsBackToTheUsersFolderAndSaysWhenItCannot) {
    // Collects every caption, so the test can count the messages as well as read them.
    struct Status : IStatusControl {
        void SetCaption(const QString& t) override { textos << t; }
        QStringList textos;
    } status;
    SetStatusControl(&status);
    const int pausa = StatusPause();
    SetStatusPause(0);
    const QString reserva = tmp.filePath("dados/vantoro/Log/erro.txt");

    // A regular file named Log keeps the folder of that name from being created. This holds for
    // root too, whom permission bits would not stop.
    Escreve("Log", "a regular file where the folder should be");
    SetPastaExecutavel(tmp.path());
    EXPECT_NO_THROW(EXPECT_EQ(SalvaLog("erro.txt", {"x"}), reserva));
    // The file in the way is left as it was, and nothing is said on the status line, since the log
    // did get saved.
    EXPECT_EQ(Le(tmp.filePath("Log")), "a regular file where the folder should be");
    EXPECT_EQ(Le(reserva), "x\n");
    EXPECT_TRUE(status.textos.isEmpty());

    // Nowhere to write: the user's data folder lies under a regular file too.
    qputenv("XDG_DATA_HOME", tmp.filePath("Log").toUtf8());
    // Both candidate folders now lie below a regular file, so neither can be created.
    SetPastaExecutavel(tmp.filePath("Log") + "/sub");
    EXPECT_NO_THROW(SalvaLog("erro.txt", {"x"}));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("Log") + "/sub/Log/erro.txt"));
    // One failed log gives one message. It names the path in the user's data folder; the reason
    // after the colon is left out of the comparison.
    ASSERT_EQ(status.textos.size(), 1);
    EXPECT_TRUE(status.textos[0].startsWith(
        QStringLiteral("Não foi possível gravar o log %1/vantoro/Log/erro.txt: ").arg(tmp.filePath("Log"))))
        << status.textos[0].toStdString();

    SetStatusControl(nullptr);
    SetStatusPause(pausa);
}

// An installed program (under /usr or /opt, or in a folder its user cannot write) keeps its logs
// and dumps in the user's data folder, never beside the executable; a build tree beside it.
TEST_F(UArquivo, InstalledProgramKeepsItsFilesInTheUsersDataFolder) {
    const QString arvore = tmp.filePath("build/app/");
    ASSERT_TRUE(QDir().mkpath(arvore));
    const QString dados = tmp.filePath("dados") + "/vantoro/";
    struct Caso {
        const char* nome;
        QString pastaExe;
        QByteArray xdg; // empty: unset
        bool instalado;
        QString pastaDados;
    };
    // A relative XDG_DATA_HOME counts as unset, so the last two cases expect the same folder under
    // the home directory. The build tree is the one case where the data folder is the executable's
    // own.
    const Caso casos[] = {
        {"build tree", arvore, tmp.filePath("dados").toUtf8(), false, arvore},
        {"/usr/bin", "/usr/bin", tmp.filePath("dados").toUtf8(), true, dados},
        {"/usr/local/bin", "/usr/local/bin/", tmp.filePath("dados").toUtf8(), true, dados},
        {"/opt", "/opt/vantoro/bin", tmp.filePath("dados").toUtf8(), true, dados},
        {"folder not writable", PastaSemEscrita(), tmp.filePath("dados").toUtf8(), true, dados},
        {"no XDG_DATA_HOME", "/usr/bin", {}, true, QDir::homePath() + "/.local/share/vantoro/"},
        {"relative XDG_DATA_HOME", "/usr/bin", "relativa/dados", true,
         QDir::homePath() + "/.local/share/vantoro/"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        SetPastaExecutavel(c.pastaExe);
        if (c.xdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(ProgramaInstalado(), c.instalado);
        // The user's folder does not depend on where the program runs: for the build tree it is
        // still the one under XDG_DATA_HOME, although PastaDados does not choose it.
        EXPECT_EQ(PastaDadosUsuario(), c.instalado ? c.pastaDados : dados);
        EXPECT_EQ(PastaDados(), c.pastaDados);
    }

    // Its logs: the folders made private from the data folder down, the file the owner's alone.
    qputenv("XDG_DATA_HOME", tmp.filePath("dados").toUtf8());
    SetPastaExecutavel(PastaSemEscrita());
    EXPECT_EQ(SalvaLog("SQL_CriarTabela.txt", {"ALTER TABLE"}), dados + "Log/SQL_CriarTabela.txt");
    EXPECT_EQ(Le(dados + "Log/SQL_CriarTabela.txt"), "ALTER TABLE\n");
    // The test never created these folders, so their modes are the ones SalvaLog gave them, from
    // the XDG folder itself down to Log.
    EXPECT_EQ(Modo(tmp.filePath("dados")), QFileDevice::Permissions(0x0700));
    EXPECT_EQ(Modo(dados), QFileDevice::Permissions(0x0700));
    EXPECT_EQ(Modo(dados + "Log"), QFileDevice::Permissions(0x0700));
    EXPECT_EQ(Modo(dados + "Log/SQL_CriarTabela.txt"), QFileDevice::Permissions(0x0600));
    EXPECT_FALSE(QFileInfo::exists(PastaExecutavel() + "Log"));
}

// ---- File search ----------------------------------------------------------------------------

// The names in `pasta` in the order the file system lists them.
QStringList OrdemDoDisco(const QString& pasta) {
    // Read with readdir because QDir sorts its listings by default, and the search result depends
    // on the unsorted order. A folder that cannot be opened gives an empty list.
    QStringList nomes;
    if (DIR* d = opendir(QFile::encodeName(pasta).constData())) {
        while (dirent* e = readdir(d)) {
            const QString nome = QFile::decodeName(e->d_name);
            if (nome != "." && nome != "..")
                nomes << nome;
        }
        closedir(d);
    }
    return nomes;
}

// Creates an empty file and any folders missing above it. A failed ASSERT leaves only this helper;
// the calling test goes on.
void CriaArquivo(const QString& caminho) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST_F(UArquivo, LocalizaArquivoKeepsTheLastSubfolderMatch) {
    const QString raiz = tmp.path();
    for (const char* sub : {"a", "b", "c"})
        QDir(raiz).mkdir(sub);
    CriaArquivo(raiz + "/a/mysqldump");
    CriaArquivo(raiz + "/c/mysqldump");
    CriaArquivo(raiz + "/b/outro");
    // The order is read after everything is created, as a new entry may change it. If the disk
    // lists c, b, a, the match in a is the last one and wins; b holds no match, so its place does
    // not matter.
    const QStringList ordem = OrdemDoDisco(raiz);
    const QString ultima = ordem.indexOf("a") > ordem.indexOf("c") ? "a" : "c";

    QString resultado;
    EXPECT_EQ(LocalizaArquivo(raiz, "mysqldump", true, resultado), raiz + "/" + ultima + "/mysqldump");
    EXPECT_EQ(resultado, raiz + "/" + ultima + "/mysqldump");
    resultado.clear();
    // A final slash on the root must not turn into a double slash in the result.
    EXPECT_EQ(LocalizaArquivo(raiz + "/", "mysqldump", true, resultado), raiz + "/" + ultima + "/mysqldump");
}

TEST_F(UArquivo, LocalizaArquivoDirectMatchEndsTheFolder) {
    const QString raiz = tmp.path();
    CriaArquivo(raiz + "/alvo");
    // Subfolders with a match, until the file system lists one of them after the direct match:
    // that one must not replace it.
    bool depois = false;
    for (int i = 0; i < 64 && !depois; ++i) {
        CriaArquivo(QString("%1/d%2/alvo").arg(raiz).arg(i));
        const QStringList ordem = OrdemDoDisco(raiz);
        // Every entry but the direct match is a folder with a match of its own, so anything listed
        // after the file is a rival. With d0, alvo, d1 the file is at 1, below the last index 2,
        // and the loop stops.
        depois = ordem.indexOf("alvo") < ordem.size() - 1;
    }
    ASSERT_TRUE(depois) << "the file system never listed a folder after the file";
    QString resultado;
    EXPECT_EQ(LocalizaArquivo(raiz, "alvo", true, resultado), raiz + "/alvo");
}

TEST_F(UArquivo, LocalizaArquivoLeavesResultAloneWithoutMatch) {
    const QString raiz = tmp.path();
    CriaArquivo(raiz + "/sub/alvo");
    // In another case and directly in the root, this file would win over sub/alvo if the search
    // ignored case.
    CriaArquivo(raiz + "/ALVO");
    CriaArquivo(raiz + "/.oculto/.alvo");
    QDir(raiz).mkdir("alvo-pasta");
    const struct {
        const char* descricao;
        QString pasta, nome;
        bool recursivo;
        QString esperado;
    } casos[] = {
        {"not recursive", raiz, "alvo", false, "antes"},
        {"case differs", raiz, "Alvo", true, "antes"},
        {"folders are not files", raiz, "alvo-pasta", true, "antes"},
        {"missing folder", raiz + "/nada", "alvo", true, "antes"},
        {"hidden entries are searched", raiz, ".alvo", true, raiz + "/.oculto/.alvo"},
        {"recursive", raiz, "alvo", true, raiz + "/sub/alvo"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.descricao);
        // The text already in the result comes back when nothing matches, so "antes" means that
        // the search left it alone.
        QString resultado = "antes";
        EXPECT_EQ(LocalizaArquivo(c.pasta, c.nome, c.recursivo, resultado), c.esperado);
    }
}

TEST_F(UArquivo, LocalizaArquivoDoesNotFollowFolderLinks) {
    const QString raiz = tmp.path();
    CriaArquivo(raiz + "/real/alvo");
    // The link leads from inside real back to the root. Following it would search in a circle, or
    // find the file again under the longer path real/ciclo/real/alvo.
    ASSERT_EQ(
        symlink(QFile::encodeName(raiz).constData(), QFile::encodeName(raiz + "/real/ciclo").constData()), 0);
    ASSERT_TRUE(QFile::link(raiz + "/real/alvo", raiz + "/atalho"));
    QString resultado;
    EXPECT_EQ(LocalizaArquivo(raiz, "alvo", true, resultado), raiz + "/real/alvo");
    // A link to a file is found like the file.
    resultado.clear();
    // The path returned is the link's own, not that of its target.
    EXPECT_EQ(LocalizaArquivo(raiz, "atalho", false, resultado), raiz + "/atalho");
}

} // namespace
