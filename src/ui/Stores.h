#pragma once

class ModelStore;
class QQmlEngine;

namespace ui {

// Makes the process-wide stores (Prefs, Pins, ...) reachable from QML as singletons of the
// "Pricelark.Stores" module. Call once before loading any view.
void registerSharedStores();

} // namespace ui
