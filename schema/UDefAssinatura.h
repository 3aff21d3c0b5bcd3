#pragma once

#include "schema/UTabela.h"

#include <memory>

// The vendor's signing keys and the licence files signed with them (data/UAssinatura.h,
// data/UEmissaoLicenca.h).

// One row per key, newest by criacao (then idChave). The private key is kept only as the
// encryption of its 32-byte seed under a key derived from the passphrase (Argon2id with the
// row's salt and costs), so every office reads the same key and no row can sign by itself.
std::unique_ptr<TTabela> DefChavesAssinatura();

// One row per licence file issued: its number is the table's auto-increment (so two programs, or
// two cluster nodes, never hand out the same one), with the customer, the operator, the server's
// date and time, the key that signed it and the SHA-256 of the file's bytes. No foreign key to
// pessoas: the record of a file outlives its customer.
std::unique_ptr<TTabela> DefArquivosLicenca();
