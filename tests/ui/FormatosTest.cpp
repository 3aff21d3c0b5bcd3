/*
 * Checks how bare stored values become the text people read, first through plain functions and
 * then through a grid over a real table. A table of cases drives FormataExibicao, and a few calls
 * pin down SoDigitos and FormatoSoDeDigitos. The fixture chains a query whose fields carry a
 * format, a data source and a grid, and its tests read cells back through the grid's model. They
 * hold to one rule: the written form appears in what is displayed, while editing, sorting and
 * locating use the stored value.
 */
#include "db/DbFixture.h"
#include "platform/ui/DBGrid.h"
#include "util/UFormatos.h"

#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The two texts are equal in the rows where a value must pass through untouched.
struct CasoExibicao {
    TFormatoExibicao formato;
    const char* armazenado;
    const char* exibido;
};

// Every written form, and the values that are not of their form shown as they are stored.
const CasoExibicao Casos[] = {
    {feDocumento, "52998224725", "529.982.247-25"},
    {feDocumento, "11222333000181", "11.222.333/0001-81"},
    {feDocumento, "07351426000139", "07.351.426/0001-39"},
    {feDocumento, "", ""},
    {feDocumento, "5299822472", "5299822472"},         // a digit short
    {feDocumento, "529.982.247-25", "529.982.247-25"}, // already written
    {feDocumento, "ISENTO", "ISENTO"},
    {feTelefone, "1133334444", "(11) 3333-4444"},
    {feTelefone, "11912345678", "(11) 91234-5678"},
    {feTelefone, "(11)3333-4444", "(11) 3333-4444"}, // as the edit mask leaves it
    {feTelefone, "(11)91234-5678", "(11) 91234-5678"},
    {feTelefone, "", ""},
    {feTelefone, "33334444", "33334444"}, // no area code
    {feTelefone, "ramal 12", "ramal 12"},
    {feCep, "01310100", "01310-100"},
    {feCep, "01.310-100", "01310-100"},
    {feCep, "0131010", "0131010"},
    {feCep, "", ""},
    {feDinheiro, "1200", "R$ 1.200,00"},
    {feDinheiro, "1850", "R$ 1.850,00"},
    {feDinheiro, "0", "R$ 0,00"},
    {feDinheiro, "1234567", "R$ 1.234.567,00"},
    {feDinheiro, "-1200", "-R$ 1.200,00"},
    {feDinheiro, "", ""},
    {feDinheiro, "12,5x", "12,5x"},
    {feTexto, "11222333000181", "11222333000181"},
};

// EXPECT_EQ lets the loop go on after a mismatch, so one run names each failing pair by format and
// stored text.
TEST(Formatos, ShowsEachStoredValueAsAPersonWritesItOrAsStored) {
    for (const CasoExibicao& c : Casos)
        EXPECT_EQ(FormataExibicao(c.formato, QString::fromUtf8(c.armazenado)), QString::fromUtf8(c.exibido))
            << "format " << c.formato << " of \"" << c.armazenado << '"';
}

TEST(Formatos, ASearchTypedWithPunctuationKeepsItsDigits) {
    EXPECT_EQ(SoDigitos(QStringLiteral("11.222.333")), QStringLiteral("11222333"));
    EXPECT_EQ(SoDigitos(QStringLiteral("(11) 3333-4444")), QStringLiteral("1133334444"));
    EXPECT_EQ(SoDigitos(QStringLiteral("abc")), QString());
    // A stored amount can carry a minus sign, as -1200 does above, so money does not count as
    // digits alone.
    EXPECT_TRUE(FormatoSoDeDigitos(feDocumento) && FormatoSoDeDigitos(feCep) &&
                FormatoSoDeDigitos(feTelefone));
    EXPECT_FALSE(FormatoSoDeDigitos(feDinheiro) || FormatoSoDeDigitos(feTexto));
}

// A list whose documents, phones and prices are stored bare and shown written.
class GradeFormatadaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        exec(QStringLiteral("CREATE TABLE clientes (id BIGINT PRIMARY KEY, doc VARCHAR(18), "
                            "tel VARCHAR(14), preco BIGINT)"));
        // Between them the rows cover a bare phone, one already punctuated, a NULL and an empty
        // one, a word in place of a document, and a NULL price.
        exec(QStringLiteral("INSERT INTO clientes VALUES "
                            "(1, '52998224725', '11912345678', 1850), "
                            "(2, '07351426000139', '(11)3333-4444', 120), "
                            "(3, '11222333000181', NULL, 1200), "
                            "(4, 'ISENTO', '', NULL)"));
        zq = query({QStringLiteral("SELECT * FROM clientes ORDER BY id")});
        // The order of these calls sets the grid's columns: id, doc, tel and preco become 1 to 4,
        // after the indicator in column 0.
        zq->AddField<TLargeintField>(QStringLiteral("id"));
        zq->AddField(std::make_unique<TCampoFormatado<TStringField>>(feDocumento, QStringLiteral("doc"), 18));
        zq->AddField(std::make_unique<TCampoFormatado<TStringField>>(feTelefone, QStringLiteral("tel"), 14));
        zq->AddField(std::make_unique<TCampoFormatado<TLargeintField>>(feDinheiro, QStringLiteral("preco")));
        ds.SetDataSet(zq.get());
        janela = std::make_unique<QWidget>();
        grade = new TDBGrid(janela.get());
        (new QVBoxLayout(janela.get()))->addWidget(grade);
        grade->SetDataSource(&ds);
        zq->Open();
    }
    // Deletes the window, and the grid with it, while the data source and the query are still
    // alive. From here on grade dangles.
    void TearDown() override { janela.reset(); }

    QString texto(int row, int col, int role = Qt::DisplayRole) const {
        return grade->model()->index(row, col).data(role).toString();
    }
    QStringList coluna(int col) const {
        QStringList textos;
        for (int r = 0; r < grade->model()->rowCount(); ++r)
            textos << texto(r, col);
        return textos;
    }

    std::unique_ptr<TZQuery> zq;
    TDataSource ds;
    std::unique_ptr<QWidget> janela;
    // Owned by janela as its child widget, so it is not deleted on its own.
    TDBGrid* grade;
};

TEST_F(GradeFormatadaTest, CellsShowTheWrittenFormAndKeepTheStoredValueForEditing) {
    EXPECT_EQ(coluna(2),
              QStringList({"529.982.247-25", "07.351.426/0001-39", "11.222.333/0001-81", "ISENTO"}));
    EXPECT_EQ(coluna(3), QStringList({"(11) 91234-5678", "(11) 3333-4444", "", ""}));
    // A NULL price is blank, unlike a stored zero, which is written R$ 0,00.
    EXPECT_EQ(coluna(4), QStringList({"R$ 1.850,00", "R$ 120,00", "R$ 1.200,00", ""}));
    EXPECT_EQ(texto(1, 2, Qt::EditRole), QStringLiteral("07351426000139"));
    // The stored value itself never changes.
    EXPECT_EQ(zq->FieldByName(QStringLiteral("doc")).AsString(), QStringLiteral("52998224725"));
    // The role's value may hold a vertical part too, so the mask keeps the horizontal one for the
    // comparison.
    const auto alinhamento = [&](int col) {
        return grade->model()->index(0, col).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
               Qt::AlignHorizontal_Mask;
    };
    EXPECT_EQ(alinhamento(2), Qt::AlignLeft);
    EXPECT_EQ(alinhamento(4), Qt::AlignRight);
}

TEST_F(GradeFormatadaTest, SortAndLocateWorkOnTheStoredValue) {
    // Sorted by the stored digits: "07…" before "11…" before "52…", the word last.
    zq->SetSortedFields(QStringLiteral("doc"));
    EXPECT_EQ(coluna(2),
              QStringList({"07.351.426/0001-39", "11.222.333/0001-81", "529.982.247-25", "ISENTO"}));
    zq->SetSortedFields(QStringLiteral("preco"));
    zq->SetSortType(stDescending);
    EXPECT_EQ(coluna(4).first(), QStringLiteral("R$ 1.850,00"));

    // What a person types, punctuation and all, finds by its digits.
    ASSERT_TRUE(zq->Locate(QStringLiteral("doc"), SoDigitos(QStringLiteral("11.222.333")), loPartialKey));
    // The digits 11222333 are the beginning of 11222333000181, which is record 3.
    EXPECT_EQ(zq->FieldByName(QStringLiteral("id")).AsInteger(), 3);
    ASSERT_TRUE(zq->Locate(QStringLiteral("doc"), QStringLiteral("52998224725"), 0));
    // The rows are still sorted by descending price, so the record's place on screen comes from
    // ViewRow and not from its id.
    EXPECT_EQ(texto(zq->ViewRow(), 2), QStringLiteral("529.982.247-25"));
    // The same search with its dots left in finds nothing, since no stored value begins with
    // "11.": this is why typed text goes through SoDigitos first.
    EXPECT_FALSE(zq->Locate(QStringLiteral("doc"), QStringLiteral("11.222.333"), loPartialKey));
}

} // namespace
