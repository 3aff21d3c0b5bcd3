#pragma once

#include "data/UDM1.h" // TConfiguracaoConexao

#include <QDialog>

class QLineEdit;
class QPushButton;

// The connection window of a first run: host, port, database, user and password of the server,
// with "Testar conexão", OK and Cancel. "Testar conexão" connects with what was typed and says
// whether it worked, with one message for each failure (server not reachable, user or password
// refused, lower_case_table_names other than 1). OK tests the same way and only after a
// successful test writes the settings file (mode 0600) and closes the window accepted; Cancel
// closes it rejected, writing nothing.
class TfrmConexao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConexao(const QString& arquivo, QWidget* parent = nullptr);

    QLineEdit* edtHost = nullptr;
    QLineEdit* edtPorta = nullptr;
    QLineEdit* edtBanco = nullptr;
    QLineEdit* edtUsuario = nullptr;
    QLineEdit* edtSenha = nullptr;
    QPushButton* btnTestar = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancelar = nullptr;

    // Connects with the typed settings; shows a message whether it worked or not (the success
    // message only when avisaSucesso). True when the server took the connection.
    bool Testa(bool avisaSucesso);

private:
    QString arquivo_;
    void Ok();
};

// Shows the connection window for the settings file arquivo and waits for it. True once the
// file has been written; false when the person cancelled.
bool PedeConfiguracaoConexao(const QString& arquivo);
