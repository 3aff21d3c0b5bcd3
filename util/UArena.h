#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Memory handed out a large block at a time and freed all at once: many small pieces that live as
// long as each other (rows read in the background, the texts of an import's accepted lines),
// without an allocation each. What it hands out never moves.
class TArena {
public:
    // Room for `bytes`, aligned to `alinhamento` (a power of two).
    char* Reserva(std::size_t bytes, std::size_t alinhamento = alignof(char*));
    // Takes over the blocks of `outra`, which is left empty; what either handed out stays valid.
    void Junta(TArena&& outra);

private:
    std::vector<std::unique_ptr<char[]>> blocos_;
    std::size_t usados_ = 0, tamanho_ = 0; // of the last block
};
