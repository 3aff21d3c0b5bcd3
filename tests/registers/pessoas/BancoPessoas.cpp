/*
 * Builds the people fixture and opens its windows the way a user would. Semeia stores people whose
 * documents come from the header's constants or from ComDigitos, which appends two check digits to
 * a base. AbreFicha reuses an open list or opens one through AbreLista, moves to the person and
 * clicks the list's button, so a test gets the record window from a single call.
 */
#include "BancoPessoas.h"

#include "platform/ui/UAction.h"
#include "support/Pessoa.h"

#include <QComboBox>
#include <QPushButton>

using namespace testsupport;

namespace pessoas {

QString ComDigitos(const QString& base) {
    QString numero = base;
    const auto digito = [&numero](bool cpf) {
        int soma = 0;
        const int n = static_cast<int>(numero.size());
        for (int i = 0; i < n; ++i) {
            // CPF weights run down to 2 from n + 1; CNPJ weights cycle 9..2 from the right.
            const int peso = cpf ? n + 1 - i : 2 + (n - 1 - i) % 8;
            soma += numero.at(i).digitValue() * peso;
        }
        // Remainders 0 and 1 give 0, since 11 - resto would need two digits. For base 111444777
        // the sums are 162 and 204, the remainders 8 and 6, and the result 11144477735.
        const int resto = soma % 11;
        numero += QString::number(resto < 2 ? 0 : 11 - resto);
    };
    const bool cpf = base.size() == 9;
    digito(cpf);
    // The second digit also weighs the first, which numero now holds.
    digito(cpf);
    return numero;
}

void BancoPessoas::Semeia() {
    exec(raw(), "INSERT INTO cidades (codCidade, uf, cidade) VALUES ('3550308', 'SP', 'SAO PAULO'), "
                "('3509502', 'SP', 'CAMPINAS'), ('3304557', 'RJ', 'RIO DE JANEIRO'), "
                "('3106200', 'MG', 'BELO HORIZONTE'), ('4106902', 'PR', 'CURITIBA')");
    exec(raw(),
         QStringLiteral(
             "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, cpfCnpj, codCidade, ufVeiculo) VALUES "
             "(1, 'C', 'J', 'ALFA SISTEMAS LTDA', '%1', '3550308', NULL), "
             "(2, 'C', 'F', 'BRUNO COSTA', '%2', NULL, NULL), "
             "(3, 'F', 'J', 'FORNECEDORA BETA SA', '%3', NULL, NULL), "
             "(4, 'T', 'J', 'TRANSPORTES GAMA LTDA', NULL, NULL, 'SP'), "
             "(5, 'T', 'F', 'DANIEL SOUZA', NULL, NULL, 'GB'), "
             "(6, 'F', 'F', 'ELISA MOTA', NULL, NULL, NULL)")
             .arg(CnpjValido, CpfValido, ComDigitos("457231740001")));
}

TlstPessoas* BancoPessoas::AbreLista() {
    principal->actCADAPessoas->trigger();
    Ativa();
    return Lista();
}

TfchPessoas* BancoPessoas::AbreFicha(int idPessoa) {
    TlstPessoas* lista = Lista() ? Lista() : AbreLista();
    if (!lista)
        return nullptr;
    // Editar works on the current record, so the person is selected before the click; 0 means a
    // new one.
    if (idPessoa)
        Seleciona(idPessoa);
    Clica(idPessoa ? BotaoDe(lista->actEditar) : BotaoDe(lista->actAdicionar));
    Ativa();
    return Ficha();
}

QList<int> BancoPessoas::IdsListados() const {
    QList<int> ids;
    for (const QString& id : Coluna(*DM1->zqPessoas, QStringLiteral("idPessoa")))
        ids << id.toInt();
    return ids;
}

void BancoPessoas::Escolhe(QComboBox* lista, int indice) {
    // Tab brings the focus to a list as it does here; the keys then pick without opening it.
    lista->setFocus(Qt::TabFocusReason);
    // Home makes the count start at item 0 whatever was picked before.
    Tecla(Qt::Key_Home);
    for (int i = 0; i < indice; ++i)
        Tecla(Qt::Key_Down);
}

} // namespace pessoas
