#pragma once

// The renewals window's world: the licences fixture without its licences, two more modules (CTB
// 2400, PDV 650, beside EST 900, FIN 1200 and NFE 1500), a CNPJ for every person, and the steps
// the renewals tests share.

#include "BancoLicencas.h"
#include "platform/db/DataSet.h"
#include "registers/UHoje.h"
#include "registers/UfrmRenovacoes.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QSpinBox>
#include <QStringList>
#include <vector>

namespace licencas {

// "Today" for a case; the fixture sets it to DiaFixo and a test may move it.
inline QDate Dia = DiaFixo;

struct Licenca {
    int idPessoa;
    const char* modulo;
    QDate inicio;
    int meses;
};

class RenovacoesTest : public BancoLicencas {
protected:
    void SetUp() override {
        BancoLicencas::SetUp();
        Dia = DiaFixo;
        FuncaoHoje = [] { return Dia; };
        testsupport::exec(raw(), "DELETE FROM licencas");
        testsupport::exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual, idOperador) VALUES "
                                 "('CTB', 'CONTABILIDADE', 2400, 3), ('PDV', 'PONTO DE VENDA', 650, 3)");
        testsupport::exec(raw(), "UPDATE pessoas SET cpfCnpj = CONCAT('11.222.333/0001-0', idPessoa)");
    }

    void Grava(const std::vector<Licenca>& licencas) {
        QStringList linhas;
        for (const Licenca& l : licencas)
            linhas << QStringLiteral("(%1, '%2', '%3', '%3', %4, 3)")
                          .arg(l.idPessoa)
                          .arg(QLatin1String(l.modulo), l.inicio.toString(Qt::ISODate))
                          .arg(l.meses);
        testsupport::exec(
            raw(), "INSERT INTO licencas (idPessoa, codModulo, dtLancamento, dtInicio, validade, idOperador) "
                   "VALUES " +
                       linhas.join(", "));
    }

    // Types the days into the "Dias" box, found by its label, as a person does.
    void Dias(TfrmRenovacoes* janela, int dias) {
        QWidget* caixa = CaixaDoRotulo(janela, "Dias");
        ASSERT_NE(caixa, nullptr);
        testsupport::Clica(caixa);
        QApplication::processEvents();
        testsupport::Tecla(Qt::Key_A, Qt::ControlModifier);
        testsupport::Digita(QString::number(dias));
        QApplication::processEvents();
        ASSERT_EQ(janela->edDias->value(), dias);
    }

    // The rows listed, each as "start|end|days|module|value".
    static QStringList Linhas(TDataSet& q) {
        QStringList linhas;
        for (q.First(); !q.Eof(); q.Next())
            linhas << QStringList({q.FieldByName("dtInicio").AsString(), q.FieldByName("dtFim").AsString(),
                                   q.FieldByName("diasRestantes").AsString(),
                                   q.FieldByName("codModulo").AsString(),
                                   q.FieldByName("valorAnual").AsString()})
                          .join('|');
        return linhas;
    }
};

} // namespace licencas
