#include "util/UValidadores.h"

#include <gtest/gtest.h>

namespace {

struct Caso {
    const char* texto;
    bool valido;
};

TEST(UValidadores, ValidaCPF) {
    const Caso casos[] = {
        {"", true},
        {"   ", true},
        {"52998224725", true},
        {"529.982.247-25", true},
        {"  529.982.247-25 ", true},
        {"5-2.9/98224725", true}, // separators may stand anywhere
        {"529982247-2.5/", true},
        {"12345678909", true},
        {"10000003700", true},   // both remainders below 2 give zero digits
        {"52998224724", false},  // wrong second digit
        {"52998224735", false},  // wrong first digit
        {"5299822472", false},   // ten digits
        {"529982247250", false}, // twelve digits
        {"529 98224725", false}, // a space inside
        {"5299822472A", false},
        {"a2998224725", false},
        {"529,982,247-25", false}, // commas are not separators
        {"11111111111", false},    // repeated digits have right check digits but are not CPFs
        {"111.111.111-11", false},
        {"00000000000", false},
        {"999.999.999-99", false},
        {"٥٢٩٩٨٢٢٤٧٢٥", false}, // only ASCII digits count
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ValidaCPF(QString::fromUtf8(c.texto)), c.valido);
    }
}

TEST(UValidadores, ValidaCNPJ) {
    const Caso casos[] = {
        {"", true},
        {"  ", true},
        {"11222333000181", true},
        {"11.222.333/0001-81", true},
        {" 04.599.742/0001-36 ", true},
        {"1/1-2.2233300.0181", true},
        {"10000000000900", true}, // both remainders below 2 give zero digits
        {"11222333000182", false},
        {"11222333000171", false},
        {"1122233300018", false},   // thirteen digits
        {"112223330001811", false}, // fifteen digits
        {"11222333 000181", false},
        {"1122233300018X", false},
        {"11111111111111", false}, // by its check digits
        {"00000000000000", false}, // by the up-front rule
        {"00.000.000/0000-00", false},
        {"52998224725", false}, // a CPF is no CNPJ
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(ValidaCNPJ(QString::fromUtf8(c.texto)), c.valido);
    }
}

} // namespace
