#pragma once

#include <QString>

class TDataSet;

// How the program waits for rows still on their way (TDataSet::SetWaitHandler): quietly for
// half a second, as most waits end before anyone notices; then in a modal window that counts
// the rows read and stops the read on "Parar" or Esc.
void InstalaEsperaDeLeitura();

// The rows of a list as people read a count: "12.345 registros".
QString TextoRegistros(qint64 quantos);
