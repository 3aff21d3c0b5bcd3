#pragma once

#include <QByteArray>
#include <QtEndian>

// A minimal little-endian ELF file built byte by byte: a null section, the section-name table and
// one data section, so that the version reader can be fed valid files of both classes and every
// kind of damage.
namespace elfteste {

struct Elf {
    QByteArray bytes;
    bool bits64 = true;
    qsizetype shoff = 0;

    int TamanhoEntrada() const { return bits64 ? 0x40 : 0x28; }
    // Positions of header fields and of fields of section header i.
    qsizetype Shoff() const { return bits64 ? 0x28 : 0x20; }
    qsizetype Shentsize() const { return bits64 ? 0x3A : 0x2E; }
    qsizetype Shnum() const { return bits64 ? 0x3C : 0x30; }
    qsizetype Shstrndx() const { return bits64 ? 0x3E : 0x32; }
    qsizetype ShName(int i) const { return shoff + i * TamanhoEntrada(); }
    qsizetype ShType(int i) const { return ShName(i) + 4; }
    qsizetype ShOffset(int i) const { return ShName(i) + (bits64 ? 0x18 : 0x10); }
    qsizetype ShSize(int i) const { return ShName(i) + (bits64 ? 0x20 : 0x14); }
    qsizetype ShLink(int i) const { return ShName(i) + (bits64 ? 0x28 : 0x18); }

    template <typename T> void Poe(qsizetype pos, T valor) { qToLittleEndian<T>(valor, bytes.data() + pos); }
    // An address-sized field (offset or size): 8 bytes in ELF64, 4 in ELF32.
    void PoeEndereco(qsizetype pos, quint64 valor) {
        if (bits64)
            Poe<quint64>(pos, valor);
        else
            Poe<quint32>(pos, static_cast<quint32>(valor));
    }
};

// Section 1 is the name table, section 2 holds `conteudo` under `nome`.
inline Elf Monta(bool bits64, const QByteArray& nome, const QByteArray& conteudo) {
    Elf e;
    e.bits64 = bits64;
    const QByteArray nomes = QByteArray("\0.shstrtab\0", 11) + nome + '\0';
    const int cabecalho = bits64 ? 0x40 : 0x34;
    e.bytes = QByteArray(cabecalho, '\0');
    e.bytes[0] = 0x7F;
    e.bytes[1] = 'E';
    e.bytes[2] = 'L';
    e.bytes[3] = 'F';
    e.bytes[4] = bits64 ? 2 : 1;
    e.bytes[5] = 1; // little-endian
    e.bytes[6] = 1;
    const qsizetype posNomes = e.bytes.size();
    e.bytes += nomes;
    const qsizetype posConteudo = e.bytes.size();
    e.bytes += conteudo;
    e.shoff = e.bytes.size();
    e.bytes += QByteArray(3 * e.TamanhoEntrada(), '\0');

    e.PoeEndereco(e.Shoff(), static_cast<quint64>(e.shoff));
    e.Poe<quint16>(e.Shentsize(), static_cast<quint16>(e.TamanhoEntrada()));
    e.Poe<quint16>(e.Shnum(), 3);
    e.Poe<quint16>(e.Shstrndx(), 1);
    e.Poe<quint32>(e.ShName(1), 1);
    e.Poe<quint32>(e.ShType(1), 3); // string table
    e.PoeEndereco(e.ShOffset(1), static_cast<quint64>(posNomes));
    e.PoeEndereco(e.ShSize(1), static_cast<quint64>(nomes.size()));
    e.Poe<quint32>(e.ShName(2), 11);
    e.Poe<quint32>(e.ShType(2), 1); // program data
    e.PoeEndereco(e.ShOffset(2), static_cast<quint64>(posConteudo));
    e.PoeEndereco(e.ShSize(2), static_cast<quint64>(conteudo.size()));
    return e;
}

} // namespace elfteste
