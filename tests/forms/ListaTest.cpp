/*
 * Drives the list windows over a real database and checks what each action does to the query, to
 * the message boxes shown and to the stored rows. Rows are put in through the raw connection
 * before a list opens, so its first read already has them. Answers to questions and prompts are
 * queued before the click or key that asks for them, since the action runs straight through. The
 * results are then read from the shared query, from the boxes and prompts recorded by the fixture,
 * and from the tables through Linhas and Valor. The later tests use the data module's own queries,
 * a real modal box and the painted pixels.
 */
#include "JanelasTeste.h"
#include "data/UImportaPessoas.h"
#include "data/UQuery.h"
#include "forms/UExportacao.h"
#include "platform/ui/UMessageBoxQt.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace testsupport;

namespace {

const QString Aviso = QStringLiteral("Aviso");
const QString Erro = QStringLiteral("Erro");

// The view column of a field, or -1.
int Coluna(TDBGrid* grade, const QString& campo) {
    // Column 0 is passed over, so the search starts at 1. A column may have no field, hence the
    // null test before its name is read.
    for (int c = 1; c < grade->model()->columnCount(); ++c)
        if (TField* f = grade->ColumnField(c); f && f->FieldName() == campo)
            return c;
    // ClicaTitulo turns the -1 into a test failure. Where Coluna is used directly, the -1 gives an
    // invalid model index, whose text is empty.
    return -1;
}

// It returns void because the ASSERT inside needs that. A failure there ends only this helper, and
// the calling test goes on without the click.
void ClicaTitulo(TDBGrid* grade, const QString& campo) {
    const int c = Coluna(grade, campo);
    ASSERT_GE(c, 0) << campo.toStdString();
    QHeaderView* titulos = grade->horizontalHeader();
    // The position is counted from the visible part of the header, so it follows horizontal
    // scrolling. The point is 4 pixels inside the column's left edge at half height; a column
    // scrolled out of view would put it outside the viewport.
    Clica(titulos->viewport(), QPoint(titulos->sectionViewportPosition(c) + 4, titulos->height() / 2));
}

class TlstBaseTest : public BancoJanelas {
protected:
    // The names in the query's present order. It walks the shared query itself, so the current
    // record is lost: the cursor ends after the last row, and a test that needs a given record
    // must move there again.
    QStringList Nomes() {
        QStringList nomes;
        for (zqItens->First(); !zqItens->Eof(); zqItens->Next())
            nomes << zqItens->FieldByName("nome").AsString();
        return nomes;
    }
};

// The three extra rows have accents in different places and take the codes 5 to 7, so that code 9
// is still a value which is not found.
TEST_F(TlstBaseTest, BuscarNeedsTitleClickFindsPrefixInAnyColumnAsPeopleType) {
    exec(raw(), "INSERT INTO itens (idItem, nome) VALUES (5, 'GESTÃO'), (6, 'Ação Fiscal'), (7, 'Pão')");
    TlstItens* lista = Abre<TlstItens>();
    ASSERT_NE(lista, nullptr);
    // No title has been clicked yet, so there is no column to search: the warning comes in place
    // of the prompt.
    BotaoDe(lista->actBuscar)->click();
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, "Selecione a coluna pela qual\rdeseja localizar um registro.");
    EXPECT_EQ(caixas.boxes[0].caption, Aviso);
    EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONINFORMATION);

    // Case and accents aside, as people type; the first column is searched like the others.
    const struct {
        const char* campo;
        // The column's title as the prompt shows it, which is not the field's name: idItem is
        // asked for as "Código".
        const char* pergunta;
        const char* digitado;
        const char* esperado; // the current record's name afterwards
        // Whether a row matches. A miss must leave the current record alone, so its esperado is
        // the name the case before it ended on.
        bool achou;
    } casos[] = {
        {"idItem", "Código", "4", "Alfabeto", true}, {"idItem", "Código", "9", "Alfabeto", false},
        {"nome", "Nome", "BE", "beta", true},        {"nome", "Nome", "alfab", "Alfabeto", true},
        {"nome", "Nome", "eta", "Alfabeto", false},  {"nome", "Nome", "gAm", "GAMA", true},
        {"nome", "Nome", "gestao", "GESTÃO", true},  {"nome", "Nome", "acao f", "Ação Fiscal", true},
        {"nome", "Nome", "PÃO", "Pão", true},        {"nome", "Nome", "Gestãx", "Pão", false},
    };
    // The cases share one list and depend on their order. "alfab" stops on Alfabeto; "eta" is
    // inside "beta" but does not begin it, so nothing is found and Alfabeto stays current. In the
    // same way "Gestãx" stays on the "Pão" of the case before.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        // Click only when the column changes, which happens twice: before "4" and before "BE". The
        // other cases search with the column already chosen.
        if (lista->CampoLocalizar != QLatin1String(c.campo))
            ClicaTitulo(lista->DBGridEx, c.campo);
        // Forgets the box of an earlier miss, so that the count of one below belongs to this case.
        caixas.boxes.clear();
        // The prompt opens while F3 is being handled, so its answer has to be waiting by then.
        entradas.respostas.push_back(QString::fromUtf8(c.digitado));
        lista->DBGridEx->setFocus();
        Tecla(Qt::Key_F3);
        EXPECT_EQ(entradas.perguntas.last(),
                  QStringLiteral("Localizar|%1|").arg(QString::fromUtf8(c.pergunta)));
        EXPECT_EQ(zqItens->FieldByName("nome").AsString(), QString::fromUtf8(c.esperado));
        if (c.achou) {
            EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
        } else {
            ASSERT_EQ(caixas.boxes.size(), 1);
            EXPECT_EQ(caixas.boxes[0].text, "Valor não encontrado.");
            EXPECT_EQ(caixas.boxes[0].caption, Aviso);
            EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
        }
    }
}

// The query keeps a line of its SQL, number 7, for the order chosen by a title click. A repeated
// click keeps the order ascending instead of turning it round.
TEST_F(TlstBaseTest, TitleClickSortsAscendingEachTimeLookupByItsKey) {
    TlstItens* lista = Abre<TlstItens>();
    ClicaTitulo(lista->DBGridEx, "nome");
    EXPECT_EQ(zqItens->SQL()[7], "ORDER BY nome");
    // The order ignores case: "beta" comes before "GAMA", though by character codes the capital G
    // would come first.
    EXPECT_EQ(Nomes(), QStringList({"Alfa", "Alfabeto", "beta", "GAMA"}));
    // Leaves the first row, so that the second click on the same title starts from another record.
    zqItens->Last();
    ClicaTitulo(lista->DBGridEx, "nome");
    EXPECT_EQ(Nomes(), QStringList({"Alfa", "Alfabeto", "beta", "GAMA"}));
    // Nomes left the cursor past the end. Record numbers start at 1, unlike the grid's rows, which
    // start at 0.
    zqItens->First();
    EXPECT_EQ(zqItens->RecNo(), 1);

    // The column shows a lookup, so the search keeps the name grupo while the server sorts by the
    // key idGrupo. The server puts nulls first in ascending order, which brings Alfabeto, the item
    // without a group, to the top.
    ClicaTitulo(lista->DBGridEx, "grupo");
    EXPECT_EQ(lista->CampoLocalizar, "grupo");
    EXPECT_EQ(zqItens->SQL()[7], "ORDER BY idGrupo");
    EXPECT_EQ(zqItens->FieldByName("nome").AsString(), "Alfabeto"); // the null group first
}

TEST_F(TlstBaseTest, ATitleClickWhileTheRecordIsEditedChangesNothing) {
    TlstItens* lista = Abre<TlstItens>();
    BotaoDe(lista->actEditar)->click();
    ASSERT_NE(Janela<TfchItens>(), nullptr);
    ASSERT_EQ(zqItens->State(), dsEdit);
    // The title's handler is called directly with the field, with the record window open, so the
    // refusal is seen in the handler itself and does not hang on a mouse click reaching the grid.
    lista->DBGridExTitleClick(zqItens->FindField("nome"));
    EXPECT_EQ(lista->CampoLocalizar, "");
    EXPECT_EQ(zqItens->SQL()[7], "");
    // Still dsEdit: the edit in progress was neither posted nor dropped by a new read.
    EXPECT_EQ(zqItens->State(), dsEdit);
}

// The same table through the read-only query: each of the three commands must answer with its own
// error box and leave the query browsing.
TEST_F(TlstBaseTest, AReadOnlyQueryRefusesAddEditAndDelete) {
    TlstItensLeitura* lista = Abre<TlstItensLeitura>();
    ASSERT_TRUE(zrqItens->Active());
    const struct {
        QPushButton* botao;
        const char* mensagem;
    } casos[] = {{BotaoDe(lista->actAdicionar), "Não é possivel inserir registros"},
                 {BotaoDe(lista->actEditar), "Não é possivel editar registros"},
                 {BotaoDe(lista->actApagar), "Não é possivel Apagar registros"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        caixas.boxes.clear();
        c.botao->click();
        ASSERT_EQ(caixas.boxes.size(), 1);
        EXPECT_EQ(caixas.boxes[0].text, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(caixas.boxes[0].caption, Erro);
        EXPECT_EQ(caixas.boxes[0].flags, mb::MB_ICONERROR);
        EXPECT_EQ(zrqItens->State(), dsBrowse);
    }
    // Counted in the table and not in the query, to show that nothing was written. Linhas gives
    // its rows as text, hence "4" in quotes.
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM itens"), QStringList{"4"});
}

TEST_F(TlstBaseTest, EmptyListRefusesEditDeleteByButtonKeyDblClick) {
    // Emptied before the list opens, so that its first read finds no row.
    exec(raw(), "DELETE FROM itens");
    TlstItens* lista = Abre<TlstItens>();
    // The two ways to edit and the double click share this message; the button and the key that
    // delete share the other one.
    const QString semRegistro = QStringLiteral("Não existe registro para exibir.");
    const QString vazia = QStringLiteral("A tabela não possui registros.");
    const struct {
        const char* como;
        std::function<void()> faz;
        QString mensagem;
    } casos[] = {
        {"Editar", [&] { Clica(BotaoDe(lista->actEditar)); }, semRegistro},
        {"F2", [&] { Tecla(Qt::Key_F2); }, semRegistro},
        {"double click", [&] { ClicaDuplo(lista->DBGridEx->viewport(), QPoint(30, 5)); }, semRegistro},
        {"Apagar", [&] { Clica(BotaoDe(lista->actApagar)); }, vazia},
        {"Delete in the grid",
         [&] {
             // Delete acts only with the focus in the grid, so the focus is set here and not left
             // to the case before.
             lista->DBGridEx->setFocus();
             Tecla(Qt::Key_Delete);
         },
         vazia},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        caixas.boxes.clear();
        // Work waiting on the connection: the delete's commit makes it visible to others.
        zqItens->Connection()->ExecuteDirect(
            QStringLiteral("INSERT INTO gruposItem VALUES (%1, 'x')").arg(10 + int(&c - casos)));
        // A row is pending on the query's connection at this point, with its own key in each case:
        // 10 for the first, 14 for the fifth.
        c.faz();
        ASSERT_EQ(caixas.boxes.size(), 1) << Caixas();
        EXPECT_EQ(caixas.boxes[0].text, c.mensagem);
        EXPECT_EQ(zqItens->State(), dsBrowse);
        EXPECT_EQ(Janela<TfchItens>(), nullptr);
        // The message tells the two kinds of case apart: vazia is expected only from the two that
        // delete.
        const bool apagar = c.mensagem == vazia;
        // The count has to come from outside the query's transaction. After an edit it sees 0
        // pending rows, so the comparison is true and apagar is false; after a delete it sees 1,
        // so the comparison is false and apagar is true. Even a refused delete commits what was
        // waiting.
        EXPECT_EQ(Linhas("SELECT COUNT(*) FROM gruposItem WHERE idGrupo >= 10") == QStringList{"0"}, !apagar)
            << "committed only by a delete";
        // Ends the transaction that an edit case leaves open. Until then the other connection
        // could not remove the row, and it would be in the way of the next case's count.
        zqItens->Connection()->Commit();
        exec(raw(), "DELETE FROM gruposItem WHERE idGrupo >= 10");
    }
}

TEST_F(TlstBaseTest, DeleteAsksRemovesCommitsAndIsIgnoredOutsideTheGrid) {
    TlstItens* lista = Abre<TlstItens>();
    // With the focus on a button the key must not even ask.
    BotaoDe(lista->actEditar)->setFocus();
    Tecla(Qt::Key_Delete);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();

    lista->DBGridEx->setFocus();
    // A row other than the first, to show that the current record goes and not simply the top one.
    zqItens->Locate("nome", "GAMA");
    // Queued before the key, because the question is asked while the key is handled.
    caixas.answer(mb::IDYES);
    Tecla(Qt::Key_Delete);
    ASSERT_EQ(caixas.boxes.size(), 1);
    EXPECT_EQ(caixas.boxes[0].text, "Deseja apagar o registro atual?");
    // The table itself has lost GAMA, and the query below shows 3 rows without being opened again
    // by the test.
    EXPECT_EQ(Linhas("SELECT nome FROM itens ORDER BY idItem"), QStringList({"Alfa", "beta", "Alfabeto"}));
    EXPECT_EQ(zqItens->RecordCount(), 3);
}

TEST_F(TlstBaseTest, KeysActOnceEnterClosesInsertAddsEscDoesNothing) {
    TlstItens* lista = Abre<TlstItens>();
    lista->DBGridEx->setFocus();
    // The list has just four rows and no read is left to stop, so Esc has nothing to do and must
    // not close the window.
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(Janela<TlstItens>(), lista);
    EXPECT_TRUE(caixas.boxes.isEmpty());

    Tecla(Qt::Key_Insert);
    ASSERT_EQ(zqItens->State(), dsInsert);
    // The record being added is not counted until it is posted.
    EXPECT_EQ(zqItens->RecordCount(), 4);
    // One press, one record window: a key handled by both the grid and the window would open two.
    EXPECT_EQ(pai->findChildren<TfchItens*>().size(), 1);
    BotaoDe(Janela<TfchItens>()->actCancelar)->click();
    ProcessaLiberacoes();
    EXPECT_EQ(zqItens->State(), dsBrowse);
    EXPECT_EQ(zqItens->RecordCount(), 4);

    // Makes the window active again after the record window has gone, so that the next key has
    // somewhere to land.
    Ativa();
    lista->DBGridEx->setFocus();
    int fechamentos = 0;
    // Counts on destroyed, which comes only when the window is released, so the count is read
    // after ProcessaLiberacoes. The window must go exactly once.
    QObject::connect(lista, &QObject::destroyed, [&] { ++fechamentos; });
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    EXPECT_EQ(fechamentos, 1);
    EXPECT_EQ(Janela<TlstItens>(), nullptr);
    EXPECT_TRUE(caixas.boxes.isEmpty()) << Caixas();
}

TEST_F(TlstBaseTest, ClosingPutsTheQueryBackAndTheNextListStartsUnfiltered) {
    TlstItens* lista = Abre<TlstItens>();
    ClicaTitulo(lista->DBGridEx, "nome");
    // With true the narrower result is there at once: 2 of the 4 items are in group 1.
    SQLAddWhere(*zqItens, "i.idGrupo = 1", true);
    EXPECT_EQ(zqItens->RecordCount(), 2);
    Clica(BotaoDe(lista->actSair));
    ProcessaLiberacoes();
    EXPECT_FALSE(zqItens->Active());
    // Three lines of the SQL must be back as they were: 5 without the added condition, 6 with the
    // query's own order, 7 without the order of the title click.
    EXPECT_EQ(zqItens->SQL()[5], "");
    EXPECT_EQ(zqItens->SQL()[6], "ORDER BY i.idItem");
    EXPECT_EQ(zqItens->SQL()[7], "");

    // A new window over the same shared query. A condition left behind by the first would show
    // here as 2 rows instead of 4.
    lista = Abre<TlstItens>();
    EXPECT_EQ(lista->CampoLocalizar, "");
    EXPECT_EQ(zqItens->RecordCount(), 4);
    EXPECT_EQ(Nomes().first(), "Alfa");
}

TEST_F(TlstBaseTest, ZebraRowsAndSelectedCellInTheSelectionColour) {
    TlstItens* lista = Abre<TlstItens>();
    TDBGridEx* grade = lista->DBGridEx;
    // Colours no theme shares, so that each pixel tells which one painted it; the button text
    // differs from the highlighted text, as on dark and high-contrast themes.
    QPalette cores = grade->palette();
    // The four colours differ in hue, which the pixel tests below rely on: blue background, yellow
    // selected text, red button text, green text in the other rows.
    cores.setColor(QPalette::Highlight, QColor(0, 0, 128));
    cores.setColor(QPalette::HighlightedText, QColor(255, 255, 0));
    cores.setColor(QPalette::ButtonText, QColor(255, 0, 0));
    cores.setColor(QPalette::Text, QColor(0, 128, 0));
    grade->setPalette(cores);
    grade->SetCorZebrado(QColor(250, 240, 200));
    const int coluna = Coluna(grade, "nome");
    grade->setFocus();
    // Row 2 of the grid is record 3. Being an even row it would have the zebra colour, so it also
    // shows that the selection wins over the stripe.
    Clica(grade->viewport(), grade->visualRect(grade->model()->index(2, coluna)).center());
    ASSERT_EQ(zqItens->RecNo(), 3);
    // One picture for all the checks, taken after the palette, the stripe and the selection are
    // set.
    const QImage imagem = grade->viewport()->grab().toImage();
    const auto celula = [&](int linha) { return grade->visualRect(grade->model()->index(linha, coluna)); };
    const auto cor = [&](int linha) {
        const QRect r = celula(linha);
        // Sampled near the right edge at half height, where these short names do not reach, so the
        // pixel is background.
        return QColor(imagem.pixel(r.right() - 4, r.center().y()));
    };
    // The text's pixels, told apart by their hue (the edges of the glyphs are blends).
    const auto textos = [&](int linha, const std::function<bool(const QColor&)>& de) {
        // Three pixels are cut off each side, to keep grid lines and the focus frame out of the
        // count.
        const QRect r = celula(linha).adjusted(3, 3, -3, -3);
        int achados = 0;
        // Both loops include their end, because right() and bottom() of a QRect are still inside
        // it.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                achados += de(QColor(imagem.pixel(x, y)));
        return achados;
    };
    // The limits leave room for blended edges but not for the backgrounds: the stripe (250, 240,
    // 200) is red and green enough for yellow, but its blue of 200 is over the limit of 100.
    const auto amarelo = [](const QColor& c) { return c.red() > 150 && c.green() > 150 && c.blue() < 100; };
    const auto vermelho = [](const QColor& c) { return c.red() > 150 && c.green() < 80; };
    // Compares channels instead of fixed levels: green text half blended into white is about (127,
    // 191, 127), and 191 is still more than 40 above the others.
    const auto verde = [](const QColor& c) { return c.green() > c.red() + 40 && c.green() > c.blue() + 40; };
    EXPECT_EQ(cor(0), QColor(250, 240, 200));
    EXPECT_EQ(cor(1), cores.color(QPalette::Base));
    EXPECT_EQ(cor(3), cores.color(QPalette::Base));
    const QColor selecao = cor(2);
    // The distance from (0, 0, 128), added over the three channels. A pixel of (2, 2, 136) gives 8
    // + 2 + 2 = 12 and just passes, which allows for a slight tint from the frame.
    EXPECT_LE(std::abs(selecao.blue() - 128) + selecao.red() + selecao.green(), 12)
        << "the selection colour, under the focus frame: " << qPrintable(selecao.name());
    EXPECT_GT(textos(2, amarelo), 5) << "selected text in the highlighted-text colour";
    EXPECT_EQ(textos(2, vermelho), 0) << "never in the button-text colour";
    EXPECT_GT(textos(1, verde), 5) << "other rows in the text colour";
    // The default zebra colour is the tooltip background.
    EXPECT_EQ(TDBGridEx().CorZebrado(), QApplication::palette().color(QPalette::ToolTipBase));
}

TEST_F(TlstBaseTest, ARealQueryOfTheDataModuleListsAndSearchesItsRows) {
    exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual) VALUES ('FIN', 'Financeiro', 1200), "
                "('EST', 'Estoque', 900)");
    TlstModulosTeste* lista = Abre<TlstModulosTeste>();
    ASSERT_TRUE(DM1->zqModulos->Active());
    EXPECT_EQ(lista->DBGridEx->model()->rowCount(), 2);
    ClicaTitulo(lista->DBGridEx, "codModulo");
    // Typed in small letters, though the code is stored as FIN.
    entradas.respostas.push_back("fi");
    BotaoDe(lista->actBuscar)->click();
    EXPECT_EQ(DM1->zqModulos->FieldByName("codModulo").AsString(), "FIN")
        << "the first field is searched too";
    ClicaTitulo(lista->DBGridEx, "descricao");
    entradas.respostas.push_back("est");
    BotaoDe(lista->actBuscar)->click();
    // The second prompt, counted from 0. It names the column by its title and not by the field
    // descricao. value() gives an empty text if there was no second prompt, so the check fails
    // without going out of range.
    EXPECT_EQ(entradas.perguntas.value(1), "Localizar|Descrição|");
    EXPECT_EQ(DM1->zqModulos->FieldByName("codModulo").AsString(), "EST");
}

// The people list over the data module's own query: titles people read, documents, phones and
// prices written out, and a document found typed with or without its punctuation.
TEST_F(TlstBaseTest, ARealListShowsValuesWrittenAndFindsThemByTheStoredValue) {
    // Documents and phones are stored as digits, except the third phone, which has some
    // punctuation already and must still come out written like the others.
    exec(raw(),
         "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, nomeFantasia, cpfCnpj, tel, cel) VALUES "
         "(1, 'C', 'F', 'Ana', 'Ana', '52998224725', '1133334444', '11912345678'), "
         "(2, 'C', 'J', 'Beta', 'Beta Ltda', '07351426000139', NULL, NULL), "
         "(3, 'C', 'J', 'Gama', 'Gama', '11222333000181', '(11)3333-4444', NULL)");
    TlstPessoasDM* lista = Abre<TlstPessoasDM>();
    TDBGridEx* grade = lista->DBGridEx;
    QStringList titulos;
    for (int c = 1; c < grade->model()->columnCount(); ++c)
        titulos << grade->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos, QStringList({"Grupo", "Tipo", "Razão Social", "Nome Fantasia", "CNPJ/CPF", "RG/IE",
                                    "Telefone", "Celular"}));
    // The text as the grid shows it, not the field's stored value. The column is found by its
    // field, so the checks do not depend on the order of the columns.
    const auto texto = [&](int linha, const char* campo) {
        return grade->model()->index(linha, Coluna(grade, campo)).data().toString();
    };
    // 11 digits are written as a CPF and 14 as a CNPJ.
    EXPECT_EQ(texto(0, "cpfCnpj"), "529.982.247-25");
    EXPECT_EQ(texto(1, "cpfCnpj"), "07.351.426/0001-39");
    EXPECT_EQ(texto(0, "tel"), "(11) 3333-4444");
    EXPECT_EQ(texto(0, "cel"), "(11) 91234-5678");
    EXPECT_EQ(texto(2, "tel"), "(11) 3333-4444");

    // Sorted by the stored digits; found typed either way.
    ClicaTitulo(grade, "cpfCnpj");
    // The digits are compared as text: 07351426000139 comes before 52998224725, though as a number
    // it is the larger. The punctuation shown plays no part.
    EXPECT_EQ(texto(0, "cpfCnpj"), "07.351.426/0001-39");
    EXPECT_EQ(texto(2, "cpfCnpj"), "529.982.247-25");
    for (const char* digitado : {"11.222.333", "11222333", "11.222.333/0001-81"}) {
        // Back to the first row, so that each search has to move. Without it the second and third
        // would pass by standing still.
        DM1->zqPessoas->First();
        entradas.respostas.push_back(QString::fromUtf8(digitado));
        BotaoDe(lista->actBuscar)->click();
        EXPECT_EQ(DM1->zqPessoas->FieldByName("idPessoa").AsInteger(), 3) << digitado;
    }
    EXPECT_TRUE(caixas.boxes.empty());
}

// Exported as CSV, then read back by the program's own import: documents and CEPs come back with
// their leading zeros, which a spreadsheet keeps in the written form.
TEST_F(TlstBaseTest, CsvExportedAndImportedBackKeepsTheLeadingZeros) {
    exec(raw(), "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, cpfCnpj, tel, cep) VALUES "
                "(1, 'C', 'J', 'Zero Ltda', '07351426000139', '1133334444', '01310100'), "
                "(2, 'C', 'F', 'Ana', '01234567890', NULL, '04001000')");
    TDataSet& pessoas = *DM1->zqPessoas;
    pessoas.Open();
    QList<TField*> campos;
    // The order of this list is the order of the columns in the file.
    for (const char* nome : {"grupo", "tipo", "razaoSocial", "cpfCnpj", "tel", "cep"})
        campos << &pessoas.FieldByName(nome);
    QBuffer arquivo;
    arquivo.open(QIODevice::WriteOnly);
    ExportaCSV(pessoas, campos, arquivo);
    const QByteArray csv = arquivo.data();
    EXPECT_TRUE(csv.contains("Grupo;Tipo;Razão Social;CNPJ/CPF;Telefone;CEP\r\n")) << csv.constData();
    EXPECT_TRUE(csv.contains("C;J;Zero Ltda;07.351.426/0001-39;(11) 3333-4444;01310-100\r\n"))
        << csv.constData();
    // The null phone becomes an empty value between two semicolons, so the CEP keeps its column.
    EXPECT_TRUE(csv.contains("C;F;Ana;012.345.678-90;;04001-000\r\n")) << csv.constData();
    pessoas.Close();

    // With the table emptied neither person is a repeated one, so both rows count as inserted.
    exec(raw(), "DELETE FROM pessoas");
    TImportacaoPessoas importacao(*DM1->ZConnection, pessoas);
    const TArquivoCSV lido = LeCSV(csv);
    // The file's titles are matched to the import's fields first, then the rows are checked. The
    // import comes after that, once no row was refused.
    importacao.Confere(lido, MapeamentoInicial(lido.cabecalho, importacao.Campos()));
    ASSERT_TRUE(importacao.Recusas().isEmpty()) << importacao.Recusas().value(0).motivo.toStdString();
    EXPECT_EQ(importacao.Importa(TRepetidos::Ignorar).inseridas, 2);
    // The CEP is reduced to its digits by the statement itself, so its punctuation does not
    // matter, while the document must be stored as bare digits. Ana sorts before Zero Ltda.
    EXPECT_EQ(
        Valor("SELECT GROUP_CONCAT(cpfCnpj, ' ', REGEXP_REPLACE(cep, '[^0-9]', '') ORDER BY razaoSocial) "
              "FROM pessoas"),
        "01234567890 04001000,07351426000139 01310100");
}

// A real modal box, closed by the user a moment later: the delete is asked once and done once.
TEST_F(TlstBaseTest, DeleteAsksInARealBoxOnce) {
    TlstItens* lista = Abre<TlstItens>();
    lista->DBGridEx->setFocus();
    TQtMessageBoxService caixaReal;
    // The earlier service is kept and put back below. caixaReal lives only in this test, and the
    // program must not be left pointing to it.
    IMessageBoxService* anterior = SetMessageBoxService(&caixaReal);
    QStringList vistas;
    QTimer responde;
    // The key does not return until the box closes, so the timer answers from inside the box's own
    // event loop. It repeats, so a second question would also be answered and noted in vistas, and
    // the comparison would fail.
    QObject::connect(&responde, &QTimer::timeout, [&] {
        if (auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            vistas << caixa->text();
            caixa->defaultButton()->click(); // "Sim"
        }
    });
    responde.start(50);
    Tecla(Qt::Key_Delete);
    // Some six more ticks of the timer, in case a second box comes late.
    QTest::qWait(300);
    responde.stop();
    SetMessageBoxService(anterior);
    EXPECT_EQ(vistas, QStringList{"Deseja apagar o registro atual?"});
    EXPECT_EQ(Linhas("SELECT COUNT(*) FROM itens"), QStringList{"3"});
}

// The pictures of the documentation: VANTORO_SCREENSHOTS names the folder they are written to.
TEST_F(TlstBaseTest, ScreenshotsOfTheThreeWindows) {
    // Without the variable the windows are still opened and drawn, but no file is written.
    const QString pasta = qEnvironmentVariable("VANTORO_SCREENSHOTS");
    pai->resize(760, 420);
    TlstItens* lista = Abre<TlstItens>();
    QPixmap figura = pai->grab();
    EXPECT_FALSE(figura.isNull());
    if (!pasta.isEmpty())
        figura.save(pasta + "/screenshot-lista.png");
    BotaoDe(lista->actEditar)->click();
    TfchItens* ficha = Janela<TfchItens>();
    ASSERT_NE(ficha, nullptr);
    Ativa();
    QApplication::processEvents();
    figura = pai->grab();
    if (!pasta.isEmpty())
        figura.save(pasta + "/screenshot-ficha.png");
    // Handed over before EscolheNaLista is called, since that call returns only after the pick
    // list closes.
    NoAuxiliar([&](TlstAuxiliar* aux) {
        aux->showNormal();
        aux->resize(600, 300);
        Digita("a");
        // Typing starts the window's timer. Waiting for it, 5 seconds at most, lets the search run
        // before the picture is taken.
        QSignalSpy(aux->Timer1, &QTimer::timeout).wait(5000);
        const QPixmap f = aux->grab();
        EXPECT_FALSE(f.isNull());
        if (!pasta.isEmpty())
            f.save(pasta + "/screenshot-auxiliar.png");
        // Closes the pick list, so that EscolheNaLista can return.
        Tecla(Qt::Key_Escape);
    });
    TConsulta consulta;
    EscolheNaLista(ficha,
                   {"Lista auxiliar de Itens",
                    {"SELECT nome AS Nome, valor AS Valor FROM itens WHERE nome LIKE \"%%\""},
                    {},
                    {}},
                   consulta);
}

} // namespace
