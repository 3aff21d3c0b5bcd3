// The import window as a person uses it, from the people list's menu, and the round trip of a
// list exported with "Exportar CSV…" into a database without people.
#include "BancoImportacao.h"
#include "platform/ui/UAction.h"
#include "platform/ui/UFileDialog.h"
#include "platform/ui/UMessageBoxQt.h"
#include "registers/UfrmImportaPessoas.h"
#include "registers/UlstPessoas.h"
#include "shell/MainMenuEx.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>
#include <sys/stat.h>

using namespace testsupport;

namespace importacao {
namespace {

// The next file the program asks for, to read or to write.
class ArquivoEscolhido : public IFileDialogService {
public:
    explicit ArquivoEscolhido(QString arquivo)
        : arquivo_(std::move(arquivo)), anterior_(SetFileDialogService(this)) {}
    ~ArquivoEscolhido() override { SetFileDialogService(anterior_); }
    QString ArquivoParaSalvar(const QString&, const QString&, const QString&) override { return arquivo_; }
    QString ArquivoParaAbrir(const QString&, const QString&) override { return arquivo_; }

private:
    QString arquivo_;
    IFileDialogService* anterior_;
};

class ImportWindowTest : public BancoImportacao {
protected:
    ImportWindowTest() : BancoImportacao(Janelas::Principal) {}

    TlstPessoas* AbreLista() {
        principal->actCADAPessoas->trigger();
        Ativa();
        return Janela<TlstPessoas>();
    }
    // "Opções" of the main window's menu bar, then the item, with the mouse.
    void EscolheNoMenu(TlstPessoas* lista, QAction* item) {
        auto* barra = principal->MainMenu();
        Clica(barra, barra->actionGeometry(lista->Opcoes1->menuAction()).center());
        QApplication::processEvents();
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_EQ(menu, lista->Opcoes1);
        Clica(menu, menu->actionGeometry(item).center());
        QApplication::processEvents();
    }
    // The people as the lists show them, without their keys and operators.
    QStringList Pessoas() {
        return Linhas("SELECT grupo, IFNULL(tipo, '-'), razaoSocial, IFNULL(nomeFantasia, '-'), "
                      "IFNULL(cpfCnpj, '-'), IFNULL(rgIe, '-'), IFNULL(tel, '-'), IFNULL(cel, '-') "
                      "FROM pessoas ORDER BY razaoSocial, cpfCnpj");
    }
};

// The main path: the file picked from the list's menu, its columns preset by their titles and
// one picked by the keyboard, the preview and the refused line shown, "update" chosen, the
// import confirmed; the people list shows the result.
TEST_F(ImportWindowTest, ImportsFromThePeopleListMenuWithTheMappingChosen) {
    exec(raw(),
         QStringLiteral("INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, cpfCnpj, idOperador) "
                        "VALUES (1, 'C', 'J', 'ALFA ANTIGA', '%1', 3)")
             .arg(CnpjValido));
    const QString arquivo =
        Arquivo(QStringLiteral("Razão Social;Grupo;Tipo;CPF/CNPJ;Apelido;Cidade;UF\r\n"
                               "ALFA SISTEMAS;C;J;11.222.333/0001-81;Alfa;São Paulo;SP\r\n"
                               "BRUNO COSTA;Cliente;Física;529.982.247-25;Bruno;Campinas;SP\r\n"
                               "SEM CIDADE;F;J;;Nada;Atlântida;SP\r\n")
                    .toUtf8());
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    ArquivoEscolhido escolha(arquivo);
    EXPECT_EQ(lista->Importar1->text(), "Importar pessoas…");
    EscolheNoMenu(lista, lista->Importar1);
    QPointer<TfrmImportaPessoas> janela = principal->findChild<TfrmImportaPessoas*>();
    ASSERT_FALSE(janela.isNull());
    ASSERT_TRUE(AtivaJanela(janela));

    ASSERT_EQ(janela->cbColunas.size(), 7);
    EXPECT_EQ(janela->Mapeamento(),
              QStringList({"razaoSocial", "grupo", "tipo", "cpfCnpj", "", "cidade", "uf"}));
    EXPECT_EQ(janela->tblPrevia->rowCount(), 3);
    EXPECT_EQ(janela->tblPrevia->item(1, 0)->text(), "BRUNO COSTA");
    ASSERT_EQ(janela->tblRecusadas->rowCount(), 1);
    EXPECT_EQ(janela->tblRecusadas->item(0, 0)->text(), "4");
    EXPECT_EQ(janela->tblRecusadas->item(0, 1)->text(), "Cidade não encontrada: Atlântida/SP.");
    EXPECT_EQ(janela->lblResumo->text(), "2 linhas aceitas para importar, 1 recusada.");

    // "Apelido" fills the trade name: Tab to its list, then the keys pick the field.
    EXPECT_EQ(QApplication::focusWidget(), janela->cbColunas[0]);
    for (int i = 0; i < 4; ++i)
        Tecla(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), janela->cbColunas[4]);
    Tecla(Qt::Key_Home);
    while (janela->cbColunas[4]->currentData().toString() != "nomeFantasia" &&
           janela->cbColunas[4]->currentIndex() < janela->cbColunas[4]->count() - 1)
        Tecla(Qt::Key_Down);
    EXPECT_EQ(janela->Mapeamento()[4], "nomeFantasia");
    EXPECT_TRUE(janela->tblPrevia->horizontalHeaderItem(4)->text().endsWith("→ Nome Fantasia"));
    // The file names each person's group: the window's group is not asked for.
    EXPECT_FALSE(janela->cbGrupo->isEnabled());
    // An update takes the cells that hold a value only, and the option says so.
    EXPECT_EQ(janela->rbAtualizar->text(),
              "&Atualizar a pessoa com os dados do arquivo (célula vazia mantém o valor cadastrado)");
    Clica(janela->rbAtualizar);
    EXPECT_TRUE(janela->rbAtualizar->isChecked());

    const QString fotos = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    if (!fotos.isEmpty()) {
        QApplication::processEvents();
        EXPECT_TRUE(janela->grab().save(fotos + "/importacao-previa.png"));
    }

    caixas.answer(mb::IDYES);
    Clica(janela->BtnImportar);
    ProcessaLiberacoes();
    ASSERT_EQ(caixas.boxes.size(), 2) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text,
              "1 linha recusada ficará de fora (veja a lista).\rImportar as 2 linhas aceitas?");
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_YESNO | mb::MB_ICONQUESTION | mb::MB_DEFBUTTON2);
    EXPECT_EQ(caixas.boxes[1].text,
              "Importação concluída: 1 pessoa incluída, 1 atualizada, 0 linhas ignoradas por "
              "CPF/CNPJ já cadastrado, 1 recusada.");
    EXPECT_TRUE(janela.isNull());
    EXPECT_EQ(
        Linhas("SELECT idPessoa, razaoSocial, nomeFantasia, cpfCnpj, codCidade, idOperador FROM pessoas "
               "ORDER BY idPessoa"),
        QStringList(
            {"1|ALFA SISTEMAS|Alfa|11222333000181|3550308|7", "2|BRUNO COSTA|Bruno|52998224725|3509502|7"}));
    EXPECT_EQ(DM1->zqPessoas->RecordCount(), 2);
}

// The refused lines exported; the question about them is a real modal box over the import
// window: Enter answers its default, No, and nothing is written; the window stays for the mapping
// to be corrected.
TEST_F(ImportWindowTest, RefusedLinesExportAndEnterOnTheirQuestionImportsNothing) {
    const QString arquivo =
        Arquivo(QStringLiteral("Grupo;Razão Social;Cidade\r\nC;ALFA;Campinas\r\nC;BETA;Gotham\r\n").toUtf8());
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    ArquivoEscolhido escolha(arquivo);
    EscolheNoMenu(lista, lista->Importar1);
    QPointer<TfrmImportaPessoas> janela = principal->findChild<TfrmImportaPessoas*>();
    ASSERT_FALSE(janela.isNull());
    ASSERT_TRUE(AtivaJanela(janela));

    // The refused lines go out as a spreadsheet of their own, its owner's alone (they quote
    // documents and phones) whatever the umask, also when it replaces a file anyone could read.
    {
        const QString recusadas = pasta.filePath("recusadas.csv");
        {
            QFile antigo(recusadas);
            ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
            antigo.write("antigo");
            antigo.close();
            ASSERT_TRUE(QFile::setPermissions(recusadas, QFileDevice::Permissions(0x6666)));
        }
        ArquivoEscolhido outro(recusadas);
        const mode_t mascara = ::umask(0);
        Clica(janela->BtnExportar);
        ::umask(mascara);
        EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
        EXPECT_EQ(QFileInfo(recusadas).permissions() & 0x7777,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser);
        QFile f(recusadas);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(),
                  QStringLiteral("\uFEFFLinha;Motivo\r\n3;Cidade não encontrada: Gotham.\r\n").toUtf8());
    }

    TQtMessageBoxService qt;
    IMessageBoxService* roteiro = SetMessageBoxService(&qt);
    const auto volta = qScopeGuard([roteiro] { SetMessageBoxService(roteiro); });
    QString texto;
    QTimer espera;
    espera.setInterval(20);
    QObject::connect(&espera, &QTimer::timeout, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa || !caixa->isVisible())
            return;
        espera.stop();
        texto = caixa->text();
        EXPECT_TRUE(AtivaJanela(caixa));
        Tecla(Qt::Key_Return);
    });
    espera.start();
    Clica(janela->BtnImportar);
    ProcessaLiberacoes();
    EXPECT_EQ(texto, "1 linha recusada ficará de fora (veja a lista).\nImportar a linha aceita?");
    EXPECT_FALSE(janela.isNull());
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM pessoas"), "0");
    if (!janela.isNull())
        janela->close();
    ProcessaLiberacoes();
}

// "Cancelar" of the progress bar, clicked while the rows are being written: nothing of the file is
// kept, the user is told so, and the window stays.
TEST_F(ImportWindowTest, CancelOnTheProgressBarKeepsNothing) {
    QByteArray csv = "Grupo;Razão Social;Nome Fantasia\r\n";
    for (int i = 1; i <= 12000; ++i)
        csv += "C;PESSOA " + QByteArray::number(i) + ";" + QByteArray(40, 'x') + "\r\n";
    const QString arquivo = Arquivo(csv);
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    ArquivoEscolhido escolha(arquivo);
    EscolheNoMenu(lista, lista->Importar1);
    QPointer<TfrmImportaPessoas> janela = principal->findChild<TfrmImportaPessoas*>();
    ASSERT_FALSE(janela.isNull());
    ASSERT_TRUE(AtivaJanela(janela));
    EXPECT_EQ(janela->lblResumo->text(), "12000 linhas aceitas para importar, 0 recusadas.");

    bool cancelou = false;
    QTimer espera;
    espera.setInterval(5);
    QObject::connect(&espera, &QTimer::timeout, [&] {
        auto* barra = janela ? janela->findChild<QProgressDialog*>() : nullptr;
        if (!barra || !barra->isVisible())
            return;
        espera.stop();
        auto* botao = barra->findChild<QPushButton*>();
        ASSERT_NE(botao, nullptr);
        EXPECT_EQ(botao->text(), "Cancelar");
        Clica(botao);
        cancelou = true;
    });
    espera.start();
    Clica(janela->BtnImportar);
    ProcessaLiberacoes();
    EXPECT_TRUE(cancelou);
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, "Importação cancelada: nenhuma pessoa do arquivo foi gravada.");
    EXPECT_FALSE(janela.isNull());
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM pessoas"), "0");
    if (!janela.isNull())
        janela->close();
    ProcessaLiberacoes();
}

// A list exported as CSV and imported into a database without people gives the same people,
// texts with separators, quotes, line breaks, accents and formula signs included.
TEST_F(ImportWindowTest, ExportedListImportsAsTheSamePeople) {
    exec(raw(),
         QStringLiteral(
             "INSERT INTO pessoas (grupo, tipo, razaoSocial, nomeFantasia, cpfCnpj, rgIe, tel, cel, "
             "idOperador) "
             "VALUES ('C', 'J', 'Açougue; \"São\" João', 'Fantasia\\nem duas linhas', '%1', '123.456', "
             "'(11)3333-4444', '(11)98765-4321', 3), "
             "('F', 'F', '=SOMA(1;2)', NULL, '%2', NULL, NULL, NULL, 3), "
             "('T', 'J', '-Traço inicial', '@arroba', NULL, 'ISENTO', '(21)2222-3333', NULL, 3), "
             "('C', 'J', 'Mesmo documento', NULL, '%1', NULL, NULL, NULL, 3)")
             .arg(CnpjValido, CpfValido));
    const QStringList antes = Pessoas();
    TlstPessoas* lista = AbreLista();
    ASSERT_NE(lista, nullptr);
    const QString arquivo = pasta.filePath("Lista de Pessoas.csv");
    {
        ArquivoEscolhido escolha(arquivo);
        lista->actExportarCSV->trigger();
    }
    lista->close();
    ProcessaLiberacoes();
    exec(raw(), "DELETE FROM pessoas");

    TImportacaoPessoas imp = Importacao();
    const TArquivoCSV lido = LeArquivoCSV(arquivo);
    imp.Confere(lido, MapeamentoInicial(lido.cabecalho, imp.Campos()));
    EXPECT_TRUE(imp.Recusas().isEmpty()) << imp.Recusas().value(0).motivo.toStdString();
    EXPECT_EQ(imp.Importa(TRepetidos::Ignorar).inseridas, 4);
    EXPECT_EQ(Pessoas(), antes);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

} // namespace
} // namespace importacao
