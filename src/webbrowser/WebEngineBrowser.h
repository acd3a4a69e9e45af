#pragma once

namespace vorpa {

/// Settings the engine needs before the application object exists (shared GL contexts; no
/// Chromium sandbox when running as root, which it refuses otherwise).
void PrepareWebEngine();

/// Makes Qt WebEngine the program's embedded browser; after the application object exists.
void InstallWebEngineBrowser();

} // namespace vorpa
