#pragma once

#include "data/UImportaPessoas.h"

#include <QDialog>
#include <QList>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

// "Importar pessoas": the file read (ArquivoParaImportar), one pick list per column of the file
// with the field it fills (preset by the header), the first lines of the file, the lines the
// checks refuse with their number and reason (exportable), the choice for a CPF/CNPJ already in
// the database, and the import itself with a progress bar and Cancel. Works on the data module's
// connection and people query; the people list is read again after an import. Deletes itself
// when closed.
class TfrmImportaPessoas : public QDialog {
    Q_OBJECT
public:
    TfrmImportaPessoas(const QString& caminho, TArquivoCSV arquivo, QWidget* parent = nullptr);
    ~TfrmImportaPessoas() override;

    // Asks for a CSV file and reads it; nullptr when the user cancels or the file cannot be read
    // (the reason shown). The window is not shown yet.
    static TfrmImportaPessoas* Abre(QWidget* parent);

    QLabel* lblArquivo = nullptr;
    QList<QComboBox*> cbColunas; // one per column of the file, the field it fills
    // The group of the people when no column fills it (a customer spreadsheet has no such column);
    // enabled only then.
    QComboBox* cbGrupo = nullptr;
    QLabel* lblPrevia = nullptr;
    QTableWidget* tblPrevia = nullptr;
    QRadioButton* rbIgnorar = nullptr;
    QRadioButton* rbAtualizar = nullptr;
    QLabel* lblRecusadas = nullptr;
    QTableWidget* tblRecusadas = nullptr;
    QLabel* lblResumo = nullptr;
    QPushButton* BtnConferir = nullptr;
    QPushButton* BtnExportar = nullptr;
    QPushButton* BtnImportar = nullptr;
    QPushButton* BtnFechar = nullptr;

    // The mapping of the pick lists: one field name (or empty) per column.
    QStringList Mapeamento() const;
    // Checks the file with the mapping chosen and lists the refused lines; false (the reason in
    // the summary) for a mapping that cannot be imported.
    bool Confere();
    void BtnConferirClick();
    void BtnExportarClick();
    void BtnImportarClick();

private:
    void MontaMapeamento(QWidget* area);
    void MontaPrevia();
    void MapeamentoMudou();

    TArquivoCSV arquivo_;
    std::unique_ptr<TImportacaoPessoas> importacao_;
    QString erro_;          // why the mapping cannot be imported; empty when it can
    QStringList conferido_; // the mapping the accepted lines were checked with
};
