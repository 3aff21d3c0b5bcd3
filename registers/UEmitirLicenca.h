#pragma once

#include <QList>
#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TForm;

// "Emitir arquivo de licença…": the licence files (data/UEmissaoLicenca.h) issued from the
// windows, dated today (registers/UHoje.h), signed with the newest key opened by the passphrase,
// stamped with the operator logged in. Every refusal and failure is told in a box; nothing is
// signed or written before the passphrase has opened the key.

// One customer's file, to a file the user chooses (from the licences list: the customer current in
// the people list). A customer who cannot have one is told why before anything is asked.
void EmiteArquivoDeLicenca(QWidget* janela, qint64 idPessoa);

// One file per customer, each once, into a folder the user chooses (from "Licenças a vencer": the
// customers of the rows selected), named by the customer's document and the file's number. The
// customers who cannot have one are named first, and the others' files issued only if the user
// agrees.
void EmiteArquivosDeLicenca(QWidget* janela, const QList<qint64>& idPessoas);

// A window's own "Opções" menu holding "Emitir arquivo de licença…" (the main window shows it while
// the window is active); the item runs emite, its failures told in a box.
struct TMenuDeEmissao {
    QMenuBar* barra = nullptr;
    QMenu* opcoes = nullptr;
    QAction* emitir = nullptr;
};
TMenuDeEmissao MenuDeEmissao(TForm& janela, std::function<void()> emite);
