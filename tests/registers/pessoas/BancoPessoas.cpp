#include "BancoPessoas.h"

#include "data/USenha.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/UAction.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "support/CatalogoTeste.h"
#include "support/Pessoa.h"
#include "util/UArquivo.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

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
        const int resto = soma % 11;
        numero += QString::number(resto < 2 ? 0 : 11 - resto);
    };
    const bool cpf = base.size() == 9;
    digito(cpf);
    digito(cpf);
    return numero;
}

void BancoPessoas::SetUp() {
    SetStatusPause(0);
    CriaTabelasDoCatalogo(raw(), db_.name());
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

    dm = std::make_unique<TDM1>();
    const ServerSettings s = serverSettings();
    TConfiguracaoConexao c;
    c.host = s.host;
    c.porta = static_cast<int>(s.port);
    c.banco = db_.name();
    c.usuario = s.user;
    c.senha = s.password;
    AplicaConfiguracaoConexao(*dm->ZConnection, c);

    MDI = std::make_unique<TMDI>();
    TfrmPrincipal::SetClasseLogin(TFormClass{});
    principal.reset(TForm::Create<TfrmPrincipal>(nullptr));
    ASSERT_TRUE(AtivaJanela(principal.get()));
    ASSERT_EQ(MDI->FormPai(), principal.get());
    IdOperadorLogado = QStringLiteral("7");
}

void BancoPessoas::TearDown() {
    principal.reset();
    ProcessaLiberacoes();
    MDI.reset();
    // The data module's open transaction would hold locks that the DROP DATABASE waits for.
    dm.reset();
    IdOperadorLogado.clear();
    ResetTerminated();
}

QStringList BancoPessoas::Linhas(const QString& sql) {
    MysqlPtr outra = connectRaw(db_.name());
    return rows(outra.get(), sql);
}

QString BancoPessoas::Valor(const QString& sql) {
    MysqlPtr outra = connectRaw(db_.name());
    return scalar(outra.get(), sql);
}

TlstPessoas* BancoPessoas::AbreLista() {
    principal->actCADAPessoas->trigger();
    Ativa();
    return Lista();
}

TlstPessoas* BancoPessoas::Lista() const {
    return principal->findChild<TlstPessoas*>();
}

TfchPessoas* BancoPessoas::Ficha() const {
    return principal->findChild<TfchPessoas*>();
}

void BancoPessoas::Seleciona(int idPessoa) {
    EXPECT_TRUE(DM1->zqPessoas->Locate(QStringLiteral("idPessoa"), idPessoa)) << idPessoa;
}

TfchPessoas* BancoPessoas::AbreFicha(int idPessoa) {
    TlstPessoas* lista = Lista() ? Lista() : AbreLista();
    if (!lista)
        return nullptr;
    if (idPessoa)
        Seleciona(idPessoa);
    Clica(idPessoa ? lista->BtnEdit : lista->BtnAdd);
    Ativa();
    return Ficha();
}

QList<int> BancoPessoas::IdsListados() const {
    QList<int> ids;
    TDataSet& q = *DM1->zqPessoas;
    const TBookmark onde = q.GetBookmark();
    for (q.First(); !q.Eof(); q.Next())
        ids << q.FieldByName(QStringLiteral("idPessoa")).AsInteger();
    if (!onde.IsNull() && q.BookmarkValid(onde))
        q.GotoBookmark(onde);
    return ids;
}

void BancoPessoas::Ativa() {
    AtivaJanela(principal.get());
}

void BancoPessoas::Escreve(QWidget* caixa, const QString& texto) {
    Clica(caixa);
    QApplication::processEvents();
    if (auto* e = qobject_cast<QLineEdit*>(caixa))
        e->selectAll();
    Tecla(Qt::Key_Delete);
    Digita(texto);
}

void BancoPessoas::Escolhe(QComboBox* lista, int indice) {
    // Tab brings the focus to a list as it does here; the keys then pick without opening it.
    lista->setFocus(Qt::TabFocusReason);
    Tecla(Qt::Key_Home);
    for (int i = 0; i < indice; ++i)
        Tecla(Qt::Key_Down);
}

void BancoPessoas::NoAuxiliar(std::function<void(TlstAuxiliar*)> roteiro) {
    QTimer::singleShot(0, qApp, [roteiro] {
        TlstAuxiliar* aux = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<TlstAuxiliar*>(w); a && a->isVisible())
                aux = a;
        if (!aux) {
            ADD_FAILURE() << "no lookup list shown";
            return;
        }
        EXPECT_TRUE(AtivaJanela(aux));
        roteiro(aux);
        // Never left hanging by a script that failed half-way.
        QTimer::singleShot(20000, aux, [aux] { aux->hide(); });
    });
}

void BancoPessoas::ProcessaLiberacoes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string BancoPessoas::Caixas() const {
    QStringList textos;
    for (const auto& c : caixas.boxes)
        textos << c.text;
    return textos.join(QStringLiteral(" | ")).toStdString();
}

} // namespace pessoas
