/*
 * Asks for the MySQL server's settings, tries them against the server and writes them to the
 * settings file. Testa copies the boxes into a configuration, runs TestaServidor on the window's
 * thread pool and waits in a nested event loop, so clicks still arrive while it is on the stack.
 * espera_ points at that loop and marks a test as running; Interrompe uses it to end the wait
 * early. Ok goes through Testa before it saves, and the destructor interrupts whatever is left and
 * waits for the threads.
 */
#include "shell/UfrmConexao.h"

#include "platform/db/DataSet.h"
#include "platform/db/SessionInterrupt.h"
#include "platform/db/ZConnection.h"
#include "util/UErro.h"
#include "util/UMensagens.h"
#include "util/UTls.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <errmsg.h>
#include <memory>
#include <mysqld_error.h>

namespace {

const QString Titulo = QStringLiteral("Conexão");

QLineEdit* Caixa(const char* nome, QWidget* pai) {
    auto* caixa = new QLineEdit(pai);
    caixa->setObjectName(QString::fromLatin1(nome));
    return caixa;
}

// The failure of a connection in words a person can act on, by what the client library says
// happened. Its text names the host and the user, never the password.
QString FalhaDaConexao(const std::exception& e, const QString& host, int porta) {
    // The library's own text is added where it helps to find the cause; the error number alone
    // picks the sentence.
    const QString erro = MensagemDe(e);
    switch (NumeroDoErro(e)) {
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case CR_UNKNOWN_HOST:
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST: // a server that accepts and never greets
    case CR_SERVER_LOST_EXTENDED:
        return QStringLiteral("Não foi possível se conectar ao servidor %1 na porta %2. Verifique o "
                              "endereço, a porta e se o servidor está no ar.")
                   .arg(host)
                   .arg(porta) +
               CR + erro;
    // Here the server did answer, so host and port are right and only the credentials are named.
    case ER_ACCESS_DENIED_ERROR:
    case ER_ACCESS_DENIED_NO_PASSWORD_ERROR:
        return QStringLiteral("O servidor recusou o usuário ou a senha. Verifique o usuário e a senha.");
    default:
        return QStringLiteral("Não foi possível se conectar ao servidor.") + CR + erro;
    }
}

// The same refusal as the start-up's check of the server.
QString CaixaDosNomes(const QString& valor) {
    return QStringLiteral("O servidor MySQL deve ser iniciado com lower_case_table_names=1 "
                          "(valor atual: %1); sem essa opção os nomes das tabelas "
                          "diferenciam maiúsculas de minúsculas.")
        .arg(valor);
}

const QString TextoTestar = QStringLiteral("&Testar conexão");
const QString TextoInterromper = QStringLiteral("&Interromper teste");

// The test itself, on a thread of the window's: nothing here touches a widget or shows a
// message. The connection's limits end it, and `interrupcao` at once.
TResultadoTeste TestaServidor(const TConfiguracaoConexao& c,
                              const std::shared_ptr<TSessionInterrupt>& interrupcao) {
    // Declared before the connection, so it spans the connecting, when there is no handle to watch
    // yet, and is destroyed after the connection.
    const TSessionInterrupt::Scope interrompivel(*interrupcao);
    TResultadoTeste resultado;
    QString& falha = resultado.falha;
    try {
        // The server only: the database is created by the start-up when it does not exist yet.
        TZConnection conexao;
        AplicaConfiguracaoConexao(conexao, c);
        // Clearing the name after the settings are applied makes the empty one the last word.
        conexao.SetDatabase({});
        try {
            conexao.Connect();
        } catch (const std::exception& e) {
            // Reworded here, where host and port are at hand; the outer catch then stores this
            // text in falha like that of the other failures.
            throw Exception(FalhaDaConexao(e, c.host, c.porta));
        }
        // Needs the handle, so it can only follow a successful Connect; it also goes out of scope
        // before the connection it refers to.
        const TSessionInterrupt::Watch vigiada(*interrupcao, conexao.Handle());
        QString valor;
        try {
            TZReadOnlyQuery q;
            q.SetConnection(&conexao);
            q.SQL() = QStringList{QStringLiteral("SELECT @@lower_case_table_names AS valor")};
            q.Open();
            valor = q.FieldByName(QStringLiteral("valor")).AsString();
            q.Close();
        } catch (const std::exception& e) {
            throw Exception(QStringLiteral("Não foi possível consultar o servidor.") + CR + MensagemDe(e));
        }
        // Only the text "1" passes: with "0" or "2" the connection worked, yet the test counts as
        // failed and shows the value found.
        if (valor != QStringLiteral("1"))
            falha = CaixaDosNomes(valor);
        resultado.tls = conexao.TlsVersion();
    } catch (const std::exception& e) {
        falha = MensagemDe(e);
    } catch (...) {
        // Nothing may leave this function as an exception: QFuture would carry it over and throw
        // it again from result() on the window's thread.
        falha = QStringLiteral("Não foi possível se conectar ao servidor.");
    }
    return resultado;
}

} // namespace

// The boxes start from the presets below; arquivo is only remembered for Ok and is not read here,
// even if it already exists.
TfrmConexao::TfrmConexao(const QString& arquivo, QWidget* parent) : QDialog(parent), arquivo_(arquivo) {
    setObjectName(QStringLiteral("frmConexao"));
    setWindowTitle(QStringLiteral("Conexão com o banco de dados"));

    edtHost = Caixa("edtHost", this);
    // TCP on this machine: "localhost" makes the client library try its default socket instead.
    edtHost->setText(QStringLiteral("127.0.0.1"));
    edtPorta = Caixa("edtPorta", this);
    // The validator only limits typing: an empty box or "0" still counts as unfinished input,
    // which is why Testa checks the range again.
    edtPorta->setValidator(new QIntValidator(1, 65535, edtPorta));
    edtPorta->setText(QStringLiteral("3306"));
    edtBanco = Caixa("edtBanco", this);
    edtBanco->setText(QStringLiteral("vantoro"));
    edtUsuario = Caixa("edtUsuario", this);
    edtSenha = Caixa("edtSenha", this);
    edtSenha->setEchoMode(QLineEdit::Password);
    cbxTls = new QComboBox(this);
    cbxTls->setObjectName(QStringLiteral("cbxTls"));
    // The words of the settings file's TLS key travel as each item's data.
    cbxTls->addItem(QStringLiteral("Quando o servidor oferecer"), NomeModoTls(ModoTls::Preferido));
    cbxTls->addItem(QStringLiteral("Exigida"), NomeModoTls(ModoTls::Exigido));
    cbxTls->addItem(QStringLiteral("Exigida, com certificado verificado"), NomeModoTls(ModoTls::Verificado));
    cbxTls->addItem(QStringLiteral("Desligada"), NomeModoTls(ModoTls::Desligado));
    edtCa = Caixa("edtCa", this);
    edtCa->setPlaceholderText(QStringLiteral("ca.pem do servidor"));
    btnCa = new QPushButton(QStringLiteral("…"), this);
    btnCa->setObjectName(QStringLiteral("btnCa"));
    // Push buttons in a QDialog are auto-default unless told otherwise and would take Enter when
    // focused; switching that off here and on the other buttons leaves Enter to OK.
    btnCa->setAutoDefault(false);
    btnCa->setToolTip(QStringLiteral("Escolher o arquivo da autoridade certificadora"));

    auto* formulario = new QFormLayout;
    // The buddy makes the label's Alt letter move the focus to its box. The letters must differ
    // across the window, the test button's two texts included: Senha uses "e" because Servidor
    // already has "s".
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
    auto* rotuloTls = new QLabel(QStringLiteral("C&riptografia:"), this);
    rotuloTls->setBuddy(cbxTls);
    formulario->addRow(rotuloTls, cbxTls);
    auto* linhaCa = new QHBoxLayout;
    linhaCa->addWidget(edtCa);
    linhaCa->addWidget(btnCa);
    auto* rotuloCa = new QLabel(QStringLiteral("&Autoridade certificadora:"), this);
    rotuloCa->setBuddy(edtCa);
    formulario->addRow(rotuloCa, linhaCa);

    lblSituacao = new QLabel(this);
    lblSituacao->setObjectName(QStringLiteral("lblSituacao"));

    btnTestar = new QPushButton(TextoTestar, this);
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
    tudo->addWidget(lblSituacao);
    tudo->addLayout(botoes);

    // During a test this click is delivered by the loop inside Testa, so Interrompe runs while
    // Testa is still waiting further down the stack.
    connect(btnTestar, &QPushButton::clicked, this, [this] {
        if (Testando())
            Interrompe();
        else
            Testa(true);
    });
    connect(btnOk, &QPushButton::clicked, this, [this] { Ok(); });
    // reject is virtual, so this reaches the override below, which interrupts a running test
    // first.
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnCa, &QPushButton::clicked, this, [this] {
        const QString escolhido =
            QFileDialog::getOpenFileName(this, QStringLiteral("Autoridade certificadora"), edtCa->text(),
                                         QStringLiteral("Certificados (*.pem *.crt);;Todos os arquivos (*)"));
        // A cancelled file dialog returns an empty text, which must not wipe the path already
        // typed.
        if (!escolhido.isEmpty())
            edtCa->setText(escolhido);
    });
    edtHost->setFocus();
}

bool TfrmConexao::Testa(bool avisaSucesso) {
    // The nested loop lets other events in; a second test started from one would overwrite espera_
    // and lose the first wait.
    if (Testando())
        return false;
    bool portaOk = false;
    const int porta = edtPorta->text().trimmed().toInt(&portaOk);
    // "70000" parses as a number but fails the range; "abc" or an empty box fails the parse.
    if (!portaOk || porta < 1 || porta > 65535) {
        Mensagem(QStringLiteral("A porta deve ser um número de 1 a 65535."), Titulo, mb::MB_ICONERROR);
        edtPorta->setFocus();
        return false;
    }
    // The thread gets a copy of these values, since widgets may only be touched from the window's
    // own thread.
    TConfiguracaoConexao c = Digitado();
    c.porta = porta;

    // The connection waits on the network, for as long as the connection's limits allow: on the
    // window's thread that froze the window. It runs on a thread of the window's own, which an
    // interruption cuts off at once (see Interrompe).
    std::erase_if(testes_, [](const TTeste& t) { return t.futuro.isFinished(); });
    // The list, the thread and this call share the interrupter, so it lives as long as the last of
    // them. An interrupted test that is still winding down stays in testes_, where the destructor
    // can find it.
    const auto interrupcao = std::make_shared<TSessionInterrupt>();
    testes_.push_back({QtConcurrent::run(&fila_, TestaServidor, c, interrupcao), interrupcao});
    QFutureWatcher<TResultadoTeste> vigia;
    QEventLoop espera;
    // Connected before setFuture, so that the end of a very quick test is not missed.
    connect(&vigia, &QFutureWatcherBase::finished, &espera, &QEventLoop::quit);
    vigia.setFuture(testes_.back().futuro);

    lblSituacao->setText(QStringLiteral("Testando a conexão com %1:%2…").arg(c.host).arg(porta));
    // MostraTeste disables the boxes and moves the focus, so the focused control is remembered
    // first; the QPointer turns null if that control is deleted meanwhile.
    const QPointer<QWidget> foco = focusWidget();
    espera_ = &espera;
    MostraTeste(true);
    // A test that is already over needs no wait. One that ends just after this check still reports
    // through the event loop, so exec returns.
    if (!vigia.isFinished())
        espera.exec();
    // The loop is a local of this call: the pointer must be cleared before it dies, and from here
    // Testando() is false again.
    espera_ = nullptr;
    MostraTeste(false);
    // Comes after the controls are enabled again, because a disabled widget cannot take the focus.
    if (foco)
        foco->setFocus();

    // Must come before result(), which would block the window until the thread ends; the
    // interrupted thread may still be busy. An answer that arrived together with the interruption
    // is dropped too.
    if (interrupcao->Interrupted()) {
        lblSituacao->setText(QStringLiteral("Teste interrompido."));
        return false;
    }
    const TResultadoTeste resultado = vigia.result();
    // A failure clears the line, as the message box tells it. Otherwise a protocol such as
    // "TLSv1.3" gives "Conexão protegida (TLSv1.3)." and an empty one says that there is no
    // encryption.
    lblSituacao->setText(resultado.falha.isEmpty()
                             ? (resultado.tls.isEmpty()
                                    ? QStringLiteral("Conexão sem criptografia.")
                                    : QStringLiteral("Conexão protegida (%1).").arg(resultado.tls))
                             : QString());
    if (!resultado.falha.isEmpty()) {
        Mensagem(resultado.falha, Titulo, mb::MB_ICONERROR);
        return false;
    }
    if (avisaSucesso)
        Mensagem(QStringLiteral("Conexão bem-sucedida."), Titulo, mb::MB_ICONINFORMATION);
    return true;
}

// btnTestar and btnCancelar are left out of the list on purpose: they are the ways to end a
// running test. The focus goes to btnTestar, and Testa gives it back afterwards.
void TfrmConexao::MostraTeste(bool testando) {
    // What was typed stays as it was tested: OK writes those values.
    for (QWidget* w :
         {static_cast<QWidget*>(edtHost), static_cast<QWidget*>(edtPorta), static_cast<QWidget*>(edtBanco),
          static_cast<QWidget*>(edtUsuario), static_cast<QWidget*>(edtSenha), static_cast<QWidget*>(cbxTls),
          static_cast<QWidget*>(edtCa), static_cast<QWidget*>(btnCa), static_cast<QWidget*>(btnOk)})
        w->setEnabled(!testando);
    btnTestar->setText(testando ? TextoInterromper : TextoTestar);
    if (testando)
        btnTestar->setFocus();
}

// Without a running test this does nothing, so reject can call it blindly. While espera_ is set,
// the last entry of testes_ is the running test, because Testa adds it before setting the pointer.
// Quitting the loop lets Testa go on, see the interruption and return false.
void TfrmConexao::Interrompe() {
    if (!espera_)
        return;
    // The test's connection fails at once; the window does not wait for it to say so.
    testes_.back().interrupcao->Interrupt();
    espera_->quit();
}

// Interrupting comes first: waiting alone could last as long as the connection's own limits. Both
// steps run in the body, while the pool and the list still exist.
TfrmConexao::~TfrmConexao() {
    for (const TTeste& t : testes_)
        t.interrupcao->Interrupt();
    fila_.waitForDone();
}

// Also reached by Esc. The nested loop is told to quit before the dialog closes, so Testa returns
// false and an Ok waiting on it writes nothing.
void TfrmConexao::reject() {
    Interrompe();
    QDialog::reject();
}

void TfrmConexao::Ok() {
    // Checked here because the test connects without a database and would pass with this box
    // empty.
    if (edtBanco->text().trimmed().isEmpty()) {
        Mensagem(QStringLiteral("Informe o banco de dados."), Titulo, mb::MB_ICONERROR);
        edtBanco->setFocus();
        return;
    }
    if (!Testa(false))
        return;
    // Reading the boxes again gives the tested values: they were disabled during the test, and
    // Testa(false) shows no message after a success.
    const TConfiguracaoConexao c = Digitado();
    try {
        // The user's configuration folder may not exist yet on a first run.
        QDir().mkpath(QFileInfo(arquivo_).absolutePath());
        // A failed write leaves the window open with everything typed, so the person can try again
        // or cancel.
        GravaConfiguracaoConexao(arquivo_, c);
    } catch (const std::exception& e) {
        Mensagem(MensagemDe(e), Titulo, mb::MB_ICONERROR);
        return;
    }
    accept();
}

// Host, port, database and CA path lose stray blanks at the ends, while user and password are kept
// exactly as typed, since a blank may belong to them. The TLS mode comes from the item's data, not
// from the words shown. A port that is no number becomes 0 here, so callers rely on Testa's check.
TConfiguracaoConexao TfrmConexao::Digitado() const {
    TConfiguracaoConexao c;
    c.host = edtHost->text().trimmed();
    c.porta = edtPorta->text().trimmed().toInt();
    c.banco = edtBanco->text().trimmed();
    c.usuario = edtUsuario->text();
    c.senha = edtSenha->text();
    c.tls = cbxTls->currentData().toString();
    c.tlsCa = edtCa->text().trimmed();
    return c;
}

bool PedeConfiguracaoConexao(const QString& arquivo) {
    TfrmConexao janela(arquivo);
    // Only Ok accepts the dialog, and only after the file is written, so Accepted stands for saved
    // settings.
    return janela.exec() == QDialog::Accepted;
}
