/*
 * Hands each new column to the table's list as a unique_ptr, so the pointer returned is borrowed
 * and must not be deleted.
 */
#include "schema/UTabela.h"

TCampo* TTabela::AddCampo(const QString& nome, quint8 tipo, qint32 tamanho, qint8 decimais,
                          const QString& valorPadrao, bool semSinal, quint8 notNull, bool chavePrimaria,
                          const QString& comentario) {
    return Campos.Add(std::make_unique<TCampo>(nome, tipo, tamanho, decimais, valorPadrao, semSinal, notNull,
                                               chavePrimaria, comentario));
}
