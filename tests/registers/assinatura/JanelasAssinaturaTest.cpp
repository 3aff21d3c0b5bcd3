// The signing key and the licence files through the windows, as a person uses them: menus and
// buttons clicked, the passphrase typed into its boxes, the file dialogs answered.
#include "BancoAssinatura.h"
#include "data/UDM1.h"
#include "data/USenha.h"
#include "forms/DBGridEx.h"
#include "forms/UfrmHistorico.h"
#include "registers/UfrmChaveAssinatura.h"
#include "registers/UfrmRenovacoes.h"
#include "registers/UlstPessoas.h"
#include "support/Pessoa.h"
#include "vantoro_licenca.h"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace testsupport;

namespace assinatura {
namespace {

class JanelasAssinatura : public BancoAssinatura {
protected:
    // "Opções" > "Chave de assinatura…" of the modules list; the keys' window, shown and active.
    TfrmChaveAssinatura* JanelaDeChaves() {
        auto* modulos = Abre<TlstModulos>();
        EXPECT_NE(modulos, nullptr);
        if (!modulos)
            return nullptr;
        EscolheEmOpcoes(modulos->Opcoes1, modulos->ChaveAssinatura1);
        auto* janela = modulos->findChild<TfrmChaveAssinatura*>();
        EXPECT_NE(janela, nullptr) << Caixas();
        if (janela) {
            EXPECT_TRUE(AtivaJanela(janela));
        }
        return janela;
    }
    // "Opções" > "Emitir arquivo de licença…" of the licences list, on the customer current in the
    // people query.
    void EmiteDaLista() {
        auto* licencas = Janela<TlstLicencas>() ? Janela<TlstLicencas>() : Abre<TlstLicencas>();
        ASSERT_NE(licencas, nullptr);
        EscolheEmOpcoes(licencas->Opcoes1, licencas->EmitirArquivo1);
        Ativa();
    }
    // The history of the people list's current row: a right click on it through the window system,
    // then the grid menu's last item by the keys.
    TfrmHistorico* HistoricoDaPessoa(TlstPessoas* lista) {
        QWidget* area = lista->DBGridEx->viewport();
        const QPoint ponto = lista->DBGridEx->visualRect(lista->DBGridEx->currentIndex()).center();
        QTest::mouseClick(lista->window()->windowHandle(), Qt::RightButton, Qt::NoModifier,
                          area->mapTo(lista->window(), ponto));
        EXPECT_EQ(QApplication::activePopupWidget(), lista->MenuGrade);
        Tecla(Qt::Key_Up);
        Tecla(Qt::Key_Return);
        QApplication::processEvents();
        return lista->findChild<TfrmHistorico*>();
    }
    int VezesPerguntado() const { return static_cast<int>(dialogos->perguntas.size()); }
};

// The whole path: a key made and its public key exported from the modules list, A's file issued
// from her licences list, the file checked with the exported key alone, and the issue in her
// history.
TEST_F(JanelasAssinatura, AKeyMadeAndExportedThenAFileIssuedFromTheListVerifiesWithIt) {
    TfrmChaveAssinatura* janela = JanelaDeChaves();
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(janela->tblChaves->rowCount(), 0);
    EXPECT_FALSE(janela->BtnExportar->isEnabled());

    NaFrase({Frase, Frase});
    Clica(janela->BtnCriar);
    ProcessaLiberacoes();
    const QString id = Valor("SELECT chave FROM chavesAssinatura");
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, "Chave de assinatura " + id + " criada.");
    ASSERT_EQ(janela->tblChaves->rowCount(), 1);
    EXPECT_EQ(janela->tblChaves->item(0, 0)->text(), id);
    EXPECT_EQ(janela->tblChaves->item(0, 2)->text(), "ANA");

    const QString pub = Pasta().filePath("vantoro.pub");
    dialogos->respostas.push_back(pub);
    Clica(janela->BtnExportar);
    EXPECT_EQ(dialogos->perguntas.value(0), "arquivo: Exportar chave pública | vantoro-" + id + ".pub");
    const QByteArray texto = Le(pub);
    ASSERT_EQ(texto.size(), 45) << texto.toStdString();
    ASSERT_TRUE(texto.endsWith('\n'));
    const QByteArray publica = QByteArray::fromBase64(texto.trimmed());
    EXPECT_EQ(IdCalculado(publica), id);
    EXPECT_EQ(janela->tblChaves->item(0, 3)->text(), QString::fromLatin1(texto.trimmed()));
    Clica(janela->BtnFechar);
    ProcessaLiberacoes();

    const QString arquivo = Pasta().filePath("alfa.txt");
    dialogos->respostas.push_back(arquivo);
    NaFrase({Frase});
    EmiteDaLista();
    EXPECT_EQ(dialogos->perguntas.value(1),
              "arquivo: Emitir arquivo de licença | licenca-11222333000181.txt");
    const Lido lido = LeLicenca(Le(arquivo), publica);
    ASSERT_EQ(lido.erro, "") << Caixas();
    EXPECT_EQ(lido.emissao, "2031-03-14");
    EXPECT_EQ(lido.corpo, CorpoDeA);
    EXPECT_EQ(caixas.boxes.last().text,
              "Arquivo de licença nº " + lido.numero + " gravado em " + arquivo + ".");
    EXPECT_EQ(Registros(), QStringList{lido.numero + "|1|11.222.333/0001-81|2031-03-14|" + id + "|7"});

    // The vendor's verifier, given the exported key file, answers as a product asks.
    vantoro_licenca_chave confiada;
    ASSERT_EQ(vantoro_licenca_chave_de_arquivo(&confiada, QFile::encodeName(pub).constData()), 0);
    const QByteArray bytes = Le(arquivo);
    vantoro_licenca licenca;
    ASSERT_EQ(
        vantoro_licenca_abrir(&licenca, bytes.constData(), static_cast<size_t>(bytes.size()), &confiada, 1),
        VANTORO_LICENCA_VALIDA);
    EXPECT_EQ(QString::number(licenca.numero), lido.numero);
    struct Pergunta {
        const char* serial;
        const char* modulo;
        vantoro_licenca_data dia;
        vantoro_licenca_resultado resposta;
    };
    const Pergunta perguntas[] = {
        {"SN-200", "FIN", {2032, 1, 9}, VANTORO_LICENCA_VALIDA},
        {"SN-200", "FIN", {2032, 1, 10}, VANTORO_LICENCA_MODULO_VENCIDO},
        {"SN-100", "EST", {2031, 6, 29}, VANTORO_LICENCA_VALIDA},
        {"SN-100", "NFE", {2031, 3, 14}, VANTORO_LICENCA_MODULO_FORA},
        {"SN-900", "FIN", {2031, 3, 14}, VANTORO_LICENCA_MAQUINA_FORA},
    };
    for (const Pergunta& p : perguntas)
        EXPECT_EQ(vantoro_licenca_consultar(&licenca, p.serial, p.modulo, p.dia, nullptr), p.resposta)
            << p.serial << " " << p.modulo << " " << p.dia.ano << "-" << p.dia.mes << "-" << p.dia.dia;

    // In her history, newest first: the file, then an earlier change of her record.
    exec(raw(), "INSERT INTO historico (tabela, chave, evento, ordem, operacao, idOperador, dataHora, campo, "
                "valorAntigo, valorNovo) VALUES ('pessoas', '1', 1000000, 4, 'A', 7, '2001-09-09 01:46:40', "
                "'razaoSocial', 'ALFA LTDA', 'ALFA SISTEMAS LTDA')");
    auto* pessoas = Abre<TlstPessoas>();
    ASSERT_NE(pessoas, nullptr);
    Seleciona(ClienteA);
    TfrmHistorico* historico = HistoricoDaPessoa(pessoas);
    ASSERT_NE(historico, nullptr) << Caixas();
    TDataSet& q = *historico->zqHistorico;
    QStringList linhas;
    for (q.First(); !q.Eof(); q.Next())
        linhas << QStringList{q.FieldByName("operacao").Text(), q.FieldByName("operador").Text(),
                              q.FieldByName("campo").Text(), q.FieldByName("valorAntigo").Text(),
                              q.FieldByName("valorNovo").Text()}
                      .join('|');
    EXPECT_EQ(linhas, QStringList({"Emissão|ANA|(arquivo de licença)||nº " + lido.numero + ", chave " + id +
                                       ", SHA-256 " + Valor("SELECT sha256 FROM arquivosLicenca"),
                                   "Alteração|ANA|Razão Social|ALFA LTDA|ALFA SISTEMAS LTDA"}));
    EXPECT_EQ(Valor("SELECT DATE_FORMAT(dataHora, '%d/%m/%Y %H:%i:%s') FROM arquivosLicenca"),
              historico->zqHistorico->Locate("operacao", "Emissão") ? q.FieldByName("dataHora").Text()
                                                                    : QString());
    historico->close();
}

TEST_F(JanelasAssinatura, AWrongPassphraseSignsNothingAndWritesNothing) {
    CriaChave();
    const QString arquivo = Pasta().filePath("alfa.txt");
    dialogos->respostas.push_back(arquivo);
    NaFrase({QStringLiteral("cavalo correto bateria")});
    EmiteDaLista();
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text, "Frase-senha incorreta: nenhum arquivo foi assinado.");
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(Registros(), QStringList());

    // Cancelled at the passphrase: nothing either, and nothing said.
    dialogos->respostas.push_back(arquivo);
    NaFrase({Frase}, false);
    EmiteDaLista();
    EXPECT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_FALSE(QFile::exists(arquivo));
    EXPECT_EQ(Registros(), QStringList());
}

// The two boxes must agree and be long enough; a refusal keeps the window open for another try.
TEST_F(JanelasAssinatura, ANewKeysPassphraseIsTypedTwiceAndLongEnough) {
    TfrmChaveAssinatura* janela = JanelaDeChaves();
    ASSERT_NE(janela, nullptr);
    NaFrase(QList<QStringList>{{Frase, Frase + "x"},
                               {QStringLiteral("curta"), QStringLiteral("curta")},
                               {Frase, Frase}},
            false);
    Clica(janela->BtnCriar);
    ProcessaLiberacoes();
    QStringList textos;
    for (const auto& c : caixas.boxes)
        textos << c.text;
    EXPECT_EQ(textos, QStringList({"As duas frases-senha digitadas são diferentes.",
                                   "A frase-senha deve ter ao menos 12 caracteres."}));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM chavesAssinatura"), "0");
}

TEST_F(JanelasAssinatura, AnOperatorWhoseGroupMayNotUseGrupoDeAcessoCannotMakeAKey) {
    IdOperadorLogado = QString::number(Vendedor);
    TfrmChaveAssinatura* janela = JanelaDeChaves();
    ASSERT_NE(janela, nullptr);
    {
        const SemFrase semFrase;
        Clica(janela->BtnCriar);
        ProcessaLiberacoes();
    }
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(
        caixas.boxes[0].text,
        "Somente um operador cujo grupo pode usar \"Grupo de Acesso\" pode criar a chave de assinatura.");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM chavesAssinatura"), "0");
}

// Who cannot have a file is told so before a file or the passphrase is asked for.
TEST_F(JanelasAssinatura, ACustomerWithoutAMachineOrALicenceInForceIsToldAndGetsNoFile) {
    CriaChave();
    exec(raw(), "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) VALUES "
                "(4, 'NFE', '2031-03-01', '2031-03-01', 12)");
    DM1->zqPessoas->Refresh();
    struct Caso {
        int idPessoa;
        QString texto;
    };
    const std::vector<Caso> casos{
        {ClienteB,
         "O cliente BETA COMERCIO LTDA não tem licença em vigor.\rNenhum arquivo de licença foi emitido."},
        {ClienteD,
         "O cliente DELTA LTDA não tem máquina cadastrada.\rNenhum arquivo de licença foi emitido."},
    };
    const SemFrase semFrase;
    for (const Caso& c : casos) {
        caixas.boxes.clear();
        Seleciona(c.idPessoa);
        EmiteDaLista();
        ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
        EXPECT_EQ(caixas.boxes[0].text, c.texto);
        EXPECT_EQ(caixas.boxes[0].caption, "Emitir arquivo de licença");
        EXPECT_EQ(VezesPerguntado(), 0);
    }
    EXPECT_EQ(Registros(), QStringList());
}

TEST_F(JanelasAssinatura, WithoutAKeyTheListSaysWhereToMakeOne) {
    const SemFrase semFrase;
    EmiteDaLista();
    ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text,
              "Não existe chave de assinatura. Crie uma em Módulos, menu Opções, \"Chave de assinatura…\".");
    EXPECT_EQ(VezesPerguntado(), 0);
}

// A second key from the window: asked first, listed on top, and the files it signs verify with it
// while an older file still verifies with the first.
TEST_F(JanelasAssinatura, ASecondKeyIsAskedForAndSignsTheFilesAfterIt) {
    const TChaveAssinatura primeira = CriaChave();
    const QByteArray antigo = Le(EmiteA(Frase, "antigo.txt"));
    TfrmChaveAssinatura* janela = JanelaDeChaves();
    ASSERT_NE(janela, nullptr);
    const QString segundaFrase = QStringLiteral("uma segunda frase-senha");
    // No to the question first: nothing is made.
    {
        const SemFrase semFrase;
        Clica(janela->BtnCriar);
        ProcessaLiberacoes();
    }
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_TRUE(caixas.boxes[0].text.startsWith("Já existe uma chave de assinatura. Criar uma nova?"));
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONQUESTION | mb::MB_YESNO | mb::MB_DEFBUTTON2);
    caixas.answer(mb::IDYES);
    NaFrase({segundaFrase, segundaFrase});
    Clica(janela->BtnCriar);
    ProcessaLiberacoes();
    ASSERT_EQ(janela->tblChaves->rowCount(), 2) << Caixas();
    const QString segunda = janela->tblChaves->item(0, 0)->text();
    EXPECT_EQ(janela->tblChaves->item(1, 0)->text(), primeira.id);
    const QByteArray publica = QByteArray::fromBase64(janela->tblChaves->item(0, 3)->text().toLatin1());
    janela->close();

    const QString arquivo = Pasta().filePath("novo.txt");
    dialogos->respostas.push_back(arquivo);
    NaFrase({segundaFrase});
    EmiteDaLista();
    const Lido novo = LeLicenca(Le(arquivo), publica);
    EXPECT_EQ(novo.erro, "") << Caixas();
    EXPECT_EQ(novo.chave, segunda);
    EXPECT_EQ(LeLicenca(antigo, primeira.publica).erro, "");
    EXPECT_EQ(LeLicenca(antigo, publica).erro, "chave desconhecida");
}

// From "Licenças a vencer": the rows picked with the mouse (Ctrl adds a row), one file per customer
// into the folder chosen; a customer who cannot have one is named first and left out.
TEST_F(JanelasAssinatura, FromTheRenewalsTheCustomersOfTheRowsSelectedGetAFileEach) {
    const TChaveAssinatura chave = CriaChave();
    // D's licence ends on 01/04/2031; with the window's 30 days it is listed beside A's NFE (ending
    // today) and B's (long expired, so B has nothing in force).
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial) VALUES (4, 'SN-D')");
    exec(raw(), "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade) VALUES "
                "(4, 'NFE', '2030-04-01', '2030-04-01', 12)");
    auto* janela = Abre<TfrmRenovacoes>();
    ASSERT_NE(janela, nullptr);
    TDataSet& q = *janela->zqRenovacoes;
    QStringList listados;
    for (int linha = 0; linha < q.ViewRowCount(); ++linha)
        listados << q.TextAt(linha, q.FieldByName("razaoSocial"));
    ASSERT_EQ(listados, QStringList({"BETA COMERCIO LTDA", "ALFA SISTEMAS LTDA", "DELTA LTDA"}));
    TDBGrid* grade = janela->DBGridEx;
    const auto clicaLinha = [grade](int linha, Qt::KeyboardModifiers teclas) {
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, teclas,
                          grade->visualRect(grade->model()->index(linha, 1)).center());
        QApplication::processEvents();
    };
    clicaLinha(1, Qt::NoModifier);
    clicaLinha(2, Qt::ControlModifier);
    clicaLinha(0, Qt::ControlModifier);
    EXPECT_EQ(janela->DBGridEx->LinhasSelecionadas(), QList<int>({0, 1, 2}));

    caixas.answer(mb::IDYES);
    dialogos->respostas.push_back(pasta.path());
    NaFrase({Frase});
    EscolheEmOpcoes(janela->Opcoes1, janela->EmitirArquivo1);
    Ativa();
    ASSERT_EQ(caixas.boxes.size(), 2) << Caixas();
    EXPECT_EQ(caixas.boxes[0].text,
              "O cliente BETA COMERCIO LTDA não tem licença em vigor.\rEmitir os arquivos dos "
              "outros 2 clientes?");
    EXPECT_EQ(dialogos->perguntas, QStringList{"pasta: Pasta dos arquivos de licença"});
    const QStringList arquivos = Pasta().entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(arquivos.size(), 2) << Caixas();
    EXPECT_EQ(caixas.boxes[1].text, "2 arquivos de licença gravados em " + pasta.path() + ".");
    const QStringList numeros = Linhas("SELECT numero FROM arquivosLicenca ORDER BY idPessoa");
    ASSERT_EQ(numeros.size(), 2);
    EXPECT_EQ(arquivos, QStringList({"licenca-11222333000181-" + numeros[0] + ".txt",
                                     "licenca-33444555000166-" + numeros[1] + ".txt"}));
    const Lido a = LeLicenca(Le(Pasta().filePath(arquivos[0])), chave.publica);
    EXPECT_EQ(a.erro, "");
    EXPECT_EQ(a.corpo, CorpoDeA);
    const Lido d = LeLicenca(Le(Pasta().filePath(arquivos[1])), chave.publica);
    EXPECT_EQ(d.erro, "");
    EXPECT_EQ(d.corpo.last(), "modulo: 2031-04-01 NFE");
}

} // namespace
} // namespace assinatura
