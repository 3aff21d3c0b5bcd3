#pragma once

#include "forms/UfchBase.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TDBRadioGroup;

// The record window of a person, on the record DM1->zqPessoas is inserting or editing. On top of
// the generic record window it keeps the group and the vehicle's state in pick-only lists (written
// into the record on save), shows the carrier's or the customer's tab by group, gives the
// document box the CPF or CNPJ mask of the type picked, lets only digits and ". / -" be typed into
// the document boxes, picks the city from a lookup list, and refuses to save a document whose
// check digits are wrong.
class TfchPessoas : public TfchBase {
    Q_OBJECT
public:
    explicit TfchPessoas(QWidget* owner = nullptr);

    static const QString MascaraCPF;
    static const QString MascaraCNPJ;

    QComboBox* cbGrupo = nullptr;
    TDBRadioGroup* dbrgTipo = nullptr;
    TDBEditEx* DBEditEx1 = nullptr;  // razaoSocial
    TDBEditEx* DBEditEx2 = nullptr;  // nomeFantasia
    TDBEditEx* DBEditEx3 = nullptr;  // cpfCnpj
    TDBEditEx* DBEditEx4 = nullptr;  // rgIe
    TDBEditEx* DBEditEx11 = nullptr; // tel
    TDBEditEx* DBEditEx12 = nullptr; // cel
    TDBEditEx* DBEditEx13 = nullptr; // email
    TDBEditEx* DBEditEx14 = nullptr; // uf (from the city)
    TDBEditEx* DBEditEx5 = nullptr;  // cidade (from the city)
    QPushButton* BitBtn1 = nullptr;  // the city lookup
    TDBEditEx* DBEditEx6 = nullptr;  // bairro
    TDBEditEx* DBEditEx7 = nullptr;  // logradouro
    TDBEditEx* DBEditEx8 = nullptr;  // numero
    TDBEditEx* DBEditEx9 = nullptr;  // complemento
    TDBEditEx* DBEditEx10 = nullptr; // cep
    QTabWidget* PageControl = nullptr;
    QWidget* tsTransportador = nullptr;
    QGroupBox* GroupBox1 = nullptr;  // "Veículo"
    TDBEditEx* DBEditEx15 = nullptr; // placaVeiculo
    QComboBox* cbVeicEstado = nullptr;
    TDBEditEx* DBEditEx16 = nullptr; // rntc
    QWidget* tsCliente = nullptr;
    TDBEditEx* DBEditEx17 = nullptr; // suframa

    // Tabs follow the group picked.
    void cbGrupoChange();
    // tipo and the document mask follow the type shown.
    void dbrgTipoChange();
    // Sets Key to a null character for anything but a digit, "-", ".", "/" or backspace.
    void DBEditEx3KeyPress(QChar& Key);
    void BtnOkClick(QObject* Sender) override;

protected:
    void FormCreate() override;
    void FormShow() override;
    // The focus on the first control a person fills.
    void FocaInicio();

private:
    // The name of another person saved with this CPF/CNPJ (the first one), or empty.
    QString PessoaComODocumento(const QString& documento, const QVariant& idPessoa) const;
};
