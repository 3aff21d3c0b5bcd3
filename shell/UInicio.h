#pragma once

#include <functional>
#include <memory>

class TDM1;
class TfrmPrincipal;

// The body of the data module's creation at start-up: reports "Verificando estrutura do banco
// de dados", runs verificaEstrutura (which brings the database schema up to date and throws
// when it cannot) and then creates the MDI manager. A failure is shown in one box, caption
// "MySQL" ("Erro na conexão." over either "Não foi possivel se conectar ao servidor." when the
// server could not be reached, or the whole error chain), and the application is told to
// terminate; MDI stays empty. Never throws.
void PreparaInicio(const std::function<void()>& verificaEstrutura);

// What start-up leaves to the message loop; both live as long as the process, the main window
// going first.
struct TProgramaIniciado {
    TProgramaIniciado();
    TProgramaIniciado(TProgramaIniciado&&) noexcept;
    ~TProgramaIniciado();

    std::unique_ptr<TDM1> DM;
    std::unique_ptr<TfrmPrincipal> Principal;
};

// The program's start-up up to its message loop. Without a settings file (ArquivoConfiguracao)
// the connection window asks for the server first and writes the file; cancelled, the program
// terminates with nothing else created. Then the splash window is shown (its bottom label is
// the status line; any box opened while it is up hides it first, so the box is in front, and the
// next status line shows it again), the application title becomes "Vantoro", the data module is
// created and the database brought up to date (PreparaInicio), the main window is created, the
// splash window is hidden and freed, and the main window is shown. After a failed start the main
// window is still created and shown; the loop then ends as soon as it starts.
TProgramaIniciado IniciaPrograma();
