#pragma once

#include <QStringList>
#include <functional>

// The main menu's listing, one line per sub-item in menu order (the lines a permission list
// follows), as the main window publishes it for the windows below the shell: the access-group
// window lists the items without knowing the main window.
void SetListagemMenuPrincipal(std::function<QStringList()> listagem);

// Empty while no main window has published its menu.
QStringList ListagemMenuPrincipal();
