/*
 * Seeds the database for the licence-file tests, reads an issued file back and plays the user at
 * dialogs and windows. A test gets its rows from Semeia and its scripted file dialogs from SetUp,
 * makes a key with CriaChave, issues with EmiteA and passes the bytes to LeLicenca with the public
 * key. LeLicenca stops at its first failed check and names it in erro. NaFrase and SemFrase work
 * from timers, so they must be in place before the action that opens the passphrase window, and
 * they act only while an event loop runs.
 */
#include "BancoAssinatura.h"

#include "data/UDM1.h"
#include "registers/UfrmFraseSenha.h"
#include "shell/MainMenuEx.h"
#include "support/Pessoa.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <sodium.h>

using namespace testsupport;

namespace assinatura {

// The id is the first 8 bytes of a 32-byte BLAKE2b digest, as 16 lower-case hex digits. The digest
// must be made at 32 bytes and then cut, since BLAKE2b gives other bytes when asked for another
// length.
QString IdCalculado(const QByteArray& publica) {
    unsigned char resumo[32];
    crypto_generichash(resumo, sizeof resumo, reinterpret_cast<const unsigned char*>(publica.constData()),
                       static_cast<unsigned long long>(publica.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(resumo), 8).toHex());
}

Lido LeLicenca(const QByteArray& arquivo, const QByteArray& publica) {
    Lido l;
    // Returns a copy of what was read so far: on failure linhas may be filled, but numero,
    // emissao, chave and corpo stay empty, as they are set only after the signature verifies.
    const auto falha = [&l](const QString& porque) {
        l.erro = porque;
        return l;
    };
    if (arquivo.size() > 65536)
        return falha(QStringLiteral("grande demais"));
    if (arquivo.contains('\r'))
        return falha(QStringLiteral("CR"));
    if (!arquivo.endsWith('\n'))
        return falha(QStringLiteral("sem LF no fim"));
    // Bytes that are not UTF-8 decode to a replacement character, which encodes to something else,
    // so comparing the round trip finds them.
    const QString texto = QString::fromUtf8(arquivo);
    if (texto.toUtf8() != arquivo)
        return falha(QStringLiteral("não é UTF-8"));
    l.linhas = texto.split(QLatin1Char('\n'));
    l.linhas.removeLast();
    // Nine is the smallest file: the heading, five fixed fields, one maquina, one modulo and the
    // signature.
    if (l.linhas.size() < 9 || l.linhas[0] != QLatin1String("VANTORO-LICENCA 1"))
        return falha(QStringLiteral("cabeçalho"));
    // Gives nothing when the line is past the end or has another field name, so the loops below
    // can use it as their stop condition. A field present but empty gives an empty string.
    const auto valor = [&l](int i, const char* campo) -> std::optional<QString> {
        const QString prefixo = QString::fromLatin1(campo) + QStringLiteral(": ");
        if (i >= l.linhas.size() || !l.linhas[i].startsWith(prefixo))
            return std::nullopt;
        return l.linhas[i].mid(prefixo.size());
    };
    const auto numero = valor(1, "numero"), emissao = valor(2, "emissao"), chave = valor(3, "chave"),
               cliente = valor(4, "cliente"), nome = valor(5, "nome");
    if (!numero || !QRegularExpression(QStringLiteral("^[1-9][0-9]{0,17}$")).match(*numero).hasMatch())
        return falha(QStringLiteral("numero"));
    if (!emissao || !QDate::fromString(*emissao, Qt::ISODate).isValid() || emissao->size() != 10)
        return falha(QStringLiteral("emissao"));
    if (!chave || *chave != IdCalculado(publica))
        return falha(QStringLiteral("chave desconhecida"));
    if (!cliente || cliente->isEmpty() || !nome || nome->isEmpty())
        return falha(QStringLiteral("cliente"));
    int i = 6;
    int maquinas = 0, modulos = 0;
    for (; valor(i, "maquina"); ++i, ++maquinas)
        if (valor(i, "maquina")->isEmpty())
            return falha(QStringLiteral("maquina"));
    for (; valor(i, "modulo"); ++i, ++modulos) {
        const QString m = *valor(i, "modulo");
        // Ten characters of date, a space and at least one of code make 12.
        if (m.size() < 12 || m[10] != QLatin1Char(' ') ||
            !QDate::fromString(m.left(10), Qt::ISODate).isValid())
            return falha(QStringLiteral("modulo"));
    }
    const auto assinatura = valor(i, "assinatura");
    // i must be the last line, so nothing can follow the signature or stand between the groups. 64
    // signature bytes are 88 characters in base64.
    if (!maquinas || !modulos || !assinatura || i != l.linhas.size() - 1 || assinatura->size() != 88)
        return falha(QStringLiteral("ordem das linhas"));
    const QByteArray bytes = QByteArray::fromBase64(assinatura->toLatin1());
    // Cuts off the signature line and its LF, 12 + 88 + 1 = 101 bytes; the LF that ends the line
    // before stays in the signed part.
    const QByteArray corpo = arquivo.left(arquivo.size() - l.linhas.last().toUtf8().size() - 1);
    if (bytes.size() != 64 || publica.size() != 32 ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                    reinterpret_cast<const unsigned char*>(corpo.constData()),
                                    static_cast<unsigned long long>(corpo.size()),
                                    reinterpret_cast<const unsigned char*>(publica.constData())) != 0)
        return falha(QStringLiteral("assinatura"));
    l.numero = *numero;
    l.emissao = *emissao;
    l.chave = *chave;
    l.corpo = l.linhas.mid(4, i - 4);
    return l;
}

Dialogos::Dialogos() : anterior_(SetFileDialogService(this)) {}

Dialogos::~Dialogos() {
    SetFileDialogService(anterior_);
}

// The question is noted before the answer is looked up, so a cancelled dialog is recorded too.
QString Dialogos::ArquivoParaSalvar(const QString& titulo, const QString& sugerido, const QString&) {
    perguntas << QStringLiteral("arquivo: %1 | %2").arg(titulo, sugerido);
    if (respostas.empty())
        return {};
    const QString r = respostas.front();
    respostas.pop_front();
    return r;
}

QString Dialogos::PastaParaSalvar(const QString& titulo) {
    perguntas << QStringLiteral("pasta: %1").arg(titulo);
    if (respostas.empty())
        return {};
    const QString r = respostas.front();
    respostas.pop_front();
    return r;
}

// A modal window runs its own event loop, which keeps this timer firing while the test is blocked
// inside it.
SemFrase::SemFrase() : relogio_(new QTimer) {
    QObject::connect(relogio_, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmFraseSenha*>(w); f && f->isVisible()) {
                ADD_FAILURE() << "a passphrase was asked for";
                f->reject();
            }
    });
    relogio_->start(20);
}

SemFrase::~SemFrase() {
    delete relogio_;
}

// The base rows come first, as the updates change persons 1 and 2. Documents are stored bare for A
// and B and punctuated for D, while the files show both punctuated.
void BancoAssinatura::Semeia() {
    BancoLicencas::Semeia();
    InsereGrupo(1, QStringLiteral("ADMINISTRADOR"), QStringLiteral("-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1"));
    InsereGrupo(2, QStringLiteral("VENDAS"), QStringLiteral("0\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1\r\n-1"));
    InsereOperador(Administrador, QStringLiteral("ANA"), {}, {}, 1);
    InsereOperador(Vendedor, QStringLiteral("BRUNO"), {}, {}, 2);
    exec(raw(), "UPDATE pessoas SET cpfCnpj = '11222333000181' WHERE idPessoa = 1");
    exec(raw(), "UPDATE pessoas SET cpfCnpj = '22333444000155' WHERE idPessoa = 2");
    exec(raw(), "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial, cpfCnpj) VALUES "
                "(4, 'C', 'J', 'DELTA LTDA', '33.444.555/0001-66')");
    // A's licences in force today (14/03/2031): FIN until 10/01/2032 and EST until 30/06/2031, each
    // superseding the fixture's licence of 2024; NFE ends today, so it is not in force any more.
    exec(raw(), "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade, "
                "idOperador) VALUES (20, 1, 'FIN', '2031-01-10', '2031-01-10', 12, 3), "
                "(21, 1, 'EST', '2030-06-30', '2030-06-30', 12, 3), "
                "(22, 1, 'NFE', '2029-03-14', '2029-03-14', 24, 3)");
}

void BancoAssinatura::SetUp() {
    BancoLicencas::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be asked for
    // here.
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(pasta.isValid());
    dialogos = std::make_unique<Dialogos>();
}

QByteArray BancoAssinatura::Le(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TChaveAssinatura BancoAssinatura::CriaChave(const QString& frase) {
    return CriaChaveDeAssinatura(*DM1->ZConnection, Segredo(frase), QString::number(Administrador));
}

// The passphrase must be that of the newest key. The path is the same for whichever customer is
// asked about, which works because only A is issued.
QString BancoAssinatura::EmiteA(const QString& frase, const QString& nome) {
    const QString caminho = Pasta().filePath(nome);
    const TAssinante assinante = TAssinante::Abre(*DM1->ZConnection, Segredo(frase));
    const TEmissaoLicencas feito =
        EmiteLicencas(*DM1->ZConnection, assinante, {ClienteA}, DiaFixo, QString::number(Administrador),
                      [&caminho](const TClienteLicenca&) { return caminho; });
    EXPECT_EQ(feito.emitidas.size(), 1u);
    return caminho;
}

// Returns at once; the typing happens later, from the timer. tentativas needs at least one entry,
// and the 20 seconds run from this call for all attempts together, not for each.
void BancoAssinatura::NaFrase(const QList<QStringList>& tentativas, bool confirma) {
    // Polled, since the window shows only once the steps before it (boxes, file dialogs) are done.
    auto* espera = new QTimer(qApp);
    auto relogio = std::make_shared<QElapsedTimer>();
    auto feitas = std::make_shared<qsizetype>(0);
    relogio->start();
    QObject::connect(espera, &QTimer::timeout, qApp, [espera, relogio, feitas, tentativas, confirma] {
        TfrmFraseSenha* janela = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmFraseSenha*>(w); f && f->isVisible())
                janela = f;
        if (!janela && relogio->elapsed() < 20000)
            return;
        if (!janela) {
            espera->deleteLater();
            espera->stop();
            ADD_FAILURE() << "no passphrase window shown for attempt " << *feitas + 1;
            return;
        }
        EXPECT_TRUE(AtivaJanela(janela));
        const QStringList& textos = tentativas[*feitas];
        // The count moves, and the timer stops on the last attempt, before any key is sent, so a
        // tick during the typing cannot repeat this attempt. With two attempts the first makes the
        // count 1 and ends in Enter whatever confirma says; the second makes it 2 and follows
        // confirma.
        const bool ultima = ++*feitas == tentativas.size();
        if (ultima) {
            espera->stop();
            espera->deleteLater();
            // Never left hanging by a script that failed half-way.
            QTimer::singleShot(20000, janela, [janela] { janela->reject(); });
        }
        for (qsizetype i = 0; i < textos.size(); ++i) {
            if (i > 0)
                Tecla(Qt::Key_Tab);
            Digita(textos[i]);
        }
        Tecla(!ultima || confirma ? Qt::Key_Return : Qt::Key_Escape);
    });
    espera->start(10);
}

void BancoAssinatura::EscolheEmOpcoes(QMenu* opcoes, QAction* item) {
    QMenuBar* barra = principal->MainMenu();
    Clica(barra, barra->actionGeometry(opcoes->menuAction()).center());
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // Ends only this helper: the caller goes on and has to check for the failure itself.
    ASSERT_EQ(menu, opcoes);
    Clica(menu, menu->actionGeometry(item).center());
    ProcessaLiberacoes();
}

} // namespace assinatura
