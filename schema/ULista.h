#pragma once

#include <QtGlobal>
#include <memory>
#include <vector>

// The ordered, growable list with a cursor that every list of the schema model (and of the
// provisioning driver) uses. The list owns its items. The cursor is a position plus a stored
// current item; iteration is First, then, while !Eof, use Atual() and call Next.
//
// The stored current item is kept apart from the position on purpose: First on an empty list
// moves the position but leaves the current item as it was.
template <class T> class TLista {
public:
    TLista() = default;
    TLista(const TLista&) = delete;
    TLista& operator=(const TLista&) = delete;
    TLista(TLista&&) noexcept = default;
    TLista& operator=(TLista&&) noexcept = default;

    // Appends the item (a new empty one when none is given) and makes it current. Returns it.
    T* Add(std::unique_ptr<T> item = nullptr) {
        if (!item)
            item = std::make_unique<T>();
        itens_.push_back(std::move(item));
        posicao_ = Ultimo();
        atual_ = itens_.back().get();
        return atual_;
    }

    void First() {
        posicao_ = 0;
        if (!itens_.empty())
            atual_ = itens_.front().get();
    }

    // Never reads past the list: once the position is past the last item there is no current one.
    void Next() {
        if (posicao_ <= Ultimo())
            ++posicao_;
        atual_ = NaPosicao();
    }

    bool Eof() const { return posicao_ > Ultimo(); }

    // The stored current item; nullptr before any item was current and once past the end.
    T* Atual() const { return atual_; }

    // The item at the cursor position, nullptr when the position is outside the list.
    T* NaPosicao() const { return posicao_ >= 0 && posicao_ <= Ultimo() ? itens_[posicao_].get() : nullptr; }

    qint32 Posicao() const { return posicao_; }
    qint32 Count() const { return static_cast<qint32>(itens_.size()); }
    // Bounds-checked read access by index, for code that does not want to move the cursor.
    T* At(qint32 i) const { return itens_.at(static_cast<std::size_t>(i)).get(); }

private:
    qint32 Ultimo() const { return Count() - 1; }

    std::vector<std::unique_ptr<T>> itens_;
    qint32 posicao_ = 0;
    T* atual_ = nullptr;
};
