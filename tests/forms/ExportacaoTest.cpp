#include "JanelasTeste.h"
#include "data/UQuery.h"
#include "forms/UExportacao.h"
#include "platform/ui/UFileDialog.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// A list on the data module's people, as every register list is.
class TlstPessoasTeste : public TlstBase {
    Q_OBJECT
public:
    explicit TlstPessoasTeste(QWidget* owner = nullptr) : TlstBase(owner) {
        setWindowTitle(QStringLiteral("Lista de Pessoas"));
        DBGridEx->SetDataSource(DM1->dsPessoas);
    }
};

class ArquivoEscolhido : public IFileDialogService {
public:
    explicit ArquivoEscolhido(QString arquivo)
        : arquivo_(std::move(arquivo)), anterior_(SetFileDialogService(this)) {}
    ~ArquivoEscolhido() override { SetFileDialogService(anterior_); }
    QString ArquivoParaSalvar(const QString&, const QString& nome, const QString&) override {
        sugerido = nome;
        return arquivo_;
    }
    QString sugerido;

private:
    QString arquivo_;
    IFileDialogService* anterior_;
};

class ExportTest : public BancoJanelas {
protected:
    // Rows of a CSV file as Python's csv module reads it.
    QList<QStringList> LidoPeloPython(const QString& arquivo) {
        QProcess py;
        py.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    json.dump(list(csv.reader(f, delimiter=';')), sys.stdout)\n"),
                  arquivo});
        EXPECT_TRUE(py.waitForFinished(120000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        QList<QStringList> linhas;
        for (const QJsonValue& l : QJsonDocument::fromJson(py.readAllStandardOutput()).array()) {
            QStringList valores;
            for (const QJsonValue& v : l.toArray())
                valores << v.toString();
            linhas << valores;
        }
        return linhas;
    }
    QTemporaryDir pasta;
};

TEST_F(ExportTest, CsvOfAFilteredOrderedListIsReadBackWhole) {
    exec(raw(),
         "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, nomeFantasia, codCidade) "
         "SELECT seq, IF(seq % 4 = 0, 'F', 'C'), 'J', "
         "CONCAT(ELT(1 + seq % 5, 'Padaria \"Pão\" ', 'Açougue; São João ', 'Mercado\\nNovo ', 'Café ', "
         "'Loja '), LPAD(seq, 6, '0')), IF(seq % 3 = 0, NULL, CONCAT('Fantasia ', seq)), NULL "
         "FROM seq_1_to_100000");
    auto* lista = Abre<TlstPessoasTeste>();
    SQLAddWhere(*DM1->zqPessoas, "p.grupo = 'C'", true);
    lista->DBGridExTitleClick(DM1->zqPessoas->FindField("razaoSocial"));
    const QString arquivo = pasta.filePath("pessoas.csv");
    ArquivoEscolhido escolha(arquivo);
    lista->actExportarCSV->trigger();
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(escolha.sugerido, "Lista de Pessoas.csv");

    const QList<QStringList> lido = LidoPeloPython(arquivo);
    const QList<TField*> campos = CamposDaGrade(*lista->DBGridEx);
    ASSERT_EQ(lido.size(), 75001);
    QStringList titulos;
    for (const TField* c : campos)
        titulos << c->DisplayLabel();
    EXPECT_EQ(lido[0], titulos);
    const int razao = static_cast<int>(campos.indexOf(DM1->zqPessoas->FindField("razaoSocial")));
    const int fantasia = static_cast<int>(campos.indexOf(DM1->zqPessoas->FindField("nomeFantasia")));
    ASSERT_GE(razao, 0);
    ASSERT_GE(fantasia, 0);
    // Every row, in the list's order, as the server holds it.
    const QStringList esperado = Linhas(
        "SELECT razaoSocial, IFNULL(nomeFantasia, '') FROM pessoas WHERE grupo = 'C' ORDER BY razaoSocial");
    ASSERT_EQ(esperado.size(), 75000);
    int diferentes = 0;
    for (int i = 0; i < esperado.size(); ++i)
        diferentes += esperado[i] != lido[i + 1][razao] + "|" + lido[i + 1][fantasia];
    EXPECT_EQ(diferentes, 0);
    EXPECT_EQ(lido[1][razao], "Açougue; São João 000001");
    bool aspas = false, quebra = false;
    for (const QStringList& l : lido) {
        aspas = aspas || l[razao].startsWith("Padaria \"Pão\" ");
        quebra = quebra || l[razao].startsWith("Mercado\nNovo ");
    }
    EXPECT_TRUE(aspas && quebra);
}

TEST_F(ExportTest, CopyPutsTheSelectedRowsOnTheClipboard) {
    auto* lista = Abre<TlstItens>();
    TDBGridEx* grade = lista->DBGridEx;
    grade->setFocus();
    Clica(grade->viewport(), grade->visualRect(grade->model()->index(1, 2)).center());
    grade->selectionModel()->select(grade->model()->index(2, 2), QItemSelectionModel::Select);
    lista->actCopiar->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "2\tbeta\t20\t29/02/2024\t\tComum\n3\tGAMA\t\t\tlinha1 linha2\tComum");
}

// A text a spreadsheet would run as a formula goes out with an apostrophe in front, in the file
// and on the clipboard; a negative number of a numeric field stays a number. The file is the
// owner's alone whatever the umask, also when it replaces a file anyone could read.
TEST_F(ExportTest, FormulasGoOutAsTextAndTheFileIsPrivate) {
    struct Caso {
        const char* nome;  // as stored
        QString noArquivo; // as the CSV reader reads it back
        QString copiado;   // as the clipboard holds it
    };
    const Caso casos[] = {
        {"=HYPERLINK(\"http://x\";\"ok\")", "'=HYPERLINK(\"http://x\";\"ok\")",
         "'=HYPERLINK(\"http://x\";\"ok\")"},
        {"+55 11 4000", "'+55 11 4000", "'+55 11 4000"},
        {"-10+20", "'-10+20", "'-10+20"},
        {"@SUM(A1:A9)", "'@SUM(A1:A9)", "'@SUM(A1:A9)"},
        {"\tcom tab", "'\tcom tab", "' com tab"},
        {"\rcom retorno", "'\rcom retorno", "' com retorno"},
        {"a=b", "a=b", "a=b"},
        {" =espaco antes", " =espaco antes", " =espaco antes"},
    };
    exec(raw(), "DELETE FROM itens");
    for (int i = 0; i < int(std::size(casos)); ++i) {
        MYSQL* m = raw();
        exec(m, QStringLiteral("INSERT INTO itens (idItem, nome, valor, obs) VALUES (%1, %2, %3, %4)")
                    .arg(i + 1)
                    .arg(Literal(QString::fromUtf8(casos[i].nome)))
                    .arg(i == 0 ? "-5" : "NULL")
                    .arg(i == 0 ? "'=1+1'" : "NULL"));
    }
    auto* lista = Abre<TlstItens>();
    const QList<TField*> campos = CamposDaGrade(*lista->DBGridEx);
    const int nome = int(campos.indexOf(zqItens->FindField("nome")));
    const int valor = int(campos.indexOf(zqItens->FindField("valor")));
    const int obs = int(campos.indexOf(zqItens->FindField("obs")));
    ASSERT_TRUE(nome >= 0 && valor >= 0 && obs >= 0);

    const QString arquivo = pasta.filePath("itens.csv");
    {
        QFile antigo(arquivo);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("antigo");
        antigo.close();
        ASSERT_TRUE(QFile::setPermissions(arquivo, QFileDevice::Permissions(0x6666)));
    }
    ArquivoEscolhido escolha(arquivo);
    const mode_t mascara = ::umask(0);
    lista->actExportarCSV->trigger();
    ::umask(mascara);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(QFileInfo(arquivo).permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ReadUser | QFileDevice::WriteUser);

    const QList<QStringList> lido = LidoPeloPython(arquivo);
    ASSERT_EQ(lido.size(), int(std::size(casos)) + 1);
    for (int i = 0; i < int(std::size(casos)); ++i) {
        SCOPED_TRACE(casos[i].nome);
        EXPECT_EQ(lido[i + 1][nome], casos[i].noArquivo);
    }
    EXPECT_EQ(lido[1][valor], "-5") << "a number stays a number";
    EXPECT_EQ(lido[1][obs], "'=1+1") << "a memo is text like any other";

    TDBGridEx* grade = lista->DBGridEx;
    grade->setFocus();
    Clica(grade->viewport(), grade->visualRect(grade->model()->index(0, 2)).center());
    for (int i = 1; i < int(std::size(casos)); ++i)
        grade->selectionModel()->select(grade->model()->index(i, 2), QItemSelectionModel::Select);
    lista->actCopiar->trigger();
    const QStringList copiadas = QGuiApplication::clipboard()->text().split('\n');
    ASSERT_EQ(copiadas.size(), int(std::size(casos)));
    for (int i = 0; i < int(std::size(casos)); ++i) {
        SCOPED_TRACE(casos[i].nome);
        EXPECT_EQ(copiadas[i].split('\t').value(nome), casos[i].copiado);
    }
    EXPECT_EQ(copiadas[0].split('\t').value(valor), "-5");
}

TEST_F(ExportTest, PrintedListHasTheCaptionAndTheDateOnTop) {
    Abre<TlstItens>();
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = pasta.filePath("itens.pdf");
    impressora.setOutputFileName(pdf);
    ImprimeLista(*zqItens, CamposDaGrade(*Janela<TlstItens>()->DBGridEx), "Lista de Itens", impressora);
    QProcess texto;
    texto.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(texto.waitForFinished(30000));
    const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
    const QStringList linhas = lido.split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(linhas.size(), 6) << lido.toStdString();
    EXPECT_TRUE(linhas[0].contains("Lista de Itens")) << lido.toStdString();
    EXPECT_TRUE(linhas[0].contains(QDate::currentDate().toString("dd/MM/yyyy"))) << lido.toStdString();
    EXPECT_TRUE(linhas[1].contains("Nome")) << lido.toStdString();
    EXPECT_TRUE(lido.contains("Alfabeto")) << lido.toStdString();
}

} // namespace

#include "ExportacaoTest.moc"
