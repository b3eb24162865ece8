#pragma once

class ChangeRecorder;
class ModelStore;
class NotificationService;
class Pins;
class Prefs;
class PriceHistory;
class UserModels;

namespace app {

// What the tray follows of the catalogue beyond the history and the alerts: its change log,
// and the notices of the watched models' changes (which ones, by `prefs`; the watched models
// being those listed before or after the fetch, the `pins` and those with an alert).
struct ChangeTracking {
    ChangeRecorder* recorder = nullptr;
    Prefs* prefs = nullptr;
    Pins* pins = nullptr;
};

// Hands every published successful catalogue fetch of `store` on, in this order: the price
// history records the curated prices, the change log what changed since the fetch before,
// and the notification service announces new catalogue models, then price drops, then the
// watched models' changes. The first fetch's drops are measured against no earlier list, even
// when the cached catalogue was on show before it; its changes against the catalogue the
// recorder kept from the run before, else the cached one. The tray app calls this once at
// launch; the one-shot print mode never does (it writes no state and posts nothing).
void connectTracking(ModelStore& store, PriceHistory& history, NotificationService& notifications,
                     ChangeTracking changeTracking = {});

// Merges the user's own models after the curated ones in every list `store` publishes, and
// merges again, without fetching, whenever the user's list changes. The tray and the print
// mode both call it, so that they list the same models.
void connectUserList(ModelStore& store, UserModels& userModels);

} // namespace app
