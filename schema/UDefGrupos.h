#pragma once

#include "schema/UTabela.h"

#include <memory>

// The operators' access groups; dados holds the group's permission list.
std::unique_ptr<TTabela> DefGrupos();
