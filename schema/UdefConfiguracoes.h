#pragma once

#include "schema/UExtras.h"
#include "schema/UTabela.h"

#include <memory>

// Settings as group / key / value.
std::unique_ptr<TTabela> DefConfiguracoes();

// The stored function getId is kept installed through a version row MYSQL/VERSAO_GETID: the
// first step creates the row with "0", the second drops the function while the row is not "1",
// the third creates it when missing and sets the row to "1".
std::unique_ptr<TExtras> DefVersaoGetId();
std::unique_ptr<TExtras> DefApagarGetId();
std::unique_ptr<TExtras> DefCriarGetId();
