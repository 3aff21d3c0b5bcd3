// The mapping of a file's columns to the people's fields, without a database: what it writes,
// what it checks by length, and the mappings it refuses.
#include "CamposPessoas.h"
#include "util/UErro.h"

#include <gtest/gtest.h>

namespace importacao {
namespace {

QStringList Nomes(const TMapeamento& m, const QList<int>& campos) {
    QStringList nomes;
    for (const int k : campos)
        nomes << (k < 0 ? QStringLiteral("-") : m.campos[k].nome);
    return nomes;
}

// The columns written follow the fields' order, whatever the file's: the city's name and state
// write its code in the name's place, a document writes the type it tells, a group chosen in the
// window is written to every line, and the operator's stamp comes last. Codes, documents, phones
// and the CEP are checked by their contents, every other field the file fills by its length.
TEST(MapeamentoTest, WhatAMappingWritesAndChecksByLength) {
    struct Caso {
        const char* nome;
        QStringList mapeamento;
        QByteArray grupoPadrao;
        QStringList colunas;
        bool grupoDoPadrao;
        QStringList conferirTamanho;
    };
    const Caso casos[] = {
        {"nome e grupo",
         {"razaoSocial", "", "grupo"},
         "",
         {"grupo", "razaoSocial", "idOperador"},
         false,
         {"razaoSocial"}},
        {"documento traz o tipo",
         {"cpfCnpj", "razaoSocial", "grupo", "tel", "email"},
         "",
         {"grupo", "tipo", "razaoSocial", "cpfCnpj", "tel", "email", "idOperador"},
         false,
         {"razaoSocial", "email"}},
        {"cidade pelo nome e UF",
         {"uf", "cidade", "razaoSocial", "grupo", "cep"},
         "",
         {"grupo", "razaoSocial", "cep", "codCidade", "idOperador"},
         false,
         {"razaoSocial", "uf", "cidade"}},
        {"cidade pelo código",
         {"codCidade", "razaoSocial", "grupo"},
         "",
         {"grupo", "razaoSocial", "codCidade", "idOperador"},
         false,
         {"razaoSocial", "codCidade"}},
        {"grupo escolhido na janela",
         {"razaoSocial"},
         "C",
         {"grupo", "razaoSocial", "idOperador"},
         true,
         {"razaoSocial"}},
        {"o grupo do arquivo vence o escolhido",
         {"grupo", "razaoSocial"},
         "C",
         {"grupo", "razaoSocial", "idOperador"},
         false,
         {"razaoSocial"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const TMapeamento m = MontaMapeamento(CamposPessoas(), c.mapeamento, c.grupoPadrao);
        EXPECT_EQ(m.colunas, c.colunas);
        EXPECT_EQ(m.grupoDoPadrao, c.grupoDoPadrao);
        EXPECT_EQ(Nomes(m, m.conferirTamanho), c.conferirTamanho);
        EXPECT_EQ(m.colunasDoArquivo, c.mapeamento.size());
        // Each column of the file reaches its own field, an ignored one none; each written column
        // comes from its field, the operator's from none.
        QStringList doArquivo;
        for (const QString& campo : c.mapeamento)
            doArquivo << (campo.isEmpty() ? QStringLiteral("-") : campo);
        EXPECT_EQ(Nomes(m, m.campoDaColuna), doArquivo);
        QStringList gravadas = m.colunas;
        gravadas.last() = "-";
        EXPECT_EQ(Nomes(m, m.campoDaGravada), gravadas);
    }
}

TEST(MapeamentoTest, MappingsThatCannotBeImportedAreRefused) {
    struct Caso {
        QStringList mapeamento;
        QByteArray grupoPadrao;
        const char* erro;
    };
    const Caso casos[] = {
        {{"grupo", ""}, "", "Escolha a coluna do arquivo que traz o campo Razão Social."},
        {{"grupo", ""}, "C", "Escolha a coluna do arquivo que traz o campo Razão Social."},
        {{"razaoSocial"}, "", "Escolha a coluna do arquivo que traz o campo Grupo."},
        {{"razaoSocial", "grupo", "tel", "tel"}, "", "O campo tel foi escolhido para mais de uma coluna."},
        {{"razaoSocial", "uf"}, "C", "A UF só serve para achar a cidade: escolha também a coluna da cidade."},
        {{"razaoSocial", "cidade", "codCidade"},
         "C",
         "Escolha a cidade pelo nome ou pelo código, não pelos dois."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.erro);
        try {
            MontaMapeamento(CamposPessoas(), c.mapeamento, c.grupoPadrao);
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.erro));
        }
    }
}

} // namespace
} // namespace importacao
