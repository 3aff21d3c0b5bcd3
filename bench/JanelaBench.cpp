/*
 * Sets up what the window benchmarks need beyond the generated people: a connection aimed at the
 * scratch database, the remaining catalog tables and an MDI parent form. The database must exist
 * before CompletaCatalogo runs, as it connects to it by name.
 */
#include "JanelaBench.h"

#include "data/UDM1.h"
#include "schema/UCatalogo.h"
#include "schema/USGDB.h"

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

// IF NOT EXISTS leaves tables already filled untouched. No foreign keys are added, so catalog
// order does not matter.
void bench::CompletaCatalogo(const Settings& s) {
    const MysqlPtr m = connectRaw(s, true);
    TMysql dialeto(QString::fromUtf8(s.host), QString::fromUtf8(s.user), QString::fromUtf8(s.password),
                   static_cast<quint16>(s.port));
    for (const auto def : Catalogo().Tabelas) {
        const auto tabela = def();
        // The column pieces are joined with nothing between them, so their commas must come from
        // the dialect's own text.
        run(m.get(),
            QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (%2 %3) ENGINE=InnoDB DEFAULT CHARSET=utf8")
                .arg(tabela->Nome, dialeto.GetSqlCampos(*tabela).join(QString()),
                     dialeto.GetSqlChavePrimaria(*tabela)));
    }
}
