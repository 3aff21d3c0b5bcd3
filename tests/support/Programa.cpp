/*
 * Sets up and tears down the whole program for one test and offers the steps its tests share.
 * SetUp goes in order of dependency: database, tables and the fixture's rows, data module, MDI
 * manager, then the parent window; TearDown releases them from the windows back to the database
 * and then resets process-wide settings. The input helpers act through the functions of Pessoa, so
 * they need an active window, while Linhas and Valor read the database through connections of
 * their own.
 */
#include "support/Programa.h"

#include "data/USenha.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UEsperaLeitura.h"
#include "registers/UHoje.h"
#include "shell/MainMenuEx.h"
#include "shell/UfrmLogin.h"
#include "support/CatalogoTeste.h"
#include "support/ConexaoTeste.h"
#include "support/Pessoa.h"
#include "util/UArquivo.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTimer>
#include <QVBoxLayout>

namespace testsupport {

void ProcessaLiberacoes() {
    // Deferred deletes are asked for by type, for all objects, because processEvents() alone
    // leaves them pending.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TfrmPaiTeste::TfrmPaiTeste(QWidget* owner) : TForm(owner), area_(new QMdiArea(this)) {
    SetFormStyle(TFormStyle::fsMDIForm);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(area_);
    resize(800, 600);
}

namespace {

QDate& DiaFixo() {
    static QDate dia;
    return dia;
}

} // namespace

Programa::Programa() = default;

Programa::Programa(Opcoes opcoes) : opcoes_(std::move(opcoes)) {}

void Programa::SetUp() {
    SetStatusPause(0);
    // Waits for rows still arriving as the program waits: quietly, then with "Parar".
    InstalaEsperaDeLeitura();
    if (opcoes_.pastaExecutavel) {
        ASSERT_TRUE(pasta_.isValid());
        SetPastaExecutavel(PastaExe());
    }
    AbreBanco();
    CriaTabelasDoCatalogo(raw(), banco_, servidor_);
    Semeia();
    // A fatal assertion inside a helper returns only from that helper, so a failed database, table
    // or row step is caught here before the windows are built.
    if (HasFatalFailure())
        return;

    dm = std::make_unique<TDM1>();
    ASSERT_EQ(DM1, dm.get());
    ConectaDM1(*dm, banco_, servidor_);

    MDI = std::make_unique<TMDI>();
    // Decided before the main window is shown, because showing it is what opens the login; an
    // empty class opens none.
    TfrmPrincipal::SetClasseLogin(opcoes_.login ? ClasseDe<TfrmLogin>() : TFormClass{});
    IdOperadorLogado.clear();
    switch (opcoes_.janelas) {
    case Janelas::Nenhuma:
        break;
    case Janelas::Principal:
        principal.reset(TForm::Create<TfrmPrincipal>(nullptr));
        ASSERT_TRUE(AtivaJanela(principal.get()));
        ASSERT_EQ(MDI->FormPai(), principal.get());
        break;
    case Janelas::PaiDeTeste:
        pai.reset(TForm::Create<TfrmPaiTeste>(nullptr));
        MDI->SetFormPai(pai.get());
        ASSERT_TRUE(AtivaJanela(pai.get()));
        break;
    }
    // Set after the windows are up, so the main window is created and activated with nobody logged
    // in yet.
    IdOperadorLogado = opcoes_.operador;
}

void Programa::AbreBanco() {
    if (ServidorProprio()) {
        proprio_ = std::make_unique<PrivateServer>(QStringList{}, AmbienteDoServidor());
        servidor_ = proprio_->settings();
        banco_ = QStringLiteral("programa");
        conexaoPropria_ = connectRaw(servidor_);
        raw_ = conexaoPropria_.get();
        exec(raw(), QStringLiteral("CREATE DATABASE %1").arg(banco_));
        exec(raw(), QStringLiteral("USE %1").arg(banco_));
    } else {
        db_ = std::make_unique<ScratchDatabase>();
        servidor_ = serverSettings();
        banco_ = db_->name();
        raw_ = db_->raw();
    }
}

void Programa::TearDown() {
    // Windows go before the MDI manager and the data module, and their deferred deletes run while
    // both still exist.
    principal.reset();
    pai.reset();
    ProcessaLiberacoes();
    MDI.reset();
    // The data module's open transaction would hold locks that the DROP DATABASE waits for.
    dm.reset();
    // raw_ only borrows the connection, so it is cleared before the owner closes it; the private
    // server goes last, once the connection to it is gone.
    raw_ = nullptr;
    conexaoPropria_.reset();
    db_.reset();
    proprio_.reset();
    IdOperadorLogado.clear();
    TfrmPrincipal::SetClasseLogin(ClasseDe<TfrmLogin>());
    FuncaoHoje = &QDate::currentDate;
    ResetTerminated();
    if (opcoes_.pastaExecutavel)
        SetPastaExecutavel({});
}

QString Programa::PastaExe() const {
    return opcoes_.pastaExecutavel ? pasta_.path() + QLatin1Char('/') : QString();
}

QStringList Programa::Linhas(const QString& sql) {
    MysqlPtr outra = connectRaw(servidor_, banco_);
    return rows(outra.get(), sql);
}

QString Programa::Valor(const QString& sql) {
    MysqlPtr outra = connectRaw(servidor_, banco_);
    return scalar(outra.get(), sql);
}

QString Literal(MYSQL* m, const QString& texto) {
    if (texto.isNull())
        return QStringLiteral("NULL");
    // Escaping can at most double the bytes, plus a closing zero: a'b has 3 bytes, gets a buffer
    // of 7 and normally becomes a\'b, so the array is cut to the 4 bytes reported. An empty,
    // non-null text gives ''.
    QByteArray bruto = texto.toUtf8(), escapado(bruto.size() * 2 + 1, '\0');
    escapado.resize(static_cast<qsizetype>(mysql_real_escape_string(
        m, escapado.data(), bruto.constData(), static_cast<unsigned long>(bruto.size()))));
    return QLatin1Char('\'') + QString::fromUtf8(escapado) + QLatin1Char('\'');
}

void Programa::InsereGrupo(int idGrupo, const QString& descricao, const QString& dados) {
    // The number fills %1 first; the texts then go in through one arg() call, which replaces them
    // in a single pass, so a %2 inside a text is not taken for a placeholder.
    exec(raw(), QStringLiteral("INSERT INTO grupos (idGrupo, descricao, dados) VALUES (%1, %2, %3)")
                    .arg(idGrupo)
                    .arg(Literal(descricao), Literal(dados)));
}

void Programa::InsereOperador(int idOperador, const QString& log, const QString& pas,
                              const QString& senhaHash, int idGrupo) {
    exec(raw(), QStringLiteral("INSERT INTO operadores (idOperador, idGrupo, log, pas, senhaHash) "
                               "VALUES (%1, %2, %3, %4, %5)")
                    .arg(idOperador)
                    .arg(idGrupo ? QString::number(idGrupo) : QStringLiteral("NULL"), Literal(log),
                         Literal(pas), Literal(senhaHash)));
}

TForm* Programa::Pai() const {
    if (principal)
        return principal.get();
    return pai.get();
}

void Programa::Ativa() {
    AtivaJanela(Pai());
}

QList<bool> Programa::Habilitados() const {
    QList<bool> estados;
    for (const TMenuItemEx* menu : principal->MainMenu()->Items())
        for (const TMenuItemEx* item : menu->Items())
            estados << item->isEnabled();
    return estados;
}

void Programa::ClicaBotao(QWidget* botao) {
    Clica(botao);
    QApplication::processEvents();
}

void Programa::Escreve(QWidget* caixa, const QString& texto) {
    Clica(caixa);
    QApplication::processEvents();
    if (auto* e = qobject_cast<QLineEdit*>(caixa))
        e->selectAll();
    // Delete clears the selected text even when texto is empty and Digita sends no key.
    Tecla(Qt::Key_Delete);
    Digita(texto);
}

void Programa::Cola(QWidget* caixa, const QString& texto) {
    Clica(caixa);
    QApplication::processEvents();
    if (auto* e = qobject_cast<QLineEdit*>(caixa))
        e->selectAll();
    QApplication::clipboard()->setText(texto);
    Tecla(Qt::Key_V, Qt::ControlModifier);
}

// The text must match exactly, mnemonic included: a label set to "&Nome" is not found as "Nome".
// Labels without a buddy are passed over.
QWidget* Programa::CaixaDoRotulo(QWidget* janela, const QString& rotulo) {
    for (QLabel* l : janela->findChildren<QLabel*>())
        if (l->text() == rotulo && l->buddy())
            return l->buddy();
    ADD_FAILURE() << "no box labelled " << rotulo.toStdString();
    return nullptr;
}

void Programa::NoAuxiliar(std::function<void(TlstAuxiliar*)> roteiro) {
    // Queued, so this must be called before the step that opens the list: that step blocks in the
    // modal loop, where the timer then fires.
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
        // Never left hanging by a script that failed half-way.
        QTimer::singleShot(20000, aux, [aux] { aux->hide(); });
        roteiro(aux);
    });
}

QStringList Coluna(TDataSet& q, const QString& campo) {
    QStringList valores;
    if (!q.Active())
        return valores;
    // The walk moves the query's current record, so the place is marked first and restored only if
    // the bookmark is still valid.
    const TBookmark onde = q.GetBookmark();
    for (q.First(); !q.Eof(); q.Next())
        valores << q.FieldByName(campo).AsString();
    if (!onde.IsNull() && q.BookmarkValid(onde))
        q.GotoBookmark(onde);
    return valores;
}

void Programa::Seleciona(int idPessoa) {
    EXPECT_TRUE(DM1->zqPessoas->Locate(QStringLiteral("idPessoa"), idPessoa)) << idPessoa;
}

void Programa::FixaHoje(QDate dia) {
    DiaFixo() = dia;
    FuncaoHoje = [] { return DiaFixo(); };
}

std::string Programa::Caixas() const {
    QStringList textos;
    for (const auto& c : caixas.boxes)
        textos << c.text;
    return textos.join(QStringLiteral(" | ")).toStdString();
}

int Programa::Vezes(const QString& texto) const {
    int n = 0;
    for (const auto& c : caixas.boxes)
        n += c.text == texto;
    return n;
}

} // namespace testsupport
