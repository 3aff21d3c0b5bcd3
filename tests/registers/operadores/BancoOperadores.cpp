#include "BancoOperadores.h"
#include "support/ConexaoTeste.h"

#include "data/USenha.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "shell/MainMenuEx.h"
#include "shell/UfrmLogin.h"
#include "support/CatalogoTeste.h"
#include "support/Pessoa.h"
#include "util/UArquivo.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

using namespace testsupport;

namespace {

QString TextoOuNulo(MYSQL* m, const QString& texto) {
    if (texto.isNull())
        return QStringLiteral("NULL");
    QByteArray bruto = texto.toUtf8(), escapado(bruto.size() * 2 + 1, '\0');
    escapado.resize(static_cast<qsizetype>(mysql_real_escape_string(
        m, escapado.data(), bruto.constData(), static_cast<unsigned long>(bruto.size()))));
    return QLatin1Char('\'') + QString::fromUtf8(escapado) + QLatin1Char('\'');
}

} // namespace

void ProcessaLiberacoes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BancoOperadores::SetUp() {
    SetStatusPause(0);
    ASSERT_TRUE(pasta_.isValid());
    SetPastaExecutavel(pasta_.path() + QLatin1Char('/'));
    CriaTabelasDoCatalogo(raw(), db_.name());
    dm = std::make_unique<TDM1>();
    ASSERT_EQ(DM1, dm.get());
    ConectaDM1(*dm, db_.name());
    MDI = std::make_unique<TMDI>();
    TfrmPrincipal::SetClasseLogin({});
    IdOperadorLogado.clear();
    principal.reset(TForm::Create<TfrmPrincipal>(nullptr));
    ASSERT_TRUE(AtivaJanela(principal.get()));
    ASSERT_EQ(MDI->FormPai(), principal.get());
}

void BancoOperadores::TearDown() {
    principal.reset();
    ProcessaLiberacoes();
    MDI.reset();
    // The data module's open transaction would hold locks that the DROP DATABASE waits for.
    dm.reset();
    TfrmPrincipal::SetClasseLogin(ClasseDe<TfrmLogin>());
    IdOperadorLogado.clear();
    SetPastaExecutavel({});
}

void BancoOperadores::InsereGrupo(int idGrupo, const QString& descricao, const QString& dados) {
    exec(raw(), QStringLiteral("INSERT INTO grupos (idGrupo, descricao, dados) VALUES (%1, %2, %3)")
                    .arg(idGrupo)
                    .arg(TextoOuNulo(raw(), descricao), TextoOuNulo(raw(), dados)));
}

void BancoOperadores::InsereOperador(int idOperador, const QString& log, const QString& pas,
                                     const QString& senhaHash, int idGrupo) {
    exec(raw(), QStringLiteral("INSERT INTO operadores (idOperador, idGrupo, log, pas, senhaHash) "
                               "VALUES (%1, %2, %3, %4, %5)")
                    .arg(idOperador)
                    .arg(idGrupo ? QString::number(idGrupo) : QStringLiteral("NULL"), TextoOuNulo(raw(), log),
                         TextoOuNulo(raw(), pas), TextoOuNulo(raw(), senhaHash)));
}

QStringList BancoOperadores::Linhas(const QString& sql) {
    MysqlPtr outra = connectRaw(db_.name());
    return rows(outra.get(), sql);
}

void BancoOperadores::Ativa() {
    AtivaJanela(principal.get());
}

void BancoOperadores::DigitaEm(QWidget* caixa, const QString& texto) {
    Clica(caixa);
    QApplication::processEvents();
    if (auto* e = qobject_cast<QLineEdit*>(caixa))
        e->selectAll();
    Tecla(Qt::Key_Delete);
    Digita(texto);
}

void BancoOperadores::ClicaMarca(QListWidget* lista, int i) {
    QListWidgetItem* item = lista->item(i);
    lista->scrollToItem(item);
    QStyleOptionViewItem opcao;
    opcao.initFrom(lista->viewport());
    opcao.rect = lista->visualItemRect(item);
    opcao.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    opcao.font = lista->font();
    opcao.text = item->text();
    const QRect marca =
        lista->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opcao, lista->viewport());
    Clica(lista->viewport(), marca.center());
}

bool BancoOperadores::Entra(const QString& usuario, const QString& senha) {
    // The window a refused login left open, or a new one as "Login / Logout" opens it (which an
    // operator whose group lacks that item could not choose).
    if (!Janela<TfrmLogin>())
        MDI->CriarLst<TfrmLogin>();
    auto* login = Janela<TfrmLogin>();
    if (!login)
        return false;
    Ativa();
    if (QApplication::focusWidget() != login->edtUsuario)
        return false;
    Digita(usuario);
    Tecla(Qt::Key_Tab);
    Digita(senha);
    Tecla(Qt::Key_Return);
    ProcessaLiberacoes();
    if (Janela<TfrmLogin>())
        return false;
    const QString id =
        Valor(QStringLiteral("SELECT idOperador FROM operadores WHERE log = %1 ORDER BY idOperador LIMIT 1")
                  .arg(TextoOuNulo(raw(), usuario)));
    return !id.isEmpty() && IdOperadorLogado == id;
}

QList<bool> BancoOperadores::Habilitados() const {
    QList<bool> estados;
    for (const TMenuItemEx* menu : principal->MainMenu()->Items())
        for (const TMenuItemEx* item : menu->Items())
            estados << item->isEnabled();
    return estados;
}

std::string BancoOperadores::Caixas() const {
    QStringList textos;
    for (const auto& c : caixas.boxes)
        textos << c.text;
    return textos.join(QStringLiteral(" | ")).toStdString();
}
