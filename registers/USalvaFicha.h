#pragma once

class QObject;
class TDataSet;

// What the register windows of modules, licences and machines write into a record just before
// the base window saves it.

// The base save will run: an updatable query that is not read-only, through an enabled and
// visible button. Fills are skipped otherwise, so a save that does nothing changes nothing.
bool SalvaPermitido(const TDataSet* query, const QObject* botao);

// idOperador := the logged-in operator, as the field's text ("0" while nobody is logged in).
void CarimbaOperador(TDataSet& query);

// idPessoa, while still null, := the person current in DM1->zqPessoas (the people list's row),
// which the licence and machine lists follow.
void PreenchePessoa(TDataSet& query);
