#include "registers/UfrmRenovacoes.h"

#include "data/UDM1.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Fields.h"
#include "platform/ui/UAplicacao.h"
#include "platform/ui/UMDI.h"
#include "registers/UHoje.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TGradeRenovacoes::TGradeRenovacoes(QWidget* parent) : TDBGridEx(parent) {
    SetRowColours(&TGradeRenovacoes::CoresDaLinha);
}

TRowLook TGradeRenovacoes::CoresDaLinha(const TDataSet& dados, int linha) {
    const TField* dias = dados.FindField(QStringLiteral("diasRestantes"));
    if (!dias)
        return {};
    // Every row listed ends within the window; those already past it are the expired ones.
    const bool vencida = dados.ValueAt(linha, *dias).toLongLong() < 0;
    return {vencida ? CorVencida() : CorAVencer(), vencida ? QColor(Qt::white) : QColor(Qt::black)};
}

TfrmRenovacoes::TfrmRenovacoes(QWidget* owner) : TForm(owner) {
    setObjectName(QStringLiteral("frmRenovacoes"));
    setWindowTitle(QStringLiteral("Licenças a vencer"));
    SetFormStyle(TFormStyle::fsMDIChild);
    SetWindowState(TWindowState::wsMaximized);
    resize(760, 483);

    zqRenovacoes = new TZReadOnlyQuery(this);
    zqRenovacoes->setObjectName(QStringLiteral("zqRenovacoes"));
    const auto campo = [this](TField* f, const QString& titulo, int largura) {
        f->SetDisplayLabel(titulo);
        f->SetDisplayWidth(largura);
    };
    campo(zqRenovacoes->AddField<TStringField>(QStringLiteral("razaoSocial"), 60),
          QStringLiteral("Razão Social"), 30);
    campo(zqRenovacoes->AddField<TStringField>(QStringLiteral("cpfCnpj"), 18), QStringLiteral("CNPJ/CPF"),
          18);
    campo(zqRenovacoes->AddField<TStringField>(QStringLiteral("codModulo"), 10), QStringLiteral("Módulo"), 8);
    campo(zqRenovacoes->AddField<TStringField>(QStringLiteral("descricao"), 60), QStringLiteral("Descrição"),
          24);
    campo(zqRenovacoes->AddField<TDateField>(QStringLiteral("dtInicio")), QStringLiteral("Início"), 10);
    campo(zqRenovacoes->AddField<TDateField>(QStringLiteral("dtFim")), QStringLiteral("Vencimento"), 10);
    campo(zqRenovacoes->AddField<TLargeintField>(QStringLiteral("diasRestantes")), QStringLiteral("Dias"), 6);
    campo(zqRenovacoes->AddField<TLargeintField>(QStringLiteral("valorAnual")), QStringLiteral("Valor Anual"),
          10);
    dsRenovacoes = new TDataSource(this);
    dsRenovacoes->SetDataSet(zqRenovacoes);

    auto* topo = new QWidget(this);
    topo->setObjectName(QStringLiteral("Panel2"));
    edDias = new QSpinBox(topo);
    edDias->setObjectName(QStringLiteral("edDias"));
    edDias->setRange(0, 3650);
    edDias->setValue(30);
    lblDias = new QLabel(QStringLiteral("Dias"), topo);
    lblDias->setObjectName(QStringLiteral("lblDias"));
    lblDias->setBuddy(edDias);
    auto* linhaTopo = new QHBoxLayout(topo);
    linhaTopo->setContentsMargins(6, 4, 6, 4);
    linhaTopo->addWidget(lblDias);
    linhaTopo->addWidget(edDias);
    linhaTopo->addStretch(1);

    DBGridEx = new TGradeRenovacoes(this);
    DBGridEx->setObjectName(QStringLiteral("DBGridEx"));
    DBGridEx->SetReadOnly(true);
    DBGridEx->SetDataSource(dsRenovacoes);

    auto* base = new QWidget(this);
    base->setObjectName(QStringLiteral("Panel1"));
    lblTotal = new QLabel(base);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    BtnOk = new QPushButton(QStringLiteral("Sair"), base);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setToolTip(QStringLiteral("Sair"));
    auto* linhaBase = new QHBoxLayout(base);
    linhaBase->setContentsMargins(6, 6, 6, 6);
    linhaBase->addWidget(lblTotal, 1);
    linhaBase->addWidget(BtnOk);

    auto* janela = new QVBoxLayout(this);
    janela->setContentsMargins(0, 0, 0, 0);
    janela->setSpacing(0);
    janela->addWidget(topo);
    janela->addWidget(DBGridEx, 1);
    janela->addWidget(base);
    setTabOrder(edDias, DBGridEx);
    setTabOrder(DBGridEx, BtnOk);

    connect(edDias, &QSpinBox::valueChanged, this, [this] { ExecutaProtegido([this] { Atualiza(); }); });
    connect(BtnOk, &QPushButton::clicked, this, [this] { ExecutaProtegido([this] { Close(); }); });
    // Enter and Esc leave, as "Sair" does; with Shift, Ctrl or Alt they are other keys.
    auto* teclas = new TTeclas(this, {}, TTeclas::Modificadores::Nenhum);
    teclas->Adiciona(TeclasEnter + QList<QKeySequence>{QKeySequence(Qt::Key_Escape)}, BtnOk);
}

QString TfrmRenovacoes::ComandoSQL() {
    return QStringLiteral(
        "SELECT p.razaoSocial, p.cpfCnpj, l.codModulo, m.descricao, l.dtInicio, "
        "DATE_ADD(l.dtInicio, INTERVAL l.validade MONTH) AS dtFim, "
        "DATEDIFF(DATE_ADD(l.dtInicio, INTERVAL l.validade MONTH), :hoje) AS diasRestantes, m.valorAnual "
        "FROM licencas l JOIN pessoas p ON p.idPessoa = l.idPessoa "
        "JOIN modulos m ON m.codModulo = l.codModulo "
        "WHERE DATE_ADD(l.dtInicio, INTERVAL l.validade MONTH) <= DATE_ADD(:hoje, INTERVAL :dias DAY) "
        "ORDER BY dtFim, p.razaoSocial, l.idLicenca");
}

QString TfrmRenovacoes::TextoTotal(qint64 total) {
    return QStringLiteral("Total anual: R$ ") +
           QLocale(QLocale::Portuguese, QLocale::Brazil).toString(static_cast<double>(total), 'f', 2);
}

void TfrmRenovacoes::FormCreate() {
    zqRenovacoes->SetConnection(DM1->ZConnection);
    zqRenovacoes->SQL().SetText(ComandoSQL());
    Atualiza();
    edDias->setFocus();
}

void TfrmRenovacoes::Atualiza() {
    zqRenovacoes->Close();
    zqRenovacoes->ParamByName(QStringLiteral("hoje")).SetAsDate(Hoje());
    zqRenovacoes->ParamByName(QStringLiteral("dias")).SetAsInteger(edDias->value());
    zqRenovacoes->Open();
    qint64 total = 0;
    const TField& valor = zqRenovacoes->FieldByName(QStringLiteral("valorAnual"));
    for (int linha = 0; linha < zqRenovacoes->ViewRowCount(); ++linha)
        total += zqRenovacoes->ValueAt(linha, valor).toLongLong();
    lblTotal->setText(TextoTotal(total));
}

void TfrmRenovacoes::FormClose(TCloseAction& Action) {
    Action = TCloseAction::caFree;
    zqRenovacoes->Close();
    LiberaForm(this);
}
