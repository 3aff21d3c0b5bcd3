// The writer of an import's accepted lines on the real server, fed lines as the checks leave
// them: every value reaches the table byte for byte whether it is inserted or updates a person,
// and a statement the server refuses after others were written keeps nothing and leaves the
// session usable.
#include "BancoImportacao.h"
#include "util/UErro.h"

using namespace testsupport;

namespace importacao {
namespace {

const QStringList kColunas{"grupo", "tipo", "razaoSocial", "nomeFantasia", "cpfCnpj", "idOperador"};

class GravacaoTest : public BancoImportacao {
protected:
    // A line of values for kColunas but the operator's (an empty one is no value), kept with the
    // lines; a document makes it update the person who has it.
    void Linha(int numero, QList<QByteArray> valores) {
        valores << QByteArray();
        const QByteArray documento = valores[4];
        const qsizetype primeiro = static_cast<qsizetype>(aceitas.valores.size());
        for (const QByteArray& v : valores)
            aceitas.valores.push_back(v.isEmpty() ? QByteArrayView()
                                                  : aceitas.guarda.Guarda(QByteArrayView(v)));
        aceitas.linhas.push_back(
            {numero,
             documento.isEmpty() ? QByteArrayView() : aceitas.guarda.Guarda(QByteArrayView(documento)),
             primeiro});
    }
    TResultadoImportacao Grava(TRepetidos politica, const std::function<bool(int, int)>& progresso = {}) {
        return TGravacaoPessoas(*dm->ZConnection, aceitas, kColunas, false).Grava(politica, progresso);
    }

    TAceitas aceitas;
};

// Values the statement's own syntax would break on, each written as a new person's name and as
// the new trade name of an existing person, read back as bytes, in the table and in the update's
// history.
TEST_F(GravacaoTest, EveryValueReachesTheTableAsItWasInTheFile) {
    const struct {
        const char* nome;
        QByteArray valor;
    } casos[] = {
        {"apóstrofo", "O'Brien & Filhos"},
        {"barra invertida no fim", "Barra\\"},
        {"comando", "\\'); DROP TABLE pessoas; -- "},
        {"aspas e crase", "\"aspas\" `crase`"},
        {"NUL", QByteArray("nul\0no meio", 11)},
        {"controles", "linha\r\nquebrada\tcom\x1a"},
        {"curingas", "100% _certo_"},
        {"acentos e ideogramas", "Ação Ünica 中文"},
        {"espaço duro", "\xC2\xA0"
                        "espaço duro"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(raw(), "DELETE FROM pessoas");
        exec(raw(), "DELETE FROM historico");
        exec(raw(),
             "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, nomeFantasia, cpfCnpj, idOperador) "
             "VALUES (1, 'C', 'J', 'ANTIGA', 'ANTIGA', '11222333000181', 3)");
        aceitas = TAceitas();
        Linha(2, {"C", "J", c.valor, "", ""});
        Linha(3, {"C", "J", "ANTIGA", c.valor, "11222333000181"});
        const TResultadoImportacao r = Grava(TRepetidos::Atualizar);
        EXPECT_EQ(r.inseridas, 1);
        EXPECT_EQ(r.atualizadas, 1);
        const QString hex = QString::fromLatin1(c.valor.toHex().toUpper());
        EXPECT_EQ(Linhas("SELECT HEX(razaoSocial), HEX(IFNULL(nomeFantasia, '')), idOperador FROM pessoas "
                         "ORDER BY idPessoa"),
                  QStringList({"414E54494741|" + hex + "|7", hex + "||7"}));
        EXPECT_EQ(Valor("SELECT HEX(valorNovo) FROM historico WHERE chave = '1' AND campo = 'nomeFantasia'"),
                  hex);
    }
}

// The last line holds a name longer than the column: the server refuses the statement that
// carries it, after an earlier one was written, and nothing stays. The session answers the
// next import, which writes its lines.
TEST_F(GravacaoTest, AStatementRefusedAfterOthersKeepsNothing) {
    constexpr int kLinhas = 5000; // well over one statement
    for (int i = 0; i < kLinhas; ++i)
        Linha(i + 2, {"C", "J", i == kLinhas - 1 ? QByteArray(46, 'N') : "PESSOA " + QByteArray::number(i),
                      QByteArray(40, 'f'), ""});
    QList<int> chamadas;
    const auto progresso = [&](int feitas, int) {
        chamadas << feitas;
        return true;
    };
    try {
        Grava(TRepetidos::Ignorar, progresso);
        ADD_FAILURE() << "a refused statement was not reported";
    } catch (const Exception& e) {
        EXPECT_TRUE(
            e.Message().startsWith("A importação foi desfeita: nenhuma pessoa do arquivo foi gravada.\r"))
            << e.Message().toStdString();
    }
    ASSERT_FALSE(chamadas.isEmpty()) << "the refused statement was the first";
    EXPECT_LT(chamadas.back(), kLinhas);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM pessoas"), "0");
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM historico"), "0");

    aceitas = TAceitas();
    Linha(2, {"F", "J", "DEPOIS", "", ""});
    EXPECT_EQ(Grava(TRepetidos::Ignorar).inseridas, 1);
    EXPECT_EQ(
        Linhas("SELECT razaoSocial, h.valorNovo FROM pessoas p JOIN historico h ON h.chave = p.idPessoa"),
        QStringList{"DEPOIS|linha 2"});
}

} // namespace
} // namespace importacao
