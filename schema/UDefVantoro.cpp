/*
 * Passes the driver it is given straight on to RegistraCatalogo.
 */
#include "schema/UDefVantoro.h"

#include "schema/UCatalogo.h"
#include "schema/UDB.h"

void RegistraVantoro(TDB& db) {
    RegistraCatalogo(db);
}
