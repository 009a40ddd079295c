#pragma once

class QCoreApplication;

// Qt's own texts (the file dialogs, the text fields' context menus, standard buttons) in
// Simplified Chinese like the rest of the window, from the catalogues of Qt's translation package.
namespace QtTranslations {

// Installs the Chinese catalogue of Qt's base module into `application`; false when it is not
// installed (Qt's texts then stay English).
bool install(QCoreApplication& application);

} // namespace QtTranslations
