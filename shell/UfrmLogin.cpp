#include "shell/UfrmLogin.h"

#include "data/UDM1.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "shell/MainMenuEx.h"
#include "shell/UPrincipal.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Titulo = QStringLiteral("Login");

// The buttons' pictures, drawn as strokes on 16 x 16: a tick, a cross, an exit arrow.
QIcon Traco(const QColor& cor, const QList<QPolygonF>& linhas) {
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cor, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const QPolygonF& linha : linhas)
        p.drawPolyline(linha);
    return QIcon(pix);
}

// A bold label, the buddy of its box so that the box is known by it.
QLabel* Rotulo(const QString& texto, QLineEdit* caixa) {
    auto* rotulo = new QLabel(texto, caixa->parentWidget());
    QFont negrito;
    negrito.setBold(true);
    rotulo->setFont(negrito);
    rotulo->setBuddy(caixa);
    return rotulo;
}

QLineEdit* Caixa(const char* nome, QWidget* pai) {
    auto* caixa = new QLineEdit(pai);
    caixa->setObjectName(QString::fromLatin1(nome));
    return caixa;
}

QPushButton* Botao(const char* nome, const QString& texto, const QString& dica, const QIcon& figura,
                   QWidget* pai) {
    auto* botao = new QPushButton(figura, texto, pai);
    botao->setObjectName(QString::fromLatin1(nome));
    botao->setToolTip(dica);
    return botao;
}

// Every item of the main menu allowed: the first operator's group.
QString PermissoesTodas() {
    const qsizetype itens = frmPrincipal ? frmPrincipal->MainMenu()->ToString().size() : 0;
    return QStringList(itens, QStringLiteral("-1")).join(QStringLiteral("\r\n"));
}

} // namespace

TfrmLogin::TfrmLogin(QWidget* owner) : TForm(owner) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(Titulo);
    SetFormStyle(TFormStyle::fsMDIChild);
    SetWindowState(TWindowState::wsMaximized);
    SetBorderStyle(TFormBorderStyle::bsNone);
    setFont(FonteDasJanelas());
    resize(255, 162);

    auto* Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(3);
    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(0, 0, 0, 0);
    janela->addWidget(Panel1);

    // The inner panel stays centred however large the maximized window is, as large as its
    // contents need.
    auto* Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* centro = new QGridLayout(Panel1);
    centro->setContentsMargins(3, 3, 3, 3);
    centro->addWidget(Panel2, 0, 0, Qt::AlignCenter);

    edtUsuario = Caixa("edtUsuario", Panel2);
    edtSenha = Caixa("edtSenha", Panel2);
    edtSenha->setEchoMode(QLineEdit::Password);
    edtSenha->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    const QColor verde(0x2e, 0x8b, 0x57), vermelho(0xb0, 0x30, 0x30), azul(0x1f, 0x5f, 0xb0);
    BtnOk = Botao("BtnOk", QStringLiteral("    OK      "), QStringLiteral("Salvar e Sair"),
                  Traco(verde, {QPolygonF({{3, 8.5}, {6.5, 12}, {13, 4}})}), Panel2);
    BtnCancel =
        Botao("BtnCancel", QStringLiteral("Cancelar"), QStringLiteral("Cancelar e Sair"),
              Traco(vermelho, {QPolygonF({{4, 4}, {12, 12}}), QPolygonF({{12, 4}, {4, 12}})}), Panel2);
    BitBtn1 = Botao("BitBtn1", QStringLiteral("Fechar"), QStringLiteral("Cancelar e Sair"),
                    Traco(azul, {QPolygonF({{9, 3}, {3, 3}, {3, 13}, {9, 13}}), QPolygonF({{6, 8}, {14, 8}}),
                                 QPolygonF({{11, 5}, {14, 8}, {11, 11}})}),
                    Panel2);

    // The labels beside their boxes; OK and Cancelar side by side, Fechar under them.
    auto* grade = new QGridLayout(Panel2);
    grade->setContentsMargins(8, 6, 8, 6);
    grade->addWidget(Rotulo(QStringLiteral("Usuário"), edtUsuario), 0, 0);
    grade->addWidget(edtUsuario, 0, 1, 1, 2);
    grade->addWidget(Rotulo(QStringLiteral("Senha"), edtSenha), 1, 0);
    grade->addWidget(edtSenha, 1, 1, 1, 2);
    grade->setRowMinimumHeight(2, 8);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BtnOk);
    botoes->addSpacing(15);
    botoes->addWidget(BtnCancel);
    grade->addLayout(botoes, 3, 0, 1, 3, Qt::AlignCenter);
    grade->addWidget(BitBtn1, 4, 0, 1, 3, Qt::AlignCenter);
    // The boxes take about 24 characters of the window's font; the panel follows the font.
    for (QLineEdit* caixa : {edtUsuario, edtSenha})
        caixa->setMinimumWidth(caixa->fontMetrics().averageCharWidth() * 24);

    // A click is a handler of its own: an error ends in the standard error box, not in Qt.
    const auto clique = [this](QPushButton* botao, void (TfrmLogin::*handler)()) {
        connect(botao, &QPushButton::clicked, this,
                [this, handler] { ExecutaProtegido([&] { (this->*handler)(); }); });
    };
    clique(BtnOk, &TfrmLogin::BtnOkClick);
    clique(BtnCancel, &TfrmLogin::BtnCancelClick);
    clique(BitBtn1, &TfrmLogin::BitBtn1Click);
}

void TfrmLogin::keyPressEvent(QKeyEvent* evento) {
    // Enter, with Shift, Ctrl or Alt too, logs in from whichever control has the focus: the boxes
    // and the buttons pass it on to the window. Esc is no key of the login.
    if (evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) {
        ExecutaProtegido([this] { BtnOkClick(); });
        return;
    }
    TForm::keyPressEvent(evento);
}

void TfrmLogin::FormActivate() {
    edtUsuario->setFocus();
    IdOperadorLogado = QStringLiteral("0");
    if (frmPrincipal)
        frmPrincipal->MainMenu()->DisableAll();
}

void TfrmLogin::FormClose(TCloseAction& Action) {
    MDI->LiberarForm(this);
    Action = TCloseAction::caFree;
}

void TfrmLogin::BtnOkClick() {
    const QString usuario = edtUsuario->text();
    const QString senha = edtSenha->text();
    if (EntraSeConfere(usuario, senha) || OferecePrimeiroOperador(usuario, senha))
        return;
    Mensagem(QStringLiteral("Usuário e/ou senha incorreto(a)."), Titulo, mb::MB_ICONERROR);
    BtnCancelClick();
}

QString TfrmLogin::PrimeiroOperadorDeOutroMensagem() {
    return QStringLiteral("Outro programa acabou de cadastrar o primeiro operador, com outro usuário ou "
                          "outra senha.") +
           CR + QStringLiteral("Entre com o usuário e a senha do operador que foi cadastrado.");
}

bool TfrmLogin::EntraSeConfere(const QString& usuario, const QString& senha) {
    // The login reads the operators by itself: the data module's shared query may be open in a
    // window, even in edit, and moving it (or closing it) would post or lose that window's work.
    TZReadOnlyQuery operadores;
    operadores.SetConnection(DM1->ZConnection);
    operadores.SQL() =
        QStringList{QStringLiteral("SELECT o.idOperador, o.log, o.pas, o.senhaHash,"),
                    QStringLiteral("  g.idGrupo AS grupo, g.dados"), QStringLiteral("FROM operadores o"),
                    QStringLiteral("  LEFT JOIN grupos g ON (g.idGrupo = o.idGrupo)"),
                    QStringLiteral("ORDER BY o.idOperador")};
    operadores.Open();
    if (!operadores.Locate(QStringLiteral("log"), usuario) || !SenhaOperadorConfere(operadores, senha))
        return false;
    // Without a group there is no list of what the operator may use; read as an empty list it
    // would let him use everything.
    if (operadores.FieldByName(QStringLiteral("grupo")).IsNull()) {
        Mensagem(QStringLiteral("O operador \"%1\" não pertence a um grupo de acesso e não pode entrar.")
                         .arg(usuario) +
                     CR + QStringLiteral("Peça a quem cadastra os operadores que escolha o grupo dele."),
                 Titulo, mb::MB_ICONERROR);
        BtnCancelClick();
        return true;
    }
    const TField& id = operadores.FieldByName(QStringLiteral("idOperador"));
    if (SenhaOperadorLegada(operadores))
        MigraSenhaOperador(*DM1->ZConnection, id.AsLargeInt(), senha);
    Entra(id.AsString(), operadores.FieldByName(QStringLiteral("dados")).AsString());
    return true;
}

bool TfrmLogin::OferecePrimeiroOperador(const QString& usuario, const QString& senha) {
    // A name the column would cut could never be typed back at the next login.
    const int tamanho = DM1->zqOperadores->FieldByName(QStringLiteral("log")).Size();
    if (usuario.trimmed().isEmpty() || usuario.size() > tamanho)
        return false;
    // Another program may have made the first operator since the operators were read: the
    // login then holds against him.
    if (ExisteOperador(*DM1->ZConnection))
        return EntraSeConfere(usuario, senha);
    // The first operator may do everything: he is never made without a password.
    if (senha.isEmpty()) {
        Mensagem(QStringLiteral("Não há operadores cadastrados.") + CR +
                     QStringLiteral("Digite um usuário e uma senha para cadastrar o primeiro operador."),
                 Titulo, mb::MB_ICONINFORMATION);
        edtSenha->setFocus();
        return true;
    }
    if (Mensagem(QStringLiteral("Não há operadores cadastrados.") + CR +
                     QStringLiteral("Deseja cadastrar \"%1\" como primeiro operador, no grupo ADMINISTRADOR, "
                                    "com acesso a todos os itens do menu?")
                         .arg(usuario),
                 Titulo, mb::MB_YESNO | mb::MB_ICONQUESTION) != mb::IDYES) {
        BtnCancelClick();
        return true;
    }
    const QString permissoes = PermissoesTodas();
    const qint64 id = CriaPrimeiroOperador(*DM1->ZConnection, usuario, senha, permissoes);
    if (id != 0) {
        Entra(QString::number(id), permissoes);
        return true;
    }
    // Another program (another office, on another node) made the first operator while this one
    // asked, and its creation won: when it is the very operator typed here, this is a login;
    // otherwise the person is told what happened, not that the password is wrong.
    if (EntraSeConfere(usuario, senha))
        return true;
    Mensagem(PrimeiroOperadorDeOutroMensagem(), Titulo, mb::MB_ICONWARNING);
    BtnCancelClick();
    return true;
}

void TfrmLogin::Entra(const QString& idOperador, const QString& permissoes) {
    IdOperadorLogado = idOperador;
    if (frmPrincipal)
        frmPrincipal->MainMenu()->EnableMenus(LinhasPermissao(permissoes));
    BtnCancelClick();
    Close();
}

void TfrmLogin::BtnCancelClick() {
    edtUsuario->clear();
    edtSenha->clear();
    edtUsuario->setFocus();
}

void TfrmLogin::BitBtn1Click() {
    Terminate();
}
