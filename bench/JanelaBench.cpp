#include "JanelaBench.h"

#include "data/UDM1.h"

#include <QMdiArea>
#include <QVBoxLayout>

TfrmPaiBench::TfrmPaiBench(QWidget* owner) : TForm(owner), area_(new QMdiArea(this)) {
    SetFormStyle(TFormStyle::fsMDIForm);
    auto* l = new QVBoxLayout(this);
    l->addWidget(area_);
    resize(1024, 700);
}

void bench::Conecta(TZConnection& conexao, const Settings& s) {
    TConfiguracaoConexao c;
    c.host = QString::fromUtf8(s.host);
    c.porta = static_cast<int>(s.port);
    c.banco = QString::fromUtf8(s.database);
    c.usuario = QString::fromUtf8(s.user);
    c.senha = QString::fromUtf8(s.password);
    AplicaConfiguracaoConexao(conexao, c);
}
