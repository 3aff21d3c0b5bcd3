#pragma once

#include <QString>

// Column type codes (TCampo::Tipo). Their SQL texts belong to the dialect.
namespace TipoCampo {
inline constexpr quint8 Int = 0;
inline constexpr quint8 Varchar = 1; // Tamanho is the length
inline constexpr quint8 BigInt = 2;
inline constexpr quint8 Float = 3;
inline constexpr quint8 Decimal = 4; // Tamanho is the precision, Decimais the scale
inline constexpr quint8 Boolean = 5;
inline constexpr quint8 Date = 6;
inline constexpr quint8 Time = 7;
inline constexpr quint8 Text = 8;
inline constexpr quint8 MediumText = 9;
inline constexpr quint8 Int4 = 10; // INT with display width 4
inline constexpr quint8 DateTime = 11;
inline constexpr quint8 Timestamp = 12; // always the current time on insert and update
inline constexpr quint8 LongBlob = 13;
} // namespace TipoCampo

// Null modes (TCampo::NotNull).
namespace ModoNulo {
inline constexpr quint8 Nulo = 0;
inline constexpr quint8 NaoNulo = 1;
inline constexpr quint8 AutoIncremento = 2; // not null and auto-increment
} // namespace ModoNulo

// One column of a table. Plain data; an empty Comentario or ValorPadrao means none.
class TCampo {
public:
    TCampo() = default;
    TCampo(const QString& nome, quint8 tipo, qint32 tamanho, qint8 decimais, const QString& valorPadrao,
           bool semSinal, quint8 notNull, bool chavePrimaria, const QString& comentario);

    bool ChavePrimaria = false;
    QString Comentario;
    qint8 Decimais = 0;
    bool Unsigned = false;
    QString ValorPadrao;
    QString Nome;
    quint8 Tipo = TipoCampo::Int;
    qint32 Tamanho = 0; // only the VARCHAR and DECIMAL codes use it
    quint8 NotNull = ModoNulo::Nulo;
};
