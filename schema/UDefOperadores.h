#pragma once

#include "schema/UTabela.h"

#include <memory>

// The operators of this program. senhaHash holds the password's Argon2id hash; pas only
// keeps a plain password from before hashing until the operator's next login.
std::unique_ptr<TTabela> DefOperadores();
