/*
 * Start-up fills ZConnection with the settings first, because the schema step copies them from
 * there into its own TDB.
 */
#include "data/UDM1Inicio.h"

#include "data/UDM1.h"
#include "schema/UDB.h"
#include "schema/UDefVantoro.h"

void VerificaEstrutura(TZConnection& Conexao) {
    TDB db;
    db.TipoSGDB = 0;
    db.Host = Conexao.HostName();
    db.Usuario = Conexao.User();
    db.Senha = Conexao.Password();
    db.Porta = static_cast<quint16>(Conexao.Port());
    db.Banco = Conexao.Database();
    // Only properties starting with "tls", in any letter case, are passed on; the provisioning
    // session gets none of the others.
    for (const QString& p : Conexao.Properties())
        if (p.startsWith(QLatin1String("tls"), Qt::CaseInsensitive))
            db.Propriedades << p;
    RegistraVantoro(db);
    db.CriarDB();
}

void PreparaDM1(TDM1& dm) {
    dm.DataModuleCreate();
    VerificaEstrutura(*dm.ZConnection);
}
