#pragma once

#include <QString>

// Edit masks in the notation the fields and windows are written in: "mask;keep;blank", e.g.
// "!\(99\)0000-0000;1;_" or "000\.000\.000\-00;0;_".
//   0   a digit that must be typed        9   a digit that may be left blank
//   L   a letter that must be typed       l   a letter that may be left blank
//   A   a letter or digit, required       a   a letter or digit, optional
//   C   any character, required           c   any character, optional
//   \x  x is a literal                    !   (leading) ignored: blanks are simply dropped
//   > < upper / lower case from here on   any other character is a literal
// The second part says whether the literals are kept in the stored value (1, the default) or
// dropped (0); the third is the blank character shown for an empty position ('_' by default).
// An empty mask means no mask.

// The same mask in QLineEdit::setInputMask notation (where 9 and 0 swap meanings and Qt's own
// meta characters in literals are escaped), with the blank character appended as ";c". Empty
// for an empty mask.
QString MascaraQt(const QString& mascara);

// True unless the mask says ";0": the literals are part of the stored value.
bool MascaraGuardaLiterais(const QString& mascara);

// The value to store for the text a masked box shows (blanks included): blank positions are
// dropped, literals dropped when the mask says so; a text holding no typed character at all
// gives "". Without a mask the text is returned as it is.
QString TextoParaGravar(const QString& mascara, const QString& textoDaCaixa);

// The text to put into a masked box for a stored value: when the mask drops its literals the
// stored characters are laid into the mask's input positions (so "12345678901" shows as
// "123.456.789-01"); otherwise the value already holds them and is returned as it is.
QString TextoParaMostrar(const QString& mascara, const QString& valorGravado);

// ---- Whole reais -------------------------------------------------------------------------------

// An amount in whole reais as a person writes it: "1850", "1.850", "1.850,00", "R$ 1.850,00"
// (dots between groups of three digits, an optional comma with one or two decimals, an optional
// "R$" and blanks, a leading minus). Nothing is guessed: a text of another shape is Invalido, and
// one whose decimals are not zero is Centavos, never a number made of its digits.
enum class TLeituraReais { Vazio, Valor, Centavos, Invalido };
TLeituraReais LeReais(const QString& texto, qint64& reais);

// "R$ 1.850,00".
QString MostraReais(qint64 reais);
