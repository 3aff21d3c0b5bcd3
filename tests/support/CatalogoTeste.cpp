/*
 * Builds the application's schema in a database that already exists: each table is created through
 * the raw connection from the columns and primary key the dialect writes, then the dialect itself
 * adds the foreign keys.
 */
#include "support/CatalogoTeste.h"

#include "schema/UCatalogo.h"
#include "schema/USGDB.h"
#include "util/UArquivo.h"

#include <QScopeGuard>

namespace testsupport {

void CriaTabelasDoCatalogo(MYSQL* m, const QString& banco, const ServerSettings& servidor) {
    // The dialect reports each key it adds; a fixture has no screen to repaint.
    const int pausa = StatusPause();
    SetStatusPause(0);
    const auto restaura = qScopeGuard([pausa] { SetStatusPause(pausa); });

    TMysql dialeto(servidor.host, servidor.user, servidor.password, static_cast<quint16>(servidor.port));
    dialeto.CriarDB(banco);
    const TCatalogo& catalogo = Catalogo();
    for (const auto def : catalogo.Tabelas) {
        const auto tabela = def();
        exec(m, QStringLiteral("CREATE TABLE `%1`.`%2` (%3 %4) ENGINE=InnoDB DEFAULT CHARSET=utf8")
                    .arg(banco, tabela->Nome, dialeto.GetSqlCampos(*tabela).join(QString()),
                         dialeto.GetSqlChavePrimaria(*tabela)));
    }
    dialeto.AtualizarChaves();
    // Keys wait until every table exists, since InnoDB by default refuses one whose referenced
    // table is missing.
    for (const auto def : catalogo.Chaves)
        dialeto.CriarChaveEstrangeira(*def());
}

} // namespace testsupport
