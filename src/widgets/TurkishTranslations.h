#pragma once

#include <QString>

namespace vorpa {

/// Loads Qt's own Turkish texts (standard buttons, file dialogs, the edit fields' context menus)
/// into the running application. False, with the reason in error, when they are not installed:
/// the program still works, those texts stay English.
bool InstallTurkishTranslations(QString *error = nullptr);

} // namespace vorpa
