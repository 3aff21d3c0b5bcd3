#pragma once

#include "forms/UlstBase.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;

// The people list: customers, suppliers and carriers in the grid of DM1->zqPessoas, filtered by
// group and type from the two boxes on top. Its "Opções" menu, shown in the main window's menu
// bar while the list is the active child, opens the licences or machines of the person selected,
// who must be a customer with a CNPJ; those lists follow the selected person by themselves
// through the data module's master link.
class TlstPessoas : public TlstBase {
    Q_OBJECT
public:
    explicit TlstPessoas(QWidget* owner = nullptr);

    QFrame* Panel2 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cbGrupo = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* cbTipo = nullptr;

    QMenuBar* MainMenu1 = nullptr;
    QMenu* Opcoes1 = nullptr;
    QAction* Maquinas1 = nullptr;
    QAction* Licencas1 = nullptr;
    QAction* Renovacoes1 = nullptr;
    QAction* Importar1 = nullptr;

    // Puts the condition of both boxes into the query's filter slot and reads it again.
    void cbGrupoChange();
    void Licencas1Click();
    void Maquinas1Click();
    // The licences that run out soon, of every customer: open whoever is selected, or nobody.
    void Renovacoes1Click();
    // Asks for a spreadsheet's CSV file and opens the import window on it (UfrmImportaPessoas).
    void Importar1Click();

protected:
    void FormCreate() override;
    bool ConfirmaApagar() override;

private:
    // The person selected is a customer with a CNPJ; otherwise the refusal is shown.
    bool ClientePessoaJuridica();
};
