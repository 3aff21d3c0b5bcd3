#include "util/UArena.h"

#include <algorithm>

namespace {

constexpr std::size_t kBloco = std::size_t(1) << 20;

} // namespace

char* TArena::Reserva(std::size_t bytes, std::size_t alinhamento) {
    std::size_t inicio = (usados_ + alinhamento - 1) & ~(alinhamento - 1);
    if (inicio + bytes > tamanho_) {
        tamanho_ = std::max(kBloco, bytes);
        blocos_.push_back(std::make_unique_for_overwrite<char[]>(tamanho_));
        inicio = 0;
    }
    usados_ = inicio + bytes;
    return blocos_.back().get() + inicio;
}

void TArena::Junta(TArena&& outra) {
    for (auto& bloco : outra.blocos_)
        blocos_.push_back(std::move(bloco));
    outra = TArena();
    // The last block is now another's: the next piece starts a block of its own.
    usados_ = tamanho_ = 0;
}
