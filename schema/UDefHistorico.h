#pragma once

#include "schema/UTabela.h"

#include <memory>

// Who changed what in the registers: one row per column an insert, change or delete touched,
// written in the same transaction as the change (data/UHistorico.h).
//
// The key is (tabela, chave, evento, ordem), so a record's history is one range of the clustered
// index, newest event last: the dialect writes no secondary index, and an auto-increment key
// would leave the history window scanning every row ever written. `evento` is the server's
// clock in microseconds when the change was written; two changes of one record cannot share
// it, since the record's own row lock orders them. `ordem` is the column's place in its
// register, so an event reads in the record window's order.
std::unique_ptr<TTabela> DefHistorico();
