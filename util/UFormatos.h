#pragma once

#include <QString>

// How a stored value is shown to a person. The stored value never changes: the text is made when
// a cell is painted, copied or printed, from the field's text (TField::Text, TDataSet::TextAt).
enum TFormatoExibicao {
    feTexto,     // as stored
    feDocumento, // CPF "529.982.247-25" (11 digits) or CNPJ "11.222.333/0001-81" (14 digits)
    feTelefone,  // "(11) 3333-4444" (10 digits) or "(11) 91234-5678" (11 digits)
    feCep,       // "01310-100"
    feDinheiro,  // whole reais "R$ 1.200,00"
};

// The value as a person writes it. A value that does not have the digits of its form (empty,
// a digit short, letters) is shown as stored: the grid never guesses.
QString FormataExibicao(TFormatoExibicao formato, const QString& armazenado);

// Forms whose stored value is digits only, written with punctuation: a search typed with it
// drops it.
bool FormatoSoDeDigitos(TFormatoExibicao formato);
// The digits of a text typed to find a value of such a form ("11.222.333" gives "11222333").
QString SoDigitos(const QString& texto);

// Right-aligned in a grid, as numbers are.
bool FormatoNumerico(TFormatoExibicao formato);

// A field that carries its display form. The data module makes its fields this way
// (TCampoFormatado); the grid asks a field for it once per column, by dynamic_cast.
class TFormatoDoCampo {
public:
    explicit TFormatoDoCampo(TFormatoExibicao formato) : formato_(formato) {}
    virtual ~TFormatoDoCampo() = default;
    TFormatoExibicao FormatoExibicao() const { return formato_; }

private:
    TFormatoExibicao formato_;
};

// A field type of the dataset layer with a display form: TCampoFormatado<TStringField>(feCep,
// "cep", 10).
template <class Campo> class TCampoFormatado : public Campo, public TFormatoDoCampo {
public:
    template <class... Args>
    explicit TCampoFormatado(TFormatoExibicao formato, Args&&... args)
        : Campo(std::forward<Args>(args)...), TFormatoDoCampo(formato) {}
};

// The form of any field: feTexto for a field that carries none.
template <class Campo> TFormatoExibicao FormatoDe(const Campo& campo) {
    const auto* f = dynamic_cast<const TFormatoDoCampo*>(&campo);
    return f ? f->FormatoExibicao() : feTexto;
}
