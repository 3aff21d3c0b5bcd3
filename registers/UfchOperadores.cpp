#include "registers/UfchOperadores.h"

#include "data/UDM1.h"
#include "data/USenha.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/UAplicacao.h"
#include "registers/UCamposFicha.h"
#include "util/UErro.h"
#include "util/UMensagens.h"
#include "util/UString.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

const QString SenhaNaoConfere = QStringLiteral("A senha atual não confere.");
const QString SenhaNaoAlterada = QStringLiteral("A senha não pode ser alterada.");

QLineEdit* Caixa(const char* nome, QWidget* pai, const QRect& area, bool senha) {
    auto* caixa = new QLineEdit(pai);
    caixa->setObjectName(QString::fromLatin1(nome));
    caixa->setGeometry(area);
    if (senha) {
        caixa->setEchoMode(QLineEdit::Password);
        caixa->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    return caixa;
}

} // namespace

TfchOperadores::TfchOperadores(QWidget* owner) : TfchBase(owner) {
    setWindowTitle(QStringLiteral("Ficha de Operadores do Sistema"));
    DefineTamanho(472, 232);
    DBENumReg->SetDataSource(DM1->dsOperadores);
    DBENumReg->SetDataField(QStringLiteral("idOperador"));
    DBENumReg->setFocusPolicy(Qt::ClickFocus);

    DBEditEx3 = new TDBEditEx(Ficha);
    DBEditEx3->setObjectName(QStringLiteral("DBEditEx3"));
    DBEditEx3->setGeometry(74, 20, 192, 24);
    DBEditEx3->SetDataSource(DM1->dsOperadores);
    DBEditEx3->SetDataField(QStringLiteral("descricao"));
    DBEditEx3->SetReadOnlyEx(true);
    // Never focused: leaving it would write its upper-cased text back into the joined name.
    DBEditEx3->setFocusPolicy(Qt::NoFocus);
    RotuloAcima(QStringLiteral("Grupo de Acesso"), DBEditEx3, {74, 3});

    btnGrupos = new QPushButton(QStringLiteral(". . ."), Ficha);
    btnGrupos->setObjectName(QStringLiteral("btnGrupos"));
    btnGrupos->setGeometry(266, 20, 37, 25);
    btnGrupos->setAccessibleName(QStringLiteral("Grupo de Acesso"));
    QFont negrito = btnGrupos->font();
    negrito.setBold(true);
    btnGrupos->setFont(negrito);

    Edit4 = Caixa("Edit4", Ficha, {309, 20, 131, 24}, false);
    // A name longer than the column could never be typed back at the login.
    Edit4->setMaxLength(DM1->zqOperadores->FieldByName(QStringLiteral("log")).Size());
    RotuloAcima(QStringLiteral("Usuario"), Edit4, {309, 3});
    Edit1 = Caixa("Edit1", Ficha, {5, 68, 147, 24}, true);
    RotuloAcima(QStringLiteral("Senha Atual"), Edit1, {5, 51});
    Edit2 = Caixa("Edit2", Ficha, {157, 68, 132, 24}, true);
    RotuloAcima(QStringLiteral("Nova Senha"), Edit2, {157, 51});
    Edit3 = Caixa("Edit3", Ficha, {295, 68, 145, 24}, true);
    RotuloAcima(QStringLiteral("Confirmar Senha"), Edit3, {295, 51});

    setTabOrder(btnGrupos, Edit4);
    setTabOrder(Edit4, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, BtnPrint);

    connect(btnGrupos, &QPushButton::clicked, this,
            [this] { ExecutaProtegido([this] { btnGruposClick(); }); });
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

void TfchOperadores::btnGruposClick() {
    // What is typed searches the group's name.
    static const TListaAuxiliar grupos{
        QStringLiteral("Lista Auxiliar de Grupos de Acesso"),
        {QStringLiteral("SELECT"), QStringLiteral("  idGrupo AS \"Id. Grupo\","),
         QStringLiteral("  descricao AS \"Descrição\""), QStringLiteral("FROM grupos"),
         QStringLiteral("WHERE descricao LIKE '%%'"), QStringLiteral("ORDER BY"),
         QStringLiteral("  idGrupo")},
        {{QStringLiteral("Id. Grupo"), QStringLiteral("idGrupo")},
         {QStringLiteral("Descrição"), QStringLiteral("descricao")}},
        {}};
    PreencheDaLista(this, grupos, consultaGrupos_, *ZQMestre);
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
