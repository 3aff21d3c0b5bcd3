/*
 * Checks what leaves a list window: the CSV file, the clipboard text, the printed PDF and the
 * print dialog's file name. The export tests fill tables through the raw connection, open a list,
 * trigger its action and then read the result with an independent tool, Python for CSV and the
 * pdftotext and pdfinfo programs for PDF. File dialogs are answered by ArquivoEscolhido, which has
 * to be alive when the action runs. The print dialog test needs no database and works in a
 * temporary home folder instead.
 */
#include "JanelasTeste.h"
#include "data/UQuery.h"
#include "forms/UExportacao.h"
#include "platform/ui/UFileDialog.h"
#include "support/CasaTemporaria.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// A list on the data module's people, as every register list is.
class TlstPessoasTeste : public TlstBase {
    Q_OBJECT
public:
    // The window title matters here: it becomes the suggested CSV file name and the heading of the
    // printed pages.
    explicit TlstPessoasTeste(QWidget* owner = nullptr) : TlstBase(owner) {
        setWindowTitle(QStringLiteral("Lista de Pessoas"));
        DBGridEx->SetDataSource(DM1->dsPessoas);
    }
};

// Stands in for the file dialog for as long as it lives, answering with a fixed path and noting
// the name offered. The service it replaced is put back on destruction, so nested instances have
// to end in reverse order.
class ArquivoEscolhido : public IFileDialogService {
public:
    // Registering happens while anterior_ is initialised. That member is declared last, so
    // sugerido and arquivo_ are already built when the service becomes reachable.
    explicit ArquivoEscolhido(QString arquivo)
        : arquivo_(std::move(arquivo)), anterior_(SetFileDialogService(this)) {}
    ~ArquivoEscolhido() override { SetFileDialogService(anterior_); }
    // The two unnamed arguments play no part in the answer; only the suggested name is recorded
    // for the test to compare.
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
        // The utf-8-sig codec drops a byte order mark if there is one, and newline='' leaves line
        // breaks inside quoted values to the csv module. Rows come back as JSON so that quotes,
        // semicolons and line breaks survive the pipe.
        QProcess py;
        py.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                 "    json.dump(list(csv.reader(f, delimiter=';')), sys.stdout)\n"),
                  arquivo});
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // failure the list comes back empty or short, which the callers' size checks catch.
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
    // Each test gets its own fixture object, hence its own folder, removed with its files at the
    // end.
    QTemporaryDir pasta;
};

// Of 100000 people, those whose number divides by 4 go to group F, which leaves 75000 in group C
// and 75001 lines with the titles. The five name patterns bring in quotes, semicolons, line breaks
// and accents, and every third person has a null nomeFantasia.
TEST_F(ExportTest, CsvOfAFilteredOrderedListIsReadBackWhole) {
    exec(raw(),
         "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, nomeFantasia, codCidade) "
         "SELECT seq, IF(seq % 4 = 0, 'F', 'C'), 'J', "
         "CONCAT(ELT(1 + seq % 5, 'Padaria \"Pão\" ', 'Açougue; São João ', 'Mercado\\nNovo ', 'Café ', "
         "'Loja '), LPAD(seq, 6, '0')), IF(seq % 3 = 0, NULL, CONCAT('Fantasia ', seq)), NULL "
         "FROM seq_1_to_100000");
    auto* lista = Abre<TlstPessoasTeste>();
    // The filter and the title click both act on the list's own query, so the export must follow
    // what the window shows and not the whole table.
    SQLAddWhere(*DM1->zqPessoas, "p.grupo = 'C'", true);
    lista->DBGridExTitleClick(DM1->zqPessoas->FindField("razaoSocial"));
    const QString arquivo = pasta.filePath("pessoas.csv");
    ArquivoEscolhido escolha(arquivo);
    lista->actExportarCSV->trigger();
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    EXPECT_EQ(escolha.sugerido, "Lista de Pessoas.csv");

    // The file is compared with the server's answer to an equivalent query, not with the grid, so
    // rows lost while loading would show as well.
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
    // Differences are counted instead of asserted row by row, so a failure prints one number and
    // not thousands of messages. The i + 1 skips the title line, and the bar matches how Linhas
    // joins the two columns.
    int diferentes = 0;
    for (int i = 0; i < esperado.size(); ++i)
        diferentes += esperado[i] != lido[i + 1][razao] + "|" + lido[i + 1][fantasia];
    EXPECT_EQ(diferentes, 0);
    // Number 1 has remainder 1 when divided by 5, which picks the Açougue pattern; its semicolon
    // shows that the separator inside a value was quoted.
    EXPECT_EQ(lido[1][razao], "Açougue; São João 000001");
    // Makes sure the awkward values really were in the data read back, so that the comparison
    // above covers quotes and line breaks.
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
    // Model column 0 is not a field, so column 2 is the second field, nome.
    Clica(grade->viewport(), grade->visualRect(grade->model()->index(1, 2)).center());
    // Select adds to the selection without clearing the clicked row. Only single cells are
    // selected, yet whole rows are copied: tabs between fields, a line feed between rows, nothing
    // for nulls, and a blank for the line break inside the memo.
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
    // Only the first character decides: "a=b" and a formula after a blank stay as they are. The
    // tab and the carriage return are kept in the file, where quoting protects them, but become
    // blanks on the clipboard, where a tab would start a new cell.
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
        // Each arg call fills the lowest marker left in the text so far, so a case's name must not
        // itself contain something like %3. Numbering from 1 keeps the rows in the order of the
        // cases.
        exec(m, QStringLiteral("INSERT INTO itens (idItem, nome, valor, obs) VALUES (%1, %2, %3, %4)")
                    .arg(i + 1)
                    .arg(Literal(QString::fromUtf8(casos[i].nome)))
                    .arg(i == 0 ? "-5" : "NULL")
                    .arg(i == 0 ? "'=1+1'" : "NULL"));
    }
    auto* lista = Abre<TlstItens>();
    const QList<TField*> campos = CamposDaGrade(*lista->DBGridEx);
    // The same positions serve for the file and the clipboard, since both follow the grid's field
    // order. A field the grid does not show gives -1, which the assertion below stops.
    const int nome = int(campos.indexOf(zqItens->FindField("nome")));
    const int valor = int(campos.indexOf(zqItens->FindField("valor")));
    const int obs = int(campos.indexOf(zqItens->FindField("obs")));
    ASSERT_TRUE(nome >= 0 && valor >= 0 && obs >= 0);

    const QString arquivo = pasta.filePath("itens.csv");
    {
        // The file exists beforehand with read and write for everyone, so the check further down
        // fails if the export merely writes into it and keeps its permissions.
        QFile antigo(arquivo);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("antigo");
        antigo.close();
        ASSERT_TRUE(QFile::setPermissions(arquivo, QFileDevice::Permissions(0x6666)));
    }
    ArquivoEscolhido escolha(arquivo);
    // With an empty mask the system removes no permission bits, so the export has to ask for a
    // private file itself. The mask belongs to the whole process and is put back right after the
    // action.
    const mode_t mascara = ::umask(0);
    lista->actExportarCSV->trigger();
    ::umask(mascara);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
    // Qt reports the rights of the current user beside those of the owner; here they are the same
    // account, so both pairs are expected and the group and others bits must be clear.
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
    // Splitting on line feeds gives one entry per row only because line breaks inside values were
    // turned into blanks.
    const QStringList copiadas = QGuiApplication::clipboard()->text().split('\n');
    ASSERT_EQ(copiadas.size(), int(std::size(casos)));
    for (int i = 0; i < int(std::size(casos)); ++i) {
        SCOPED_TRACE(casos[i].nome);
        // A missing column yields an empty text through value() instead of an index out of range.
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
    // One heading line, one line of titles and the four items make six.
    ASSERT_GE(linhas.size(), 6) << lido.toStdString();
    EXPECT_TRUE(linhas[0].contains("Lista de Itens")) << lido.toStdString();
    EXPECT_TRUE(linhas[0].contains(QDate::currentDate().toString("dd/MM/yyyy"))) << lido.toStdString();
    EXPECT_TRUE(linhas[1].contains("Nome")) << lido.toStdString();
    EXPECT_TRUE(lido.contains("Alfabeto")) << lido.toStdString();
}

// A list printed at A4 in either orientation: every column inside the page and wide enough for
// its widest value, the page count as the rows need, the header and "Página N de M" on each page.
TEST_F(ExportTest, PrintedListFitsThePageAndCountsItsPages) {
    // People with the longest values the register holds, so the list is wider than a page.
    exec(raw(), "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, nomeFantasia, cpfCnpj, tel, cel, "
                "email, logradouro, bairro) "
                "SELECT seq, 'C', 'J', CONCAT('Transportadora Rodoviária Longa Rota ', LPAD(seq, 4, '0')), "
                "'Fantasia Muito Comprida De Um Cliente Grande', '11222333000181', '1133334444', "
                "'11912345678', CONCAT('atendimento.comercial', seq, '@transportadora-exemplo.com.br'), "
                "'Avenida Brigadeiro Faria Lima, 3477', 'Jardim Paulistano Oeste' "
                "FROM seq_1_to_130");
    // A narrow list keeps the orientation the printer was given, while a wide one turns a portrait
    // page to landscape. Only when landscape is still too narrow does the type shrink below 8
    // points.
    const struct {
        const char* nome;
        bool pessoas;
        bool todasAsColunas; // every field of the people shown: wider than a landscape page at 8 points
        QPageLayout::Orientation orientacao;
        bool paisagem;
    } casos[] = {
        {"narrow list, portrait page", false, false, QPageLayout::Portrait, false},
        {"narrow list, landscape page", false, false, QPageLayout::Landscape, true},
        {"wide list, portrait page", true, false, QPageLayout::Portrait, true},
        {"wide list, landscape page", true, false, QPageLayout::Landscape, true},
        {"wider than landscape", true, true, QPageLayout::Portrait, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The fields belong to the data module's query, which outlives the list window, and
        // nothing here hides them again. The case that shows every column therefore has to stay
        // last.
        for (int i = 0; i < DM1->zqPessoas->FieldCount(); ++i)
            if (caso.todasAsColunas)
                DM1->zqPessoas->Fields(i)->SetVisible(true);
        TlstBase* lista = caso.pessoas ? static_cast<TlstBase*>(Abre<TlstPessoasTeste>())
                                       : static_cast<TlstBase*>(Abre<TlstItens>());
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setPageSize(QPageSize(QPageSize::A4));
        impressora.setPageOrientation(caso.orientacao);
        const QString pdf = pasta.filePath("lista.pdf");
        impressora.setOutputFileName(pdf);
        // Runs at the end of each pass, also when an assertion leaves the test early, so the next
        // case opens a new window and not the old one.
        const auto fecha = qScopeGuard([lista] {
            lista->close();
            ProcessaLiberacoes();
        });
        // As "Imprimir" does: every row first.
        ASSERT_TRUE(lista->DBGridEx->DataSet()->WaitLoaded());
        QApplication::processEvents();
        // The layout the print reports is checked twice: against measurements made here and
        // against the finished PDF.
        const DiagramaImpressao d = ImprimeLista(*lista->DBGridEx, lista->windowTitle(), impressora);

        EXPECT_EQ(d.paisagem, caso.paisagem);
        // The size is given upright, 210 by 297 mm, so a landscape page has to measure 297 mm
        // across once the margins are added to the printable width. That shows the printer itself
        // was turned, beyond what the layout says; one millimetre is left for rounding.
        const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
        const QRectF util = impressora.pageLayout().paintRect(QPageLayout::Millimeter);
        EXPECT_LT(std::abs(util.width() + impressora.pageLayout().margins(QPageLayout::Millimeter).left() +
                           impressora.pageLayout().margins(QPageLayout::Millimeter).right() -
                           (caso.paisagem ? a4.height() : a4.width())),
                  1.0);
        const TDataSet& dados = *lista->DBGridEx->DataSet();
        const QList<TField*> campos = CamposDaGrade(*lista->DBGridEx);
        ASSERT_EQ(d.larguras.size(), campos.size());
        // Measured on the printer's resolution, the unit the column widths are in; screen metrics
        // would give far smaller numbers.
        const QFontMetrics medida(d.fonte, &impressora);
        const QAbstractItemModel& modelo = *lista->DBGridEx->model();
        for (int c = 0; c < int(campos.size()); ++c) {
            SCOPED_TRACE(campos[c]->FieldName().toStdString());
            EXPECT_LE(d.esquerdas[c] + d.larguras[c], d.larguraPagina);
            // Memo fields are left out of the search for the widest value. The c + 1 steps over
            // the model's first column, which holds no field.
            int maior = 0;
            for (int linha = 0; linha < dados.ViewRowCount(); ++linha)
                if (campos[c]->DataType() != ftMemo)
                    maior = std::max(
                        maior, medida.horizontalAdvance(modelo.data(modelo.index(linha, c + 1)).toString()));
            EXPECT_LT(maior, d.larguras[c]) << "a value is cut";
        }
        const int linhas = dados.ViewRowCount();
        // Division rounded up: 130 rows at 50 a page would give (130 + 49) / 50 = 3. An empty list
        // still counts as one page.
        EXPECT_EQ(d.paginas, std::max(1, (linhas + d.linhasPorPagina - 1) / d.linhasPorPagina));
        if (caso.pessoas) {
            // Comparing with the table's count proves that every row was loaded before printing,
            // and two pages or more are needed for the numbering to mean anything.
            EXPECT_EQ(linhas, Valor("SELECT COUNT(*) FROM pessoas").toInt());
            EXPECT_GE(d.paginas, 2);
        }
        // Smaller type only when the page is too narrow even across.
        EXPECT_EQ(d.fonte.pointSizeF() < 8, caso.todasAsColunas) << d.fonte.pointSizeF();

        // The page count is also read from the PDF itself, so a wrong number in the layout cannot
        // confirm itself.
        QProcess info;
        info.start("pdfinfo", {pdf});
        ASSERT_TRUE(info.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                        .contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(d.paginas))));
        QProcess texto;
        texto.start("pdftotext", {"-layout", pdf, "-"});
        ASSERT_TRUE(texto.waitForFinished(30000));
        // pdftotext ends each page with a form feed, so the empty piece after the last one is
        // skipped and one piece per page remains.
        const QStringList paginas =
            QString::fromUtf8(texto.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
        ASSERT_EQ(paginas.size(), d.paginas);
        for (int n = 0; n < d.paginas; ++n) {
            const QStringList linhasPagina = paginas[n].split('\n', Qt::SkipEmptyParts);
            ASSERT_GE(linhasPagina.size(), 2);
            EXPECT_TRUE(linhasPagina[0].contains(lista->windowTitle()));
            EXPECT_TRUE(linhasPagina[0].contains(QStringLiteral("Página %1 de %2").arg(n + 1).arg(d.paginas)))
                << linhasPagina[0].toStdString();
            EXPECT_TRUE(linhasPagina[1].contains(campos[0]->DisplayLabel())) << "the titles on every page";
        }
        if (caso.pessoas) {
            // The highest number has to appear on the last page, which shows that the rows were
            // not cut off at a page end.
            EXPECT_TRUE(paginas.last().contains("Transportadora Rodoviária Longa Rota 0130"))
                << paginas.last().toStdString();
        }
        // The documentation's picture of a printed page: VANTORO_SCREENSHOTS names its folder.
        const QString fotos = qEnvironmentVariable("VANTORO_SCREENSHOTS");
        if (caso.pessoas && !caso.todasAsColunas && caso.orientacao == QPageLayout::Portrait &&
            !fotos.isEmpty()) {
            // One picture at 96 dots per inch and one at 192, first page only; -singlefile keeps
            // the page number out of the file name.
            for (int escala : {1, 2})
                EXPECT_EQ(
                    QProcess::execute(
                        "pdftoppm",
                        {"-png", "-r", QString::number(96 * escala), "-f", "1", "-l", "1", "-singlefile", pdf,
                         QStringLiteral("%1/impressao-lista-escala-%2").arg(fotos).arg(escala)}),
                    0);
        }
    }
}

} // namespace

// Printing to a file offers a PDF named after the list in the user's documents folder, never the
// program's folder, and the folder of the file printed to is where the next dialog starts.
TEST(PrintDialogTest, PrintingToAFileStartsInTheDocumentsFolderAndRemembersTheFolder) {
    // Has to exist before the first dialog, because the documents folder offered there is looked
    // up inside this temporary home.
    const testsupport::CasaTemporaria casa;
    ASSERT_TRUE(casa.Valida());
    const QString documentos = casa.Documentos(), relatorios = casa.Caminho() + "/Relatorios";
    ASSERT_TRUE(QDir().mkpath(relatorios));

    // Each dialog: the file it offered, then the one typed in its place and accepted.
    QString oferecido;
    // Has to be called before the dialog opens: the dialog blocks the test, and the queued call
    // runs inside the dialog's own event loop. The path is captured by copy because the call runs
    // after this function has returned.
    const auto responde = [&oferecido](const QString& arquivo) {
        QTimer::singleShot(0, [&oferecido, arquivo] {
            auto* dialogo = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            auto* nome = dialogo ? dialogo->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
            // Without the file name field the dialog is rejected, so the test fails on its
            // assertion instead of waiting forever for an answer.
            if (!nome) {
                if (dialogo)
                    dialogo->reject();
                return;
            }
            oferecido = nome->text();
            nome->setText(arquivo);
            dialogo->accept();
        });
    };
    responde(relatorios + "/Pessoas.pdf");
    {
        // A new printer for each dialog, so the folder offered the second time cannot come from
        // the file name left in the first printer.
        QPrinter impressora;
        ASSERT_TRUE(DialogoDeImpressao(impressora, "Lista de Pessoas", nullptr));
        EXPECT_EQ(impressora.outputFileName(), relatorios + "/Pessoas.pdf");
    }
    EXPECT_EQ(oferecido, documentos + "/Lista de Pessoas.pdf");
    // Accepting the first dialog moved the remembered folder from the documents to Relatorios, and
    // the second dialog has to start there with the new list's name, accent included.
    EXPECT_EQ(PastaDosArquivos(), relatorios);

    responde(relatorios + "/Modulos.pdf");
    {
        QPrinter impressora;
        ASSERT_TRUE(DialogoDeImpressao(impressora, "Lista de Módulos", nullptr));
    }
    EXPECT_EQ(oferecido, relatorios + "/Lista de Módulos.pdf");
}

#include "ExportacaoTest.moc"
