#pragma once

#include "data/UAssinatura.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QTableWidget;

// "Chave de assinatura": the vendor's signing keys (data/UAssinatura.h), newest first (the one
// that signs), each with its id, creation date, creator and public key in base64. "Criar chave…"
// makes a new one under a passphrase typed twice, for an operator whose group may use "Grupo de
// Acesso" only; "Exportar chave pública…" writes the selected key's public key file for the
// products. A window over the modules list, on DM1's connection; closing it frees it.
class TfrmChaveAssinatura : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChaveAssinatura(QWidget* owner = nullptr);

    QLabel* lblChaves = nullptr;
    QTableWidget* tblChaves = nullptr;
    QPushButton* BtnCriar = nullptr;
    QPushButton* BtnExportar = nullptr;
    QPushButton* BtnFechar = nullptr;

    // The keys read again.
    void Atualiza();
    void BtnCriarClick();
    void BtnExportarClick();

    const QList<TChaveAssinatura>& Chaves() const { return chaves_; }

private:
    QList<TChaveAssinatura> chaves_;
};

// The line of "Grupo de Acesso" in the main menu's listing (its permission lists), or the line
// the lists have always given it when no menu has published its listing.
int LinhaDoGrupoDeAcesso();
