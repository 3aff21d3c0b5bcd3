#include "registers/UfchOperadores.h"

#include "data/UDM1.h"
#include "data/USenha.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/UAplicacao.h"
#include "util/UErro.h"
#include "util/UMensagens.h"
#include "util/UString.h"

#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

const QString SenhaNaoConfere = QStringLiteral("A senha atual não confere.");
const QString SenhaNaoAlterada = QStringLiteral("A senha não pode ser alterada.");

// What is typed searches the group's name.
const TListaAuxiliar Grupos{QStringLiteral("Lista Auxiliar de Grupos de Acesso"),
                            {QStringLiteral("SELECT"), QStringLiteral("  idGrupo AS \"Id. Grupo\","),
                             QStringLiteral("  descricao AS \"Descrição\""), QStringLiteral("FROM grupos"),
                             QStringLiteral("WHERE descricao LIKE '%%'"), QStringLiteral("ORDER BY"),
                             QStringLiteral("  idGrupo")},
                            {{QStringLiteral("Id. Grupo"), QStringLiteral("idGrupo")},
                             {QStringLiteral("Descrição"), QStringLiteral("descricao")}},
                            {}};

} // namespace

TfchOperadores::TfchOperadores(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha de Operadores do Sistema"));
    DefineTamanho(472, 232);
    using enum TTipoItem;
    const TFichaMontada ficha = Declara(
        {
            {"DBENumReg", Edit, QStringLiteral("Registro Nº"), QStringLiteral("idOperador"), 0, 12, nullptr,
             item::SomenteLeitura | item::ForaDoTab},
            // Never focused: leaving it would write its upper-cased text back into the joined name.
            {"DBEditEx3", Edit, QStringLiteral("Grupo de Acesso"), QStringLiteral("descricao"), 0, 24,
             nullptr, item::SomenteLeitura | item::SemFoco},
            {.nome = "btnGrupos",
             .tipo = Botao,
             .rotulo = QStringLiteral(". . ."),
             .largura = 5,
             .lista = &Grupos},
            {"Edit4", Texto, QStringLiteral("Usuario"), {}, 0, 18},
            {"Edit1", Senha, QStringLiteral("Senha Atual"), {}, 1, 20},
            {"Edit2", Senha, QStringLiteral("Nova Senha"), {}, 1, 18},
            {"Edit3", Senha, QStringLiteral("Confirmar Senha"), {}, 1, 20},
        },
        DM1->dsOperadores);
    DBEditEx3 = ficha.Controle<TDBEditEx>("DBEditEx3");
    btnGrupos = ficha.Controle<QPushButton>("btnGrupos");
    btnGrupos->setAccessibleName(QStringLiteral("Grupo de Acesso"));
    QFont negrito;
    negrito.setBold(true);
    btnGrupos->setFont(negrito);
    Edit4 = ficha.Controle<QLineEdit>("Edit4");
    // A name longer than the column could never be typed back at the login.
    Edit4->setMaxLength(DM1->zqOperadores->FieldByName(QStringLiteral("log")).Size());
    Edit1 = ficha.Controle<QLineEdit>("Edit1");
    Edit2 = ficha.Controle<QLineEdit>("Edit2");
    Edit3 = ficha.Controle<QLineEdit>("Edit3");
}

TfchOperadores::~TfchOperadores() {
    EsvaziaCaixas();
}

void TfchOperadores::FormCreate() {
    TfchBase::FormCreate();
    if (ZQMestre)
        Edit4->setText(ZQMestre->FieldByName(QStringLiteral("log")).AsString());
}

void TfchOperadores::FormShow() {
    // The record number is out of the tab order but would take the focus as the window opens.
    if (QWidget* primeiro = PrimeiroControle(this))
        primeiro->setFocus();
}

void TfchOperadores::FormClose(TCloseAction& Action) {
    EsvaziaCaixas();
    TfchBase::FormClose(Action);
}

void TfchOperadores::EsvaziaCaixas() {
    // setText rather than clear(): clear() is an edit the box can undo, so it keeps the text.
    for (QLineEdit* caixa : {Edit4, Edit1, Edit2, Edit3})
        caixa->setText(QString());
}

void TfchOperadores::Avisa(const QString& motivo, const QString& consequencia) {
    Mensagem(motivo + CR + consequencia, windowTitle(), mb::MB_ICONINFORMATION);
}

void TfchOperadores::BtnOkClick(QObject* Sender) {
    if (!ZQMestre)
        return;
    TDataSet& operador = *ZQMestre;
    // Without a group an operator could not log in: the group is required.
    if (operador.FieldByName(QStringLiteral("idGrupo")).IsNull()) {
        Mensagem(QStringLiteral("O campo Grupo de Acesso está vazio!"), QStringLiteral("Ação cancelada"),
                 mb::MB_ICONERROR | mb::MB_OK, true);
        btnGrupos->setFocus();
        return;
    }
    // The stored values, not the edit buffer: a save that failed has already written into it.
    const QString loginGravado = operador.FieldByName(QStringLiteral("log")).OldValue().toString();
    const QString login = Edit4->text();
    const QString atual = AparaEspacos(Edit1->text());
    const QString nova = AparaEspacos(Edit2->text());
    const QString confirmacao = AparaEspacos(Edit3->text());
    const bool novo = operador.State() == dsInsert;
    const QVariant id = novo ? QVariant() : operador.FieldByName(QStringLiteral("idOperador")).OldValue();
    // Another operator's password is changed with his current one or with the password of the
    // operator who is logged in (whose group lets him in here): a forgotten password is then
    // replaced instead of the operator being deleted.
    const bool outro = !novo && id.toString() != IdOperadorLogado;
    const auto atualConfere = [&] {
        return SenhaGravadaConfere(operador, atual) ||
               (outro && SenhaDoOperadorLogadoConfere(*DM1->ZConnection, atual));
    };

    if (!loginGravado.isEmpty() && login != loginGravado && !atualConfere()) {
        Avisa(SenhaNaoConfere, QStringLiteral("A identificação do usuario não pode ser alterada."));
        return;
    }
    // The login finds the first operator of a name: a second one could never log in.
    if (LoginEmUso(*DM1->ZConnection, login, id)) {
        Avisa(QStringLiteral("Já existe um operador com o usuário \"%1\".").arg(login),
              QStringLiteral("Escolha outro nome de usuário."));
        Edit4->setFocus();
        return;
    }
    if (nova.isEmpty()) {
        if (novo) {
            Avisa(QStringLiteral("Informe a nova senha do operador."),
                  QStringLiteral("Um operador não pode ser cadastrado sem senha."));
            Edit2->setFocus();
            return;
        }
        MantemSenhaGravada(operador);
    } else {
        if (!atualConfere()) {
            Avisa(SenhaNaoConfere, SenhaNaoAlterada);
            return;
        }
        if (nova != confirmacao) {
            Avisa(QStringLiteral("A nova senha e a confirmação da senha não conferem."), SenhaNaoAlterada);
            return;
        }
        DefineSenhaOperador(operador, Edit2->text());
    }
    operador.FieldByName(QStringLiteral("log")).SetAsString(login);
    TfchBase::BtnOkClick(Sender);
}
