#pragma once

class QLabel;
class TlstBase;

// A line above the grid of a customer's licence or machine list naming whose they are: the
// list follows the people list's current row, and without it nothing on screen said which
// customer that was. It follows that row as it moves.
QLabel* RotuloDoCliente(TlstBase* lista);
