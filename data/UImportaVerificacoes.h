#pragma once

#include "data/UImportaCsv.h"
#include "data/UImportaMapeamento.h"
#include "util/UArena.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <QVarLengthArray>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TZConnection;

// The checks an imported line goes through, the record window's own, one function a rule, and
// what they leave of the accepted lines for the writer. Only the cities come from the database.

struct TRecusa {
    int linha = 0;
    QString motivo;
};

// Texts of the accepted lines that are not the file's own (codes, digits, masks), in an arena
// whose pieces never move, so that views into them stay valid.
class TGuarda {
public:
    QByteArrayView Guarda(QStringView texto);
    QByteArrayView Guarda(QByteArrayView texto);
    void Junta(TGuarda&& outra) { arena_.Junta(std::move(outra.arena_)); }

private:
    TArena arena_;
    QStringEncoder utf8_{QStringEncoder::Utf8};
};

// The cities a line may name, as the table cidades holds them, and their states.
class TCidades {
public:
    // Reads the table on the connection (and ends the read's transaction).
    static TCidades DoBanco(TZConnection& conexao);
    void Acrescenta(const QString& codigo, const QString& uf, const QString& nome);

    // A city's name as it is looked up: without accents, in capitals, single-spaced.
    static QString Dobrado(const QString& nome);
    // The code of the city of that name (folded) in that state, or empty.
    QString Codigo(const QString& uf, const QString& nomeDobrado) const {
        return porEstado_.value(uf + QLatin1Char('|') + nomeDobrado);
    }
    // The codes of the cities of that name (folded), one a state.
    QStringList Codigos(const QString& nomeDobrado) const { return porNome_.value(nomeDobrado); }
    bool ExisteCodigo(const QString& codigo) const { return codigos_.contains(codigo); }
    bool ExisteEstado(const QString& uf) const { return estados_.contains(uf); }

private:
    QHash<QString, QString> porEstado_;   // "UF|NAME" folded -> codCidade
    QHash<QString, QStringList> porNome_; // NAME folded -> codCidade of each state
    QHash<QString, bool> codigos_, estados_;
};

// A city and state as a file writes them (views into it) -> codCidade in a guarda: a file repeats
// its cities many times, and each is looked up once a run of lines.
struct THashCidade {
    std::size_t operator()(const std::pair<std::string_view, std::string_view>& c) const {
        return std::hash<std::string_view>()(c.first) * 31 + std::hash<std::string_view>()(c.second);
    }
};
using TCidadesEscritas =
    std::unordered_map<std::pair<std::string_view, std::string_view>, QByteArrayView, THashCidade>;

// A line going through the rules: one value per field of the mapping (TMapeamento::campos), UTF-8,
// a view into the file or into the guarda; empty is no value. A rule reads the values and puts
// what it rewrites in their place.
struct TLinhaEmConferencia {
    TLinhaEmConferencia(const TMapeamento& m, const TCidades& c, TGuarda& g, TCidadesEscritas& e)
        : mapeamento(m), cidades(c), guarda(g), escritas(e), valor(m.campos.size(), QByteArrayView()) {}

    QByteArrayView Bytes(int campo) const { return campo < 0 ? QByteArrayView() : valor[campo]; }
    QString Texto(int campo) const { return QString::fromUtf8(Bytes(campo)); }
    void Muda(int campo, QByteArrayView novo) {
        if (campo >= 0)
            valor[campo] = novo;
    }
    void MudaTexto(int campo, const QString& novo) {
        Muda(campo, novo.isEmpty() ? QByteArrayView() : guarda.Guarda(novo));
    }

    const TMapeamento& mapeamento;
    const TCidades& cidades;
    TGuarda& guarda;
    TCidadesEscritas& escritas;
    QVarLengthArray<QByteArrayView, 32> valor;
    QByteArrayView documento; // the CPF/CNPJ's digits, once ConfereDocumento took them
};

// A rule: the reason the line is refused, or nothing.
using TMotivo = std::optional<QString>;

// Rules of the file's cells, as they are read.
TMotivo ConfereColunas(int colunas, int doCabecalho);
// The tables hold the characters of up to three UTF-8 bytes: a 4-byte one (an emoji) would fail
// the whole statement, and with it the file, in the server's English.
TMotivo ConfereCaracteres(QByteArrayView valor, const TCampoImportavel& campo);

// Rules of a line's fields, in the order they are applied (a line that breaks two is refused by
// the first). Each rewrites what it accepts into the stored form of the record window.
TMotivo ConfereTamanhos(TLinhaEmConferencia& l);    // every value by its field's length
TMotivo ConfereRazaoSocial(TLinhaEmConferencia& l); // required
TMotivo ConfereGrupo(TLinhaEmConferencia& l);       // the chosen one, or C, F, T or its name
TMotivo ConfereTipo(TLinhaEmConferencia& l);        // F, J or its name, when given
TMotivo ConfereDocumento(TLinhaEmConferencia& l);   // CPF or CNPJ check digits; the type from it
TMotivo ConfereTelefones(TLinhaEmConferencia& l);   // 10 or 11 digits, "(99)90000-0000"
TMotivo ConfereCep(TLinhaEmConferencia& l);         // 8 digits, "00.000-999"
TMotivo ConfereUfVeiculo(TLinhaEmConferencia& l);   // a state of the cities
TMotivo ConfereCidade(TLinhaEmConferencia& l);      // by name and state, or by its code

// The accepted lines in the file's order, with their values for the table: one per column of
// TMapeamento::colunas a line, views into the file's bytes or a guarda, which it keeps.
struct TAceitas {
    struct TLinha {
        int numero = 0;           // the file's line
        QByteArrayView documento; // digits only, empty when none
        qsizetype primeiro = 0;   // its first value in `valores`
    };
    std::vector<TLinha> linhas;
    std::vector<QByteArrayView> valores;
    QByteArray texto, extra; // the file's, which the views point into
    TGuarda guarda;

    QByteArrayView Valor(const TLinha& l, qsizetype coluna) const {
        return valores[static_cast<std::size_t>(l.primeiro + coluna)];
    }
};

// What the check of a run of records finds; runs are checked side by side.
struct TConferidas {
    std::vector<TAceitas::TLinha> aceitas;
    QList<TRecusa> recusas;
    TGuarda guarda;
    TCidadesEscritas cidades;
};

// Checks record r of the file by every rule; an accepted one's values go to `valores` from
// r * colunas.size(), which the caller sized for every record (runs write apart).
void ConfereRegistro(const TArquivoCSV& arquivo, qsizetype r, const TMapeamento& mapeamento,
                     const TCidades& cidades, std::vector<QByteArrayView>& valores, TConferidas& saida);
