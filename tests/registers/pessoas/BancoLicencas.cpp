/*
 * Seeds the database and drives the windows for tests of modules, licences and machines. Semeia
 * writes the rows; SetUp runs the base setup, fixes the day, then opens the people query on
 * customer A. EscolheModulo works the lookup that the licence window's button opens, and
 * FechaSemSalvar cancels a record window and expects it to be destroyed.
 */
#include "BancoLicencas.h"

#include "forms/UlstAuxiliar.h"
#include "support/Pessoa.h"

#include <QPointer>

using namespace testsupport;

namespace licencas {

void BancoLicencas::Semeia() {
    exec(raw(), "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial) VALUES "
                "(1, 'C', 'J', 'ALFA SISTEMAS LTDA'), (2, 'C', 'J', 'BETA COMERCIO LTDA'), "
                "(3, 'F', 'J', 'FORNECEDORA GAMA SA')");
    exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual, idOperador) VALUES "
                "('EST', 'ESTOQUE', 900, 3), ('FIN', 'FINANCEIRO', 1200, 3), "
                "('NFE', 'NOTA FISCAL ELETRONICA', 1500, 3)");
    exec(raw(), "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade, "
                "idOperador) VALUES (10, 1, 'FIN', '2024-01-10', '2024-01-15', 12, 3), "
                "(11, 1, 'EST', '2024-02-01', '2024-02-01', 6, 3), (12, 2, 'NFE', '2024-03-05', "
                "'2024-03-05', 24, 3)");
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial, descricao, idOperador) VALUES "
                "(1, 'SN-100', 'SERVIDOR', 3), (1, 'SN-200', 'CAIXA 1', 3), (2, 'SN-900', 'BALCAO', 3)");
}

void BancoLicencas::SetUp() {
    Programa::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so this one must stop
    // itself before it touches DM1.
    if (HasFatalFailure())
        return;
    FixaHoje(DiaFixo);
    DM1->zqPessoas->Open();
    Seleciona(ClienteA);
}

void BancoLicencas::EscolheModulo(TfchLicencas* ficha, const QString& codigo) {
    NoAuxiliar([codigo](TlstAuxiliar* aux) {
        if (codigo.isEmpty()) {
            Tecla(Qt::Key_Escape);
            return;
        }
        TDataSet& q = *aux->zrqAuxiliar;
        const QStringList codigos = Coluna(q, QStringLiteral("Cod. Módulo"));
        // A code not in the list gives -1: the check fails, no Down is sent, and Enter still goes
        // out so the lookup is not left waiting.
        const qsizetype linha = codigos.indexOf(codigo);
        EXPECT_GE(linha, 0) << codigo.toStdString();
        Tecla(Qt::Key_Home, Qt::ControlModifier);
        for (qsizetype i = 0; i < linha; ++i)
            Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Return);
    });
    ClicaBotao(ficha->BitBtn1);
    // The desktop gives the activation back to the window under a closed modal one.
    Ativa();
}

void BancoLicencas::FechaSemSalvar(TfchBase* ficha) {
    const QPointer<TfchBase> janela = ficha;
    ClicaBotao(BotaoDe(janela->actCancelar));
    ProcessaLiberacoes();
    // Still visible means the first Cancelar was not enough. IDYES is queued before the second
    // click because the question comes up during it.
    if (janela && janela->isVisible()) {
        caixas.answer(mb::IDYES);
        ClicaBotao(BotaoDe(janela->actCancelar));
        ProcessaLiberacoes();
    }
    EXPECT_TRUE(janela.isNull());
}

} // namespace licencas
