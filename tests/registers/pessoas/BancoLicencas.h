#pragma once

// The world of the modules, licences and machines windows for a test: the program's world
// (support/Programa.h) with three modules, two legal-person customers (A and B) and a supplier,
// a few licences and machines with an older operator, the main window shown and active as the
// MDI parent (no login window), operator 7 logged in, the people query open on customer A as the
// people list would leave it, and "today" fixed on a day that is not the real one.

#include "registers/UfchLicencas.h"
#include "registers/UfchMaquinas.h"
#include "registers/UfchModulos.h"
#include "registers/UlstLicencas.h"
#include "registers/UlstMaquinas.h"
#include "registers/UlstModulos.h"
#include "support/Programa.h"

#include <QDate>
#include <QPushButton>
#include <QString>

namespace licencas {

using testsupport::ProcessaLiberacoes;

// The people of the fixture, by idPessoa.
enum : int { ClienteA = 1, ClienteB = 2, Fornecedor = 3 };

// "Today" for the windows, and as the server stores it.
inline const QDate DiaFixo(2031, 3, 14);
inline const QString DiaFixoSql = QStringLiteral("2031-03-14");

class BancoLicencas : public testsupport::Programa {
protected:
    BancoLicencas()
        : Programa({.janelas = Janelas::Principal,
                    .login = false,
                    .pastaExecutavel = false,
                    .operador = QStringLiteral("7")}) {}
    void SetUp() override;
    void Semeia() override;

    // The list's record window on a new record (Adicionar) or on the current one (Editar).
    template <class F> F* Ficha(TlstBase* lista, bool novo) {
        lista->DBGridEx->setFocus();
        ClicaBotao(novo ? BotaoDe(lista->actAdicionar) : BotaoDe(lista->actEditar));
        Ativa();
        return Janela<F>();
    }
    // Picks the module in the licence window's lookup with the keyboard: ". . .", arrows down
    // to its row, Enter. Esc instead when `codigo` is empty.
    void EscolheModulo(TfchLicencas* ficha, const QString& codigo);
    // "Cancelar", and "Sim" to the question whether to leave without saving when it comes.
    void FechaSemSalvar(TfchBase* ficha);
};

} // namespace licencas
