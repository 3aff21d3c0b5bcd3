/*
 * Fills a column description from its arguments, listing the initialisers in the fields'
 * declaration order, not the parameters' order.
 */
#include "schema/UCampo.h"

TCampo::TCampo(const QString& nome, quint8 tipo, qint32 tamanho, qint8 decimais, const QString& valorPadrao,
               bool semSinal, quint8 notNull, bool chavePrimaria, const QString& comentario)
    : ChavePrimaria(chavePrimaria), Comentario(comentario), Decimais(decimais), Unsigned(semSinal),
      ValorPadrao(valorPadrao), Nome(nome), Tipo(tipo), Tamanho(tamanho), NotNull(notNull) {}
