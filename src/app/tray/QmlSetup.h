#pragma once

namespace app {

// Links the statically built "Pricelark" QML module into the program and registers the shared
// stores with QML. Call once before creating a QML engine.
void setUpQml();

} // namespace app
