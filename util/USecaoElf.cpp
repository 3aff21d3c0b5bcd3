/*
 * Finds a section of an ELF file by its name and returns its bytes. The path overload only opens
 * the file; the device overload does the work, going from the identification bytes to the file
 * header, the section table, the table of names and at last the section itself. Leitor checks each
 * requested range against the device size before reading it, and a refusal ends the search with an
 * empty result. A Formato gives the field positions, so 32-bit and 64-bit files share the same
 * steps.
 */
#include "util/USecaoElf.h"

#include <QFile>
#include <QtEndian>
#include <cstdint>
#include <optional>

namespace {

// Larger sections than these are not what we look for, whatever the file claims.
constexpr quint64 kMaxTabela = 16 * 1024 * 1024;
constexpr quint64 kMaxNomes = 16 * 1024 * 1024;
constexpr quint64 kMaxSecao = 1024 * 1024;

// A section of this type takes up no bytes in the file, so its offset and size give nothing to
// read.
constexpr quint32 SHT_NOBITS = 8;
constexpr quint16 SHN_XINDEX = 0xFFFF;

// The offsets of the fields we use, which differ between the two classes.
struct Formato {
    int shoff, shentsize, shnum, shstrndx;                      // in the file header
    int cabecalho;                                              // file header size
    int shName, shType, shOffset, shSize, shLink, minShentsize; // in a section header
    bool enderecos64;
};

constexpr Formato kElf32{0x20, 0x2E, 0x30, 0x32, 0x34, 0x00, 0x04, 0x10, 0x14, 0x18, 0x28, false};
constexpr Formato kElf64{0x28, 0x3A, 0x3C, 0x3E, 0x40, 0x00, 0x04, 0x18, 0x20, 0x28, 0x40, true};

class Leitor {
public:
    explicit Leitor(QIODevice& dispositivo) : dispositivo_(dispositivo) {}

    bool Legivel() const {
        // The offsets jump about the file, which needs a device that can seek and knows its size.
        return dispositivo_.isReadable() && !dispositivo_.isSequential() && dispositivo_.size() > 0;
    }

    // Exactly `tamanho` bytes at `posicao`, or nothing when they are not all inside the file.
    std::optional<QByteArray> Le(quint64 posicao, quint64 tamanho) {
        const auto total = static_cast<quint64>(dispositivo_.size());
        // The order matters: once posicao <= total is known, total - posicao cannot wrap, whereas
        // posicao + tamanho could for a huge 64-bit value. With total 100, posicao 90 and tamanho
        // 20, 20 > 10 refuses the read.
        if (posicao > total || tamanho > total - posicao || !dispositivo_.seek(static_cast<qint64>(posicao)))
            return std::nullopt;
        QByteArray dados = dispositivo_.read(static_cast<qint64>(tamanho));
        if (static_cast<quint64>(dados.size()) != tamanho)
            return std::nullopt;
        return dados;
    }

    quint64 Tamanho() const { return static_cast<quint64>(dispositivo_.size()); }

private:
    QIODevice& dispositivo_;
};

// Little-endian fields of a buffer already known to be large enough.
quint16 U16(const QByteArray& b, qsizetype p) {
    return qFromLittleEndian<quint16>(b.constData() + p);
}
quint32 U32(const QByteArray& b, qsizetype p) {
    return qFromLittleEndian<quint32>(b.constData() + p);
}
quint64 Endereco(const QByteArray& b, qsizetype p, const Formato& f) {
    return f.enderecos64 ? qFromLittleEndian<quint64>(b.constData() + p) : U32(b, p);
}

struct Secao {
    quint32 nome = 0;
    quint32 tipo = 0;
    quint64 posicao = 0;
    quint64 tamanho = 0;
    quint32 link = 0;
};

Secao LeSecao(const QByteArray& tabela, quint64 indice, quint64 tamanhoEntrada, const Formato& f) {
    // The product stays small because the caller has already limited the whole table to
    // kMaxTabela.
    const auto p = static_cast<qsizetype>(indice * tamanhoEntrada);
    return {U32(tabela, p + f.shName), U32(tabela, p + f.shType), Endereco(tabela, p + f.shOffset, f),
            Endereco(tabela, p + f.shSize, f), U32(tabela, p + f.shLink)};
}

// The NUL-terminated name at `posicao` of the section-name table; empty when it runs off the end.
QByteArray NomeEm(const QByteArray& nomes, quint32 posicao) {
    if (posicao >= static_cast<quint64>(nomes.size()))
        return {};
    const qsizetype fim = nomes.indexOf('\0', posicao);
    return fim < 0 ? QByteArray() : nomes.mid(posicao, fim - posicao);
}

} // namespace

QByteArray LeSecaoElf(const QString& arquivo, const QByteArray& secao) {
    if (arquivo.isEmpty())
        return {};
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return LeSecaoElf(f, secao);
}

QByteArray LeSecaoElf(QIODevice& dispositivo, const QByteArray& secao) {
    Leitor leitor(dispositivo);
    if (secao.isEmpty() || !leitor.Legivel())
        return {};
    const std::optional<QByteArray> ident = leitor.Le(0, 6);
    // The literal is split because E is a hexadecimal digit: written in one piece, the escape
    // would take it in as part of \x7F. Le gave exactly six bytes, so indexes 4 and 5 exist.
    if (!ident ||
        !ident->startsWith("\x7F"
                           "ELF") ||
        ident->at(5) != 1 /* little-endian */)
        return {};
    const Formato* formato = ident->at(4) == 1 ? &kElf32 : ident->at(4) == 2 ? &kElf64 : nullptr;
    if (!formato)
        return {};
    const Formato& f = *formato;
    const std::optional<QByteArray> cab = leitor.Le(0, static_cast<quint64>(f.cabecalho));
    if (!cab)
        return {};

    const quint64 shoff = Endereco(*cab, f.shoff, f);
    const quint64 entrada = U16(*cab, f.shentsize);
    quint64 quantas = U16(*cab, f.shnum);
    quint32 indiceNomes = U16(*cab, f.shstrndx);
    // The later arithmetic rests on these tests: entrada is not zero when it divides, and
    // Tamanho() - shoff cannot wrap. An entry larger than the minimum is accepted, since entrada
    // is the stride and only the known fields are read.
    if (shoff == 0 || entrada < static_cast<quint64>(f.minShentsize) || shoff >= leitor.Tamanho())
        return {};

    // Files with many sections keep the real count and name-table index in section 0.
    if (quantas == 0 || indiceNomes == SHN_XINDEX) {
        const std::optional<QByteArray> zero = leitor.Le(shoff, entrada);
        if (!zero)
            return {};
        const Secao s0 = LeSecao(*zero, 0, entrada, f);
        // Section 0 describes no real section, so its size field can carry the count and its link
        // field the index of the name table.
        if (quantas == 0)
            quantas = s0.tamanho;
        if (indiceNomes == SHN_XINDEX)
            indiceNomes = s0.link;
    }
    // Dividing first bounds quantas before it is multiplied, so quantas * entrada cannot overflow.
    // With 400 bytes after shoff and entries of 64, 400 / 64 is 6, and a count of 7 is refused.
    if (quantas == 0 || quantas > (leitor.Tamanho() - shoff) / entrada || quantas * entrada > kMaxTabela ||
        indiceNomes >= quantas)
        return {};
    const std::optional<QByteArray> tabela = leitor.Le(shoff, quantas * entrada);
    if (!tabela)
        return {};

    const Secao secNomes = LeSecao(*tabela, indiceNomes, entrada, f);
    if (secNomes.tipo == SHT_NOBITS || secNomes.tamanho > kMaxNomes)
        return {};
    const std::optional<QByteArray> nomes = leitor.Le(secNomes.posicao, secNomes.tamanho);
    if (!nomes)
        return {};

    for (quint64 i = 0; i < quantas; ++i) {
        const Secao s = LeSecao(*tabela, i, entrada, f);
        if (s.tipo == SHT_NOBITS || NomeEm(*nomes, s.nome) != secao)
            continue;
        if (s.tamanho > kMaxSecao)
            return {};
        // The first section that matches decides. An empty section and one that lies outside the
        // file both give an empty array.
        return leitor.Le(s.posicao, s.tamanho).value_or(QByteArray());
    }
    return {};
}
