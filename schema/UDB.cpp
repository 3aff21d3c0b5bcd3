/*
 * Drives the dialect through the registered items, using the cursor kept in each list.
 */
#include "schema/UDB.h"

#include "util/UErro.h"

TDB::TDB() {
    Tabelas.First();
    Chaves.First();
    Extras.First();
}

TDB::~TDB() {
    // Nothing to disconnect when CriarDB never got as far as creating the dialect.
    if (!SGDB)
        return;
    try {
        SGDB->Desconectar();
    } catch (...) {
        // A destructor must not throw; the connection is closed with the dialect anyway.
    }
}

// Walks the whole list on each call, so steps of one phase run in registration order, and the
// cursor is left at the end.
void TDB::ExecutaFase(quint8 fase) {
    for (FirstExtras(); !EofExtras(); NextExtras())
        if (Extra()->Fase == fase)
            SGDB->ExecutaExtras(*Extra());
}

void TDB::CriarDB() {
    try {
        // Thrown inside the try, so this message gets the same prefix as a server failure.
        if (TipoSGDB != 0)
            throw Exception(QStringLiteral("Tipo de banco de dados não suportado: %1").arg(TipoSGDB));
        SGDB = std::make_unique<TMysql>(Host, Usuario, Senha, Porta, Observador, Propriedades);
        SGDB->CriarDB(Banco);
        ExecutaFase(0);
        SGDB->AtualizarCampos();
        for (FirstTabela(); !EofTabela(); NextTabela())
            SGDB->CriarTabela(*Tabela());
        ExecutaFase(1);
        SGDB->AtualizarChaves();
        for (FirstChave(); !EofChave(); NextChave())
            SGDB->CriarChaveEstrangeira(*Chave());
        ExecutaFase(2);
    } catch (const std::exception& e) {
        Encadeia(QStringLiteral("TDB.CriarDB:"), e);
    }
}
