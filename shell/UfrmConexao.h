#pragma once

#include "data/UDM1.h" // TConfiguracaoConexao

#include <QDialog>
#include <QFuture>
#include <QThreadPool>
#include <memory>
#include <vector>

class QComboBox;
class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;
class TSessionInterrupt;

// What a test of the server hands back to the connection window.
struct TResultadoTeste {
    QString falha; // empty when the server took the connection and folds table names
    QString tls;   // the protocol protecting the tested session; empty in clear text
};

// The connection window of a first run: host, port, database, user and password of the server,
// how the connection is encrypted and the CA file that vouches for the server's certificate, with
// "Testar conexão", OK and Cancel. "Testar conexão" connects with what was typed and says
// whether it worked, with one message for each failure (server not reachable, user or password
// refused, lower_case_table_names other than 1). OK tests the same way and only after a
// successful test writes the settings file (mode 0600) and closes the window accepted; Cancel
// closes it rejected, writing nothing.
//
// The test runs on a thread the window owns, so the window keeps repainting and answering while
// a server takes its time (one that accepts and never answers is given up by the connection's own
// limits). Meanwhile the boxes and OK are disabled, lblSituacao says what is being tried, and
// btnTestar reads "Interromper teste": a click on it, Cancelar or Esc end the test at once, its
// connection cut off (TSessionInterrupt) and its answer dropped. The window, when it goes, waits
// for its tests' threads, which then have nothing left to wait for.
class TfrmConexao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConexao(const QString& arquivo, QWidget* parent = nullptr);
    ~TfrmConexao() override;

    QLineEdit* edtHost = nullptr;
    QLineEdit* edtPorta = nullptr;
    QLineEdit* edtBanco = nullptr;
    QLineEdit* edtUsuario = nullptr;
    QLineEdit* edtSenha = nullptr;
    // How the connection is encrypted (the settings file's TLS) and the CA file (TLSCA).
    QComboBox* cbxTls = nullptr;
    QLineEdit* edtCa = nullptr;
    QPushButton* btnCa = nullptr;
    QLabel* lblSituacao = nullptr;
    QPushButton* btnTestar = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancelar = nullptr;

    // Connects with the typed settings and waits for the answer, the window working meanwhile;
    // shows a message whether it worked or not (the success message only when avisaSucesso).
    // True when the server took the connection; false, with no message, when the test was
    // interrupted.
    bool Testa(bool avisaSucesso);
    // Whether a test is running.
    bool Testando() const { return espera_ != nullptr; }

    void reject() override;

private:
    // A test started, and how to cut it off.
    struct TTeste {
        QFuture<TResultadoTeste> futuro;
        std::shared_ptr<TSessionInterrupt> interrupcao;
    };

    QString arquivo_;
    QThreadPool fila_;             // the tests' threads
    std::vector<TTeste> testes_;   // the last is the running one, while espera_ is set
    QEventLoop* espera_ = nullptr; // the wait of the running test
    void Ok();
    void Interrompe();
    void MostraTeste(bool testando);
    // What was typed, as the settings file will hold it.
    TConfiguracaoConexao Digitado() const;
};

// Shows the connection window for the settings file arquivo and waits for it. True once the
// file has been written; false when the person cancelled.
bool PedeConfiguracaoConexao(const QString& arquivo);
