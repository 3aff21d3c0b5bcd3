#pragma once

class TDM1;
class TZConnection;

// Brings the database named by the connection's settings up to date with the application's
// catalog, on a connection of the provisioning's own (host, user, password, port and database
// are read from Conexao; Conexao itself is not opened). Throws the driver's exception, whose
// message starts with "TDB.CriarDB:", when it cannot.
void VerificaEstrutura(TZConnection& Conexao);

// The data module's part of start-up: its connection settings are read (DataModuleCreate), then
// the schema is brought up to date. Throws on failure; the caller shows the one error box.
void PreparaDM1(TDM1& dm);
