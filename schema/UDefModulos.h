#pragma once

#include "schema/UTabela.h"

#include <memory>

// The vendor's modules with their annual price.
std::unique_ptr<TTabela> DefModulos();
