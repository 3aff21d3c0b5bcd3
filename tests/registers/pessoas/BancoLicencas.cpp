#include "BancoLicencas.h"
#include "support/ConexaoTeste.h"

#include "data/USenha.h"
#include "forms/UlstAuxiliar.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "registers/UHoje.h"
#include "support/CatalogoTeste.h"
#include "support/Pessoa.h"
#include "util/UArquivo.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace testsupport;

namespace licencas {

namespace {
QDate DiaDoTeste() {
    return DiaFixo;
}
} // namespace

void BancoLicencas::SetUp() {
    SetStatusPause(0);
    CriaTabelasDoCatalogo(raw(), db_.name());
    exec(raw(), "INSERT INTO pessoas (idPessoa, grupo, tipo, razaoSocial) VALUES "
                "(1, 'C', 'J', 'ALFA SISTEMAS LTDA'), (2, 'C', 'J', 'BETA COMERCIO LTDA'), "
                "(3, 'F', 'J', 'FORNECEDORA GAMA SA')");
    exec(raw(), "INSERT INTO modulos (codModulo, descricao, valorAnual, idOperador) VALUES "
                "('EST', 'ESTOQUE', 900, 3), ('FIN', 'FINANCEIRO', 1200, 3), "
                "('NFE', 'NOTA FISCAL ELETRONICA', 1500, 3)");
    exec(raw(), "INSERT INTO licencas (idLicenca, idPessoa, codModulo, dtLancamento, dtInicio, validade, "
                "idOperador) VALUES (10, 1, 'FIN', '2024-01-10', '2024-01-15', 12, 3), "
                "(11, 1, 'EST', '2024-02-01', '2024-02-01', 6, 3), (12, 2, 'NFE', '2024-03-05', "
                "'2024-03-05', 24, 3)");
    exec(raw(), "INSERT INTO maquinas (idPessoa, serial, descricao, idOperador) VALUES "
                "(1, 'SN-100', 'SERVIDOR', 3), (1, 'SN-200', 'CAIXA 1', 3), (2, 'SN-900', 'BALCAO', 3)");

    dm = std::make_unique<TDM1>();
    ConectaDM1(*dm, db_.name());

    MDI = std::make_unique<TMDI>();
    TfrmPrincipal::SetClasseLogin(TFormClass{});
    principal.reset(TForm::Create<TfrmPrincipal>(nullptr));
    ASSERT_TRUE(AtivaJanela(principal.get()));
    ASSERT_EQ(MDI->FormPai(), principal.get());
    IdOperadorLogado = QStringLiteral("7");
    FuncaoHoje = &DiaDoTeste;
    DM1->zqPessoas->Open();
    Seleciona(ClienteA);
}

void BancoLicencas::TearDown() {
    principal.reset();
    ProcessaLiberacoes();
    MDI.reset();
    // The data module's open transaction would hold locks that the DROP DATABASE waits for.
    dm.reset();
    IdOperadorLogado.clear();
    FuncaoHoje = &QDate::currentDate;
    ConsultaAtual = nullptr;
    ResetTerminated();
}

QStringList BancoLicencas::Linhas(const QString& sql) {
    MysqlPtr outra = connectRaw(db_.name());
    return rows(outra.get(), sql);
}

QString BancoLicencas::Valor(const QString& sql) {
    MysqlPtr outra = connectRaw(db_.name());
    return scalar(outra.get(), sql);
}

void BancoLicencas::Seleciona(int idPessoa) {
    EXPECT_TRUE(DM1->zqPessoas->Locate(QStringLiteral("idPessoa"), idPessoa)) << idPessoa;
}

QStringList BancoLicencas::Coluna(TDataSet& q, const QString& campo) {
    QStringList valores;
    if (!q.Active())
        return valores;
    const TBookmark onde = q.GetBookmark();
    for (q.First(); !q.Eof(); q.Next())
        valores << q.FieldByName(campo).AsString();
    if (!onde.IsNull() && q.BookmarkValid(onde))
        q.GotoBookmark(onde);
    return valores;
}

void BancoLicencas::Ativa() {
    AtivaJanela(principal.get());
}

void BancoLicencas::ClicaBotao(QWidget* botao) {
    Clica(botao);
    QApplication::processEvents();
}

void BancoLicencas::Escreve(QWidget* caixa, const QString& texto) {
    Clica(caixa);
    QApplication::processEvents();
    if (auto* e = qobject_cast<QLineEdit*>(caixa))
        e->selectAll();
    Tecla(Qt::Key_Delete);
    Digita(texto);
}

void BancoLicencas::Cola(QWidget* caixa, const QString& texto) {
    Clica(caixa);
    QApplication::processEvents();
    if (auto* e = qobject_cast<QLineEdit*>(caixa))
        e->selectAll();
    QApplication::clipboard()->setText(texto);
    Tecla(Qt::Key_V, Qt::ControlModifier);
}

QWidget* BancoLicencas::CaixaDoRotulo(QWidget* janela, const QString& rotulo) {
    for (QLabel* l : janela->findChildren<QLabel*>())
        if (l->text() == rotulo && l->buddy())
            return l->buddy();
    ADD_FAILURE() << "no box labelled " << rotulo.toStdString();
    return nullptr;
}

void BancoLicencas::NoAuxiliar(std::function<void(TlstAuxiliar*)> roteiro) {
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

void BancoLicencas::EscolheModulo(TfchLicencas* ficha, const QString& codigo) {
    NoAuxiliar([codigo](TlstAuxiliar* aux) {
        if (codigo.isEmpty()) {
            Tecla(Qt::Key_Escape);
            return;
        }
        TDataSet& q = *aux->zrqAuxiliar;
        const QStringList codigos = Coluna(q, QStringLiteral("Cod. Módulo"));
        const qsizetype linha = codigos.indexOf(codigo);
        EXPECT_GE(linha, 0) << codigo.toStdString();
        Tecla(Qt::Key_Home, Qt::ControlModifier);
        for (qsizetype i = 0; i < linha; ++i)
            Tecla(Qt::Key_Down);
        Tecla(Qt::Key_Return);
    });
    ClicaBotao(ficha->BitBtn1);
    // The desktop gives the activation back to the window under a closed modal one.
    Ativa();
}

void BancoLicencas::FechaSemSalvar(TfchBase* ficha) {
    const QPointer<TfchBase> janela = ficha;
    ClicaBotao(janela->BtnCancel);
    ProcessaLiberacoes();
    if (janela && janela->isVisible()) {
        caixas.answer(mb::IDYES);
        ClicaBotao(janela->BtnCancel);
        ProcessaLiberacoes();
    }
    EXPECT_TRUE(janela.isNull());
}

void BancoLicencas::ProcessaLiberacoes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string BancoLicencas::Caixas() const {
    QStringList textos;
    for (const auto& c : caixas.boxes)
        textos << c.text;
    return textos.join(QStringLiteral(" | ")).toStdString();
}

int BancoLicencas::Vezes(const QString& texto) const {
    int n = 0;
    for (const auto& c : caixas.boxes)
        n += c.text == texto;
    return n;
}

} // namespace licencas
