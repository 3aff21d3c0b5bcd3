#pragma once

class TDB;

// Registers the application's schema with the driver in start-up order: the nine tables, the
// four foreign keys, the four extras steps, each built just before its registration (the cidades
// seed reads "cidades.sql" from the current directory at that moment).
void RegistraVantoro(TDB& db);
