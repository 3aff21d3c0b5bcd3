#pragma once

#include "data/UAssinatura.h"

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the signing key's passphrase in password boxes: once to sign, twice (and at least
// TamanhoMinimoFrase characters) for a new key. What was typed goes straight into guarded memory
// (TSegredo) and the boxes are cleared; nothing of it is kept by the window.
class TfrmFraseSenha : public QDialog {
    Q_OBJECT
public:
    enum class Uso { Assinar, NovaChave };

    TfrmFraseSenha(QWidget* parent, Uso uso, const QString& titulo, const QString& texto);
    ~TfrmFraseSenha() override;

    // The passphrase typed, or nothing when the user cancels.
    static std::optional<TSegredo> Pede(QWidget* parent, Uso uso, const QString& titulo,
                                        const QString& texto);

    QLabel* lblTexto = nullptr;
    QLabel* lblFrase = nullptr;
    QLineEdit* edFrase = nullptr;
    QLabel* lblConfirma = nullptr;
    QLineEdit* edConfirma = nullptr; // a new key's only
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancelar = nullptr;

    void accept() override;

private:
    void Limpa();

    Uso uso_;
    std::optional<TSegredo> frase_;
};
