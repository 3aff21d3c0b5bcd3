#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Text helpers. Lengths and positions count characters (QChar), as the program always works on
// QString and never on encoded bytes.

// Prepends pad once for every character text is short of width, then appends text. With a
// one-character pad this left-pads to width; a text as long as width or longer is never cut.
QString PreencheEsquerda(const QString& texto, const QString& preenchimento, int largura);

// Quotes a MySQL identifier with backquotes. The name is taken as it is: callers pass names
// from the compiled-in catalog, never outside input.
QString EntreCrases(const QString& texto);

// Combo boxes that pick a code show items of the form "[code] " with an optional description
// before or after; the code between the brackets is the stored value.

// One item of a code list. With a description, description-first false gives
// "[code]  description" (two spaces), true gives "description [code] ".
QString LinhaCodigo(const QString& codigo, const QString& descricao, bool descricaoPrimeiro,
                    bool comDescricao);

struct ItemCodigo {
    QString codigo;
    QString descricao;
};

// The items of a code list in the given order, preceded by "- " + first line when first line is
// not empty (the "all" entry of a filter combo). The query that reads the rows lives in the
// data layer.
QStringList MontaListaCodigos(const QList<ItemCodigo>& itens, bool descricaoPrimeiro,
                              const QString& primeiraLinha, bool comDescricao);

// The 0-based index of the first line whose bracketed code is codigo; padrao when none is.
int IndiceCodigo(const QStringList& linhas, const QString& codigo, int padrao, bool descricaoPrimeiro);

// The characters between the first "[" and the first "]"; empty without a "]" or when the "]"
// comes first. Without any "[", the characters before the first "]".
QString ExtraiCodigo(const QString& texto);

// Folds the accented letters of Portuguese to plain ones and turns a few symbols
// (& º ª § ¹ ² ³ £ ¢ ¬) into spaces.
QString RemoveAcentos(const QString& texto);

// The first / last n characters; empty when n < 1, the whole text when it is shorter.
QString Esquerda(const QString& texto, int n);
QString Direita(const QString& texto, int n);

// Removes characters up to and including the space (spaces and control characters) at both ends,
// as the program's trimming always did; unlike QString::trimmed it keeps other Unicode spaces.
QString AparaEspacos(const QString& texto);

// A permission list read from its stored text: lines end at a carriage return, a line feed or
// both; a final line break does not add an empty line.
QStringList LinhasPermissao(const QString& texto);
