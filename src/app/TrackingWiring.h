#pragma once

class ModelStore;
class NotificationService;
class PriceHistory;

namespace app {

// Hands every published successful catalogue fetch of `store` on, in this order: the price
// history records the curated prices, the notification service announces new catalogue
// models, then price drops. The tray app calls this once at launch; the one-shot print mode
// never does (it writes no state and posts nothing).
void connectTracking(ModelStore& store, PriceHistory& history, NotificationService& notifications);

} // namespace app
