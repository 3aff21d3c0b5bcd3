#pragma once

class QObject;
class TDataSet;
class TDBEdit;

// What the register windows of modules, licences and machines write into a record just before
// the base window saves it.

// The base save will run: an updatable query that is not read-only, asked for by an enabled and
// visible command. Fills are skipped otherwise, so a save that does nothing changes nothing.
bool SalvaPermitido(const TDataSet* query, const QObject* comando);

// idOperador := the logged-in operator, as the field's text ("0" while nobody is logged in).
void CarimbaOperador(TDataSet& query);

// idPessoa, while still null, := the person current in DM1->zqPessoas (the people list's row),
// which the licence and machine lists follow.
void PreenchePessoa(TDataSet& query);

// A key typed in the box (a module's code, a machine's serial) left empty or blank: the
// required-field message, the focus back in the box, and true. The box would otherwise write an
// empty text, which the server takes as a key where it refuses a missing one.
bool ChaveVazia(TDBEdit* caixa);
