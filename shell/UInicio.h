#pragma once

#include <functional>

// The body of the data module's creation at start-up: reports "Verificando estrutura do banco
// de dados", runs verificaEstrutura (which brings the database schema up to date and throws
// when it cannot) and then creates the MDI manager. A failure is shown in one box, caption
// "MySQL" ("Erro na conexão." over either "Não foi possivel se conectar ao servidor." when the
// server could not be reached, or the whole error chain), and the application is told to
// terminate; MDI stays empty. Never throws.
void PreparaInicio(const std::function<void()>& verificaEstrutura);
