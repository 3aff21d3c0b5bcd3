#include "shell/UfrmConexao.h"

#include "platform/db/DataSet.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"
#include "util/UMensagens.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Titulo = QStringLiteral("Conexão");

QLineEdit* Caixa(const char* nome, QWidget* pai) {
    auto* caixa = new QLineEdit(pai);
    caixa->setObjectName(QString::fromLatin1(nome));
    return caixa;
}

// The failure of a connection in words a person can act on. The client library's text names
// the host and the user, never the password.
QString FalhaDaConexao(const QString& erro, const QString& host, int porta) {
    if (erro.contains(QStringLiteral("Can't connect")) ||
        erro.contains(QStringLiteral("Unknown server host")) ||
        erro.contains(QStringLiteral("Lost connection")))
        return QStringLiteral("Não foi possível se conectar ao servidor %1 na porta %2. Verifique o "
                              "endereço, a porta e se o servidor está no ar.")
                   .arg(host)
                   .arg(porta) +
               CR + erro;
    if (erro.contains(QStringLiteral("Access denied")))
        return QStringLiteral("O servidor recusou o usuário ou a senha. Verifique o usuário e a senha.");
    return QStringLiteral("Não foi possível se conectar ao servidor.") + CR + erro;
}

// The same refusal as the start-up's check of the server.
QString CaixaDosNomes(const QString& valor) {
    return QStringLiteral("O servidor MySQL deve ser iniciado com lower_case_table_names=1 "
                          "(valor atual: %1); sem essa opção os nomes das tabelas "
                          "diferenciam maiúsculas de minúsculas.")
        .arg(valor);
}

} // namespace

TfrmConexao::TfrmConexao(const QString& arquivo, QWidget* parent) : QDialog(parent), arquivo_(arquivo) {
    setObjectName(QStringLiteral("frmConexao"));
    setWindowTitle(QStringLiteral("Conexão com o banco de dados"));

    edtHost = Caixa("edtHost", this);
    edtHost->setText(QStringLiteral("localhost"));
    edtPorta = Caixa("edtPorta", this);
    edtPorta->setValidator(new QIntValidator(1, 65535, edtPorta));
    edtPorta->setText(QStringLiteral("3306"));
    edtBanco = Caixa("edtBanco", this);
    edtBanco->setText(QStringLiteral("vantoro"));
    edtUsuario = Caixa("edtUsuario", this);
    edtSenha = Caixa("edtSenha", this);
    edtSenha->setEchoMode(QLineEdit::Password);

    auto* formulario = new QFormLayout;
    const auto linha = [&](const QString& texto, QLineEdit* caixa) {
        auto* rotulo = new QLabel(texto, this);
        rotulo->setBuddy(caixa);
        formulario->addRow(rotulo, caixa);
    };
    linha(QStringLiteral("&Servidor:"), edtHost);
    linha(QStringLiteral("&Porta:"), edtPorta);
    linha(QStringLiteral("&Banco de dados:"), edtBanco);
    linha(QStringLiteral("&Usuário:"), edtUsuario);
    linha(QStringLiteral("S&enha:"), edtSenha);

    btnTestar = new QPushButton(QStringLiteral("&Testar conexão"), this);
    btnTestar->setObjectName(QStringLiteral("btnTestar"));
    btnTestar->setAutoDefault(false);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setAutoDefault(false);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(btnTestar);
    botoes->addStretch();
    botoes->addWidget(btnOk);
    botoes->addWidget(btnCancelar);
    auto* tudo = new QVBoxLayout(this);
    tudo->addWidget(
        new QLabel(QStringLiteral("Informe o servidor MySQL onde ficam os dados do programa."), this));
    tudo->addLayout(formulario);
    tudo->addLayout(botoes);

    connect(btnTestar, &QPushButton::clicked, this, [this] { Testa(true); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Ok(); });
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    edtHost->setFocus();
}

bool TfrmConexao::Testa(bool avisaSucesso) {
    bool portaOk = false;
    const int porta = edtPorta->text().trimmed().toInt(&portaOk);
    if (!portaOk || porta < 1 || porta > 65535) {
        Mensagem(QStringLiteral("A porta deve ser um número de 1 a 65535."), Titulo, mb::MB_ICONERROR);
        edtPorta->setFocus();
        return false;
    }
    const QString host = edtHost->text().trimmed();
    // The server only: the database is created by the start-up when it does not exist yet.
    TZConnection conexao;
    conexao.SetHostName(host);
    conexao.SetPort(porta);
    conexao.SetUser(edtUsuario->text());
    conexao.SetPassword(edtSenha->text());
    QString valor;
    try {
        conexao.Connect();
    } catch (const std::exception& e) {
        Mensagem(FalhaDaConexao(MensagemDe(e), host, porta), Titulo, mb::MB_ICONERROR);
        return false;
    }
    try {
        TZReadOnlyQuery q;
        q.SetConnection(&conexao);
        q.SQL() = QStringList{QStringLiteral("SELECT @@lower_case_table_names AS valor")};
        q.Open();
        valor = q.FieldByName(QStringLiteral("valor")).AsString();
        q.Close();
    } catch (const std::exception& e) {
        Mensagem(QStringLiteral("Não foi possível consultar o servidor.") + CR + MensagemDe(e), Titulo,
                 mb::MB_ICONERROR);
        return false;
    }
    if (valor != QStringLiteral("1")) {
        Mensagem(CaixaDosNomes(valor), Titulo, mb::MB_ICONERROR);
        return false;
    }
    if (avisaSucesso)
        Mensagem(QStringLiteral("Conexão bem-sucedida."), Titulo, mb::MB_ICONINFORMATION);
    return true;
}

void TfrmConexao::Ok() {
    if (edtBanco->text().trimmed().isEmpty()) {
        Mensagem(QStringLiteral("Informe o banco de dados."), Titulo, mb::MB_ICONERROR);
        edtBanco->setFocus();
        return;
    }
    if (!Testa(false))
        return;
    TConfiguracaoConexao c;
    c.host = edtHost->text().trimmed();
    c.porta = edtPorta->text().trimmed().toInt();
    c.banco = edtBanco->text().trimmed();
    c.usuario = edtUsuario->text();
    c.senha = edtSenha->text();
    try {
        // The user's configuration folder may not exist yet on a first run.
        QDir().mkpath(QFileInfo(arquivo_).absolutePath());
        GravaConfiguracaoConexao(arquivo_, c);
    } catch (const std::exception& e) {
        Mensagem(MensagemDe(e), Titulo, mb::MB_ICONERROR);
        return;
    }
    accept();
}

bool PedeConfiguracaoConexao(const QString& arquivo) {
    TfrmConexao janela(arquivo);
    return janela.exec() == QDialog::Accepted;
}
