/*
 * Exercises the grid and its model against a dataset of three records, from the value given for a
 * cell to the pixels painted. The fixture puts a TDBGrid in a window and joins it to the dataset
 * through ds; a test opens the dataset, activates the window where mouse, keys or painting matter,
 * then acts on one side and looks at the other. Clicks and keys are checked in the dataset's
 * record number, state and fields, and dataset calls in the grid's cells, widths and colours. The
 * last test swaps in 100000 rows and a field that counts its reads, to bound the work of a paint.
 */
#include "platform/ui/DBGrid.h"
#include "support/Pessoa.h"
#include "ui/RegistroTeste.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Warnings of Qt's model tester, which reports every broken rule as one.
QStringList g_falhas;
// A Qt message handler is a plain function with no captured state, so it gathers into the global
// list. While it is installed, debug messages and those of other categories are dropped. The
// category is checked for null before it is read.
void capturaTester(QtMsgType tipo, const QMessageLogContext& ctx, const QString& msg) {
    if (tipo != QtDebugMsg && ctx.category && QByteArray(ctx.category).startsWith("qt.modeltest"))
        g_falhas << msg;
}

// A text field that counts how many cell texts were made from the rows read.
class TCampoContado : public TStringField {
public:
    // The counter belongs to the caller and must outlive the field.
    TCampoContado(QString name, int* leituras) : TStringField(std::move(name), 20), leituras_(leituras) {}

protected:
    QString textFromRaw(const char* data, qsizetype len) const override {
        // The method is const, but the count lies outside the object, so it can still be raised
        // through the pointer.
        ++*leituras_;
        return TStringField::textFromRaw(data, len);
    }

private:
    int* leituras_;
};

} // namespace

// Joins the grid to ds without opening zq here, so a test can hide fields or set colours before
// the first rows arrive. Names such as zq, ds, conn, cidades and caixas are inherited.
class DBGridTest : public RegistroTest {
protected:
    void SetUp() override {
        RegistroTest::SetUp();
        janela = std::make_unique<QWidget>();
        janela->resize(640, 300);
        grade = new TDBGrid(janela.get());
        grade->setObjectName(QStringLiteral("DBGrid1"));
        (new QVBoxLayout(janela.get()))->addWidget(grade);
        grade->SetDataSource(&ds);
    }
    // The grid is a child of the window and goes with it, before the inherited data source and
    // dataset are destroyed.
    void TearDown() override { janela.reset(); }

    // The centre of a cell, in the grid's viewport.
    QPoint celula(int row, int col) const {
        // The rectangle comes from the current layout and scroll position, so tests that click or
        // read pixels activate the window first.
        return grade->visualRect(grade->model()->index(row, col)).center();
    }
    QString texto(int row, int col) const { return grade->model()->index(row, col).data().toString(); }
    // The view column of a field, or -1.
    int coluna(const QString& campo) const {
        // Starts at 1 because ColumnField gives null for the indicator in column 0, and the loop
        // dereferences what it gets.
        for (int c = 1; c < grade->model()->columnCount(); ++c)
            if (grade->ColumnField(c)->FieldName() == campo)
                return c;
        return -1;
    }
    // Looks the column up by name on each call, so it still finds the field after a column before
    // it is hidden: without id, nome moves from column 2 to 1.
    int largura(const QString& campo) const { return grade->columnWidth(coluna(campo)); }
    // The colour the grid shows a little below the middle of a cell (clear of the text's middle).
    QColor cor(const QImage& imagem, int row, int col) const {
        // The picture is in device pixels and the cell in logical ones. At a ratio of 2, a centre
        // of (50, 10) becomes (50, 13) with the offset and then pixel (100, 26).
        return imagem.pixelColor(imagem.devicePixelRatio() * (celula(row, col) + QPoint(0, 3)));
    }

    std::unique_ptr<QWidget> janela;
    TDBGrid* grade;
};

TEST_F(DBGridTest, ModelKeepsQtsRulesThroughEveryKindOfDatasetChange) {
    // The list is global, so whatever an earlier run left in it has to go first.
    g_falhas.clear();
    const QtMessageHandler anterior = qInstallMessageHandler(capturaTester);
    {
        // A model of its own, apart from the grid's. The inner block destroys the tester and then
        // the model while the handler is still installed, so warnings given on the way out are
        // caught too.
        TDataSetModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        // Set after the tester is attached, so that going from no source to a source is watched as
        // well.
        model.SetDataSource(&ds);
        model.SetRowLook([](const TDataSet&, int linha) {
            return linha % 2 ? TRowLook{QColor(Qt::yellow), QColor(Qt::blue)} : TRowLook{};
        });
        model.SetWholeMemos(true);
        zq->Open();
        zq->Next();
        zq->Edit();
        zq->FieldByName(QStringLiteral("nome")).SetAsString(QStringLiteral("bia"));
        zq->Post();
        // Appending and cancelling makes a row come and go; the Insert and Post below make one
        // that stays.
        zq->Append();
        zq->FieldByName(QStringLiteral("nome")).SetAsString(QStringLiteral("novo"));
        zq->Cancel();
        zq->Insert();
        zq->FieldByName(QStringLiteral("nome")).SetAsString(QStringLiteral("outro"));
        zq->Post();
        zq->Last();
        zq->Delete();
        zq->SetSortedFields(QStringLiteral("nome"));
        zq->SetSortType(stDescending);
        // Takes a column away while rows are showing, a change in the other direction from the row
        // changes above.
        zq->FieldByName(QStringLiteral("obs")).SetVisible(false);
        zq->Refresh();
        model.SetTitlesWithFieldNames(true);
        zq->Close();
        zq->Open();
        // Lets go of the source while the dataset is still open, so the model has to drop rows and
        // columns that are in use.
        model.SetDataSource(nullptr);
    }
    qInstallMessageHandler(anterior);
    EXPECT_TRUE(g_falhas.isEmpty()) << g_falhas.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DBGridTest, ColumnsAreIndicatorThenVisibleFieldsWithTitles) {
    zq->FieldByName(QStringLiteral("idCidade")).SetVisible(false);
    zq->Open();
    QStringList titulos;
    for (int c = 0; c < grade->model()->columnCount(); ++c)
        titulos << grade->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos,
              (QStringList{"", "Código", "Nome", "Valor", "Data", "Observação", "CPF", "Tipo", "Cidade"}));
    EXPECT_EQ(grade->ColumnField(0), nullptr);
    EXPECT_EQ(grade->ColumnField(2), zq->FindField(QStringLiteral("nome")));
    // The indicator and eight visible fields fill columns 0 to 8, so 9 is just past the end and
    // gives null, not an error.
    EXPECT_EQ(grade->ColumnField(9), nullptr);

    EXPECT_EQ(texto(0, 0), QStringLiteral("▶"));
    EXPECT_EQ(texto(1, 0), QString());
    EXPECT_EQ(texto(0, 2), QStringLiteral("ana"));
    EXPECT_EQ(texto(0, 4), QStringLiteral("31/01/2024"));
    // Capitals mark a memo with text and small letters an empty one, as the whole texts read below
    // show.
    EXPECT_EQ(texto(0, 5), QStringLiteral("(MEMO)"));
    EXPECT_EQ(texto(1, 5), QStringLiteral("(memo)"));
    grade->Model()->SetWholeMemos(true);
    EXPECT_EQ(texto(0, 5), QStringLiteral("primeira linha")) << "a memo's whole text, on one line";
    EXPECT_EQ(texto(1, 5), QString());
    grade->Model()->SetWholeMemos(false);
    EXPECT_EQ(texto(1, 8), QStringLiteral("Londrina"));
    EXPECT_EQ(texto(1, 3), QString()) << "a null number is blank";
    EXPECT_TRUE(grade->model()->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignRight);

    grade->SetTitlesWithFieldNames(true);
    EXPECT_EQ(grade->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("nome"));

    // Hiding a field while open takes its column away.
    zq->FieldByName(QStringLiteral("obs")).SetVisible(false);
    EXPECT_EQ(grade->model()->columnCount(), 8);

    zq->Edit();
    // The indicator follows the dataset's state on the current row: a pencil while editing, a star
    // on a new record.
    EXPECT_EQ(texto(0, 0), QStringLiteral("✎"));
    zq->Cancel();
    zq->Append();
    // The appended record has its row before it is posted, the fourth one at index 3, and Cancel
    // takes it away again.
    EXPECT_EQ(grade->model()->rowCount(), 4);
    EXPECT_EQ(texto(3, 0), QStringLiteral("✱"));
    zq->Cancel();
    EXPECT_EQ(grade->model()->rowCount(), 3);
    zq->Close();
    EXPECT_EQ(grade->model()->rowCount(), 0);

    // A dataset freed while a grid still shows it leaves an empty grid, not dangling columns.
    zq->Open();
    // Shows the window before the dataset is freed, so the grid has live columns on screen to let
    // go of.
    ASSERT_TRUE(testsupport::AtivaJanela(janela.get()));
    zq.reset();
    // The indicator is the one column that does not come from a field, so it remains.
    EXPECT_EQ(grade->model()->columnCount(), 1);
    EXPECT_EQ(grade->model()->rowCount(), 0);
    // repaint draws at once instead of queueing, so a column still holding a freed field would be
    // used here, inside the test.
    grade->viewport()->repaint();
    grade->horizontalHeader()->viewport()->repaint();
}

TEST_F(DBGridTest, GridAndDatasetFollowEachOtherByClickKeyAndProgram) {
    zq->Open();
    ASSERT_TRUE(testsupport::AtivaJanela(janela.get()));
    zq->Next();
    // Grid rows count from 0 and RecNo from 1, so record 2 is row 1.
    EXPECT_EQ(grade->currentIndex().row(), 1);

    QTest::mouseClick(grade->viewport(), Qt::LeftButton, Qt::NoModifier, celula(2, 2));
    EXPECT_EQ(zq->RecNo(), 3);
    EXPECT_EQ(grade->SelectedField(), zq->FindField(QStringLiteral("nome")));
    EXPECT_EQ(QApplication::focusWidget(), grade);

    struct Passo {
        Qt::Key tecla;
        // Each step starts where the one before ended, and the first from record 3, where the
        // click left it. Up gives 2, Home 1, Up stays on 1, End gives 3, Down stays on 3. The
        // three rows fit on one page, so PageUp goes to 1 and PageDown to 3, and the last Up ends
        // on 2.
        int recNo;
    } const passos[] = {{Qt::Key_Up, 2},   {Qt::Key_Home, 1},   {Qt::Key_Up, 1},       {Qt::Key_End, 3},
                        {Qt::Key_Down, 3}, {Qt::Key_PageUp, 1}, {Qt::Key_PageDown, 3}, {Qt::Key_Up, 2}};
    for (const Passo& p : passos) {
        testsupport::Tecla(p.tecla);
        EXPECT_EQ(zq->RecNo(), p.recNo) << QTest::toString(p.tecla);
        EXPECT_EQ(grade->currentIndex().row(), p.recNo - 1);
    }
    // Letters typed do not jump to a row that begins with them.
    testsupport::Digita(QStringLiteral("c"));
    EXPECT_EQ(zq->RecNo(), 2);
    // Left and right stay on the record and change the column.
    testsupport::Tecla(Qt::Key_Right);
    EXPECT_EQ(zq->RecNo(), 2);
    EXPECT_EQ(grade->SelectedField(), zq->FindField(QStringLiteral("valor")));

    // Leaving a record being typed posts it; a post the server refuses keeps the grid on it.
    zq->Edit();
    zq->FieldByName(QStringLiteral("nome")).SetAsString(QStringLiteral("beto"));
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, Qt::NoModifier, celula(0, 2));
    // Runs the event loop until the post is done, since it need not have finished when the click
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return zq->State() == dsBrowse; }));
    EXPECT_EQ(zq->RecNo(), 1);
    conn.Commit();
    EXPECT_EQ(gravado(QStringLiteral("nome"), 2), QStringLiteral("beto"));

    // The rows already there must satisfy the constraint for this to succeed. The NULL value in
    // record 2 does, because a CHECK that comes out unknown is not a violation.
    exec(QStringLiteral("ALTER TABLE registros ADD CONSTRAINT valorPositivo CHECK (valor > 0)"));
    zq->Edit();
    zq->FieldByName(QStringLiteral("valor")).SetAsInteger(-1);
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, Qt::NoModifier, celula(2, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !caixas.boxes.isEmpty(); }));
    EXPECT_EQ(caixas.boxes.size(), 1);
    // The refused post leaves everything as it was before the click: still editing, on record 1,
    // with the grid's current row back on 0 and a single message shown.
    EXPECT_EQ(zq->State(), dsEdit);
    EXPECT_EQ(zq->RecNo(), 1);
    EXPECT_EQ(grade->currentIndex().row(), 0);
    // Drops the refused -1, so that the test does not end with an edit pending.
    zq->Cancel();
}

TEST_F(DBGridTest, TitleClickAndDoubleClickAreReported) {
    zq->Open();
    ASSERT_TRUE(testsupport::AtivaJanela(janela.get()));
    QSignalSpy titulo(grade, &TDBGrid::titleClick);
    QSignalSpy duplo(grade, &TDBGrid::dblClick);
    QHeaderView* h = grade->horizontalHeader();
    // Aims at the middle of a title, clear of the edges, where a press would start a resize
    // instead of a click.
    const auto meio = [h](int secao) {
        return QPoint(h->sectionViewportPosition(secao) + h->sectionSize(secao) / 2, h->height() / 2);
    };
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, meio(3));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, meio(0));
    ASSERT_EQ(titulo.count(), 1) << "the indicator's title is no column";
    // The first emission's first argument: the signal carries the field itself, not a column
    // number, which hidden fields would shift.
    EXPECT_EQ(titulo.at(0).at(0).value<TField*>(), zq->FindField(QStringLiteral("valor")));
    EXPECT_EQ(zq->RecNo(), 1) << "a title click does not move the record";

    testsupport::ClicaDuplo(grade->viewport(), celula(1, 2));
    EXPECT_EQ(duplo.count(), 1);
    // The double click also moves the dataset to the row it lands on, here row 1, record 2.
    EXPECT_EQ(zq->RecNo(), 2);
}

// A window colours rows by their data: a value of 30 or more on yellow with blue text. A row the
// function cannot read (a null value here) is painted as usual, and painting goes on.
TEST_F(DBGridTest, RowsShowTheColoursTheWindowGivesByTheirData) {
    grade->SetRowColours([](const TDataSet& dados, int linha) -> TRowLook {
        // Reads the value by row number, so colouring a row does not depend on which record is
        // current and does not move the dataset.
        const QVariant valor = dados.ValueAt(linha, *dados.FindField(QStringLiteral("valor")));
        if (valor.isNull())
            throw std::runtime_error("sem valor");
        if (valor.toInt() < 30)
            return {};
        return {QColor(Qt::yellow), QColor(Qt::blue)};
    });
    zq->Open();
    grade->SetRowSelect(true);
    ASSERT_TRUE(testsupport::AtivaJanela(janela.get()));
    const int nome = coluna(QStringLiteral("nome"));
    const auto papel = [&](int row, int col, int role) { return grade->model()->index(row, col).data(role); };
    EXPECT_EQ(papel(2, nome, Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
    EXPECT_EQ(papel(2, nome, Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    EXPECT_FALSE(papel(2, 0, Qt::BackgroundRole).isValid()) << "the indicator is not a data cell";
    EXPECT_FALSE(papel(0, nome, Qt::BackgroundRole).isValid());
    // This is the row whose NULL makes the function throw. The model gives no colour for it, and
    // the exception does not reach the caller.
    EXPECT_FALSE(papel(1, nome, Qt::BackgroundRole).isValid());

    // Makes row 1 the selected one. Rows 0 and 2 then show their own colours, which the selection
    // would otherwise cover.
    zq->Next(); // the first and the last row are not selected
    QImage imagem = grade->viewport()->grab().toImage();
    EXPECT_EQ(cor(imagem, 2, nome), QColor(Qt::yellow));
    EXPECT_EQ(cor(imagem, 0, nome), grade->palette().color(QPalette::Base));
    EXPECT_NE(cor(imagem, 2, 0), QColor(Qt::yellow)) << "the indicator is not a data cell";

    zq->Last();
    // A sideways scroll would move the cells from under the points that cor samples.
    ASSERT_EQ(grade->horizontalScrollBar()->value(), 0) << "following the dataset scrolls rows, not columns";
    imagem = grade->viewport()->grab().toImage();
    EXPECT_NE(cor(imagem, 2, nome), QColor(Qt::yellow)) << "the selected row keeps the selection's colour";

    // The colour follows the data, and goes with the function.
    zq->First();
    zq->Edit();
    // 40 passes the limit of 30 that the old value was under, so row 0 should turn yellow with no
    // new call to SetRowColours.
    zq->FieldByName(QStringLiteral("valor")).SetAsInteger(40);
    zq->Post();
    // Moves the selection off row 0 before its pixel is read.
    zq->Next();
    imagem = grade->viewport()->grab().toImage();
    EXPECT_EQ(cor(imagem, 0, nome), QColor(Qt::yellow)) << "the first row's value is 40 now";
    EXPECT_EQ(cor(imagem, 2, nome), QColor(Qt::yellow));
    // An empty function takes the colours away: the next picture and the model's role must both be
    // without them.
    grade->SetRowColours({});
    imagem = grade->viewport()->grab().toImage();
    EXPECT_NE(cor(imagem, 2, nome), QColor(Qt::yellow));
    EXPECT_FALSE(papel(2, nome, Qt::BackgroundRole).isValid());
}

// A column's width is the grid's, by field: it starts from the field's display width or its
// title, whichever is wider, and what the user drags stays through whatever reads the rows again
// or changes the other columns, as long as the dataset is the same.
TEST_F(DBGridTest, ColumnWidthsStartFromTheFieldsAndKeepWhatTheUserDragged) {
    zq->Open();
    ASSERT_TRUE(testsupport::AtivaJanela(janela.get()));
    const QFontMetrics fm = grade->fontMetrics();
    EXPECT_GE(largura(QStringLiteral("nome")), 10 * fm.horizontalAdvance(QLatin1Char('0')))
        << "ten characters fit";
    EXPECT_GT(largura(QStringLiteral("tipo")), fm.horizontalAdvance(QStringLiteral("Tipo")))
        << "a one-character field is as wide as its title";
    // The width of a column nobody drags, kept to check that the steps below leave it alone as
    // well.
    const int observacao = largura(QStringLiteral("obs"));

    // The user drags the right edge of the names' title 40 pixels to the right.
    QHeaderView* h = grade->horizontalHeader();
    const int c = coluna(QStringLiteral("nome"));
    const int antes = grade->columnWidth(c);
    // One pixel inside the title's right edge, within the strip where the header takes a press as
    // a resize and not as a click.
    const QPoint borda(h->sectionViewportPosition(c) + h->sectionSize(c) - 1, h->height() / 2);
    QTest::mousePress(h->viewport(), Qt::LeftButton, Qt::NoModifier, borda);
    QTest::mouseMove(h->viewport(), borda + QPoint(20, 0));
    // The second move is measured from the press too, so the column ends 40 pixels wider, not 60.
    QTest::mouseMove(h->viewport(), borda + QPoint(40, 0));
    QTest::mouseRelease(h->viewport(), Qt::LeftButton, Qt::NoModifier, borda + QPoint(40, 0));
    const int arrastada = largura(QStringLiteral("nome"));
    ASSERT_EQ(arrastada, antes + 40);

    // The steps run one after another on the same grid and are not undone: the sort and the hidden
    // id stay in force for those that follow. The name is printed when a width does not hold.
    const struct {
        const char* passo;
        std::function<void()> faz;
    } passos[] = {
        {"re-read", [&] { zq->Refresh(); }},
        {"closed and opened",
         [&] {
             zq->Close();
             zq->Open();
         }},
        {"sorted", [&] { zq->SetSortedFields(QStringLiteral("valor")); }},
        {"a record added and cancelled",
         [&] {
             zq->Append();
             zq->Cancel();
         }},
        {"a column before it hidden", [&] { zq->FieldByName(QStringLiteral("id")).SetVisible(false); }},
        {"a column hidden and shown again",
         [&] {
             // The column disappears in between, so its width has to be remembered by field and
             // not in the header section that is removed.
             zq->FieldByName(QStringLiteral("obs")).SetVisible(false);
             zq->FieldByName(QStringLiteral("obs")).SetVisible(true);
         }},
        {"the data source set again",
         [&] {
             // With no source the grid has no field columns at all, yet the widths must return,
             // because the dataset that comes back is the same one.
             grade->SetDataSource(nullptr);
             grade->SetDataSource(&ds);
         }},
    };
    for (const auto& p : passos) {
        p.faz();
        EXPECT_EQ(largura(QStringLiteral("nome")), arrastada) << p.passo;
        EXPECT_EQ(largura(QStringLiteral("obs")), observacao) << p.passo;
    }

    // Another dataset's column of the same name starts afresh.
    TDataSource outra;
    outra.SetDataSet(cidades.get());
    grade->SetDataSource(&outra);
    // Guards the next check: for a missing column coluna gives -1, whose width would differ from
    // the dragged one and let the test pass for the wrong reason.
    ASSERT_GT(coluna(QStringLiteral("nome")), 0);
    EXPECT_NE(largura(QStringLiteral("nome")), arrastada);
}

TEST_F(DBGridTest, ScrollColumnsMovesSidewaysOneColumnAtATime) {
    zq->Open();
    // Narrow enough that the columns do not fit, which gives the horizontal bar a range to move
    // in.
    janela->resize(220, 200);
    grade->SetRowSelect(true);
    ASSERT_TRUE(testsupport::AtivaJanela(janela.get()));
    ASSERT_GT(grade->horizontalScrollBar()->maximum(), 1);
    const int antes = grade->horizontalScrollBar()->value();
    EXPECT_EQ(grade->SelectedField(), zq->FindField(QStringLiteral("id")));
    grade->ScrollColumns(1);
    // The bar counts columns here, not pixels, so one step of ScrollColumns is one unit. The
    // selected field moves along with it, from id to nome.
    EXPECT_EQ(grade->horizontalScrollBar()->value(), antes + 1);
    EXPECT_EQ(grade->SelectedField(), zq->FindField(QStringLiteral("nome")));
    grade->ScrollColumns(-1);
    EXPECT_EQ(grade->horizontalScrollBar()->value(), antes);
    EXPECT_EQ(grade->SelectedField(), zq->FindField(QStringLiteral("id")));
    grade->ScrollColumns(-1);
    EXPECT_EQ(grade->horizontalScrollBar()->value(), 0) << "not past the first column";
    // Moving sideways has left the dataset on its first record.
    EXPECT_EQ(zq->RecNo(), 1);
}

// A hundred thousand rows: the grid reads the texts of the rows it paints and nothing else, on
// opening, on a jump to the end, on a scroll to the middle and on a re-read.
TEST_F(DBGridTest, GridReadsOnlyThePaintedRowsOfALargeDataset) {
    exec(QStringLiteral("CREATE TABLE grande (id INT PRIMARY KEY, nome VARCHAR(20))"));
    // The seq_1_to_100000 table is generated by MariaDB's sequence engine, so one statement fills
    // the table, with id n named "nome n".
    exec(QStringLiteral("INSERT INTO grande SELECT seq, CONCAT('nome ', seq) FROM seq_1_to_100000"));
    // Declared before the query so that it outlives the field that counts into it.
    int leituras = 0;
    auto q = query({QStringLiteral("SELECT id, nome FROM grande ORDER BY id")});
    q->AddField<TIntegerField>(QStringLiteral("id"));
    q->AddField<TCampoContado>(QStringLiteral("nome"), &leituras);
    TDataSource dsg;
    dsg.SetDataSet(q.get());
    // Joined before Open, so that whatever the grid reads while opening is counted too.
    grade->SetDataSource(&dsg);
    ASSERT_TRUE(testsupport::AtivaJanela(janela.get()));

    // Whole rows that fit, plus one cut off at the edge. A height of 270 with rows of 30 gives 270
    // / 30 + 1 = 10. One field counts its reads, so the limit of four paints is then 40 texts out
    // of 100000.
    const int porTela = grade->viewport()->height() / grade->verticalHeader()->defaultSectionSize() + 1;
    // One full paint of the visible rows, at most a few times over.
    const auto pinta = [&] {
        // Pending layout and paint events run first and count towards the result. The forced
        // repaint then makes sure that at least one full paint is in it, and the counter starts
        // from zero for the next step.
        QCoreApplication::processEvents();
        grade->viewport()->repaint();
        const int n = leituras;
        leituras = 0;
        return n;
    };
    q->Open();
    EXPECT_EQ(grade->model()->rowCount(), 100000);
    int n = pinta();
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 4 * porTela);

    // The key goes to the widget with the focus, so the grid must have it.
    grade->setFocus();
    testsupport::Tecla(Qt::Key_End);
    EXPECT_EQ(q->RecNo(), 100000);
    n = pinta();
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 4 * porTela);
    EXPECT_EQ(grade->rowAt(grade->viewport()->height() - 2) >= 99990, true) << "the last row is in view";

    // The vertical bar counts rows, so this puts row 50000 in view, which is record 50001.
    grade->verticalScrollBar()->setValue(50000);
    n = pinta();
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 4 * porTela);
    EXPECT_EQ(texto(50000, 2), QStringLiteral("nome 50001"));
    // The check above read a cell through the model and was counted, so the count is cleared
    // before the re-read is measured.
    leituras = 0;

    q->Refresh();
    n = pinta();
    EXPECT_LE(n, 4 * porTela);
    // The scroll bar moved the view and not the record: the dataset stayed where the End key put
    // it, and the re-read keeps that place.
    EXPECT_EQ(q->RecNo(), 100000);
}
