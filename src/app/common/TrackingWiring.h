#pragma once

class ModelStore;
class NotificationService;
class PriceHistory;
class UserModels;

namespace app {

// Hands every published successful catalogue fetch of `store` on, in this order: the price
// history records the curated prices, the notification service announces new catalogue
// models, then price drops. The first fetch's drops are measured against no earlier list, even
// when the cached catalogue was on show before it. The tray app calls this once at launch; the
// one-shot print mode never does (it writes no state and posts nothing).
void connectTracking(ModelStore& store, PriceHistory& history, NotificationService& notifications);

// Merges the user's own models after the curated ones in every list `store` publishes, and
// merges again, without fetching, whenever the user's list changes. The tray and the print
// mode both call it, so that they list the same models.
void connectUserList(ModelStore& store, UserModels& userModels);

} // namespace app
