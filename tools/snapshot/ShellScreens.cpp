// The shell's own screens: the popover as it opens (with and without a compositor), the
// About dialog and the preferences window.

#include "Snapshot.h"

#include "app/tray/windows/AboutDialog.h"
#include "app/tray/windows/PopoverWindow.h"
#include "app/tray/windows/PreferencesWindow.h"

#include <QQuickWindow>

PRICELARK_SNAPSHOT_SCREEN("popover",
                          [](snapshot::Studio& studio) { return studio.grab(studio.popover()); });

PRICELARK_SNAPSHOT_SCREEN("popover-no-compositor", [](snapshot::Studio& studio) {
    return studio.grab(studio.opaquePopover());
});

PRICELARK_SNAPSHOT_SCREEN("about", [](snapshot::Studio& studio) {
    return studio.grab(*studio.keep(new app::AboutDialog));
});

PRICELARK_SNAPSHOT_SCREEN("preferences", [](snapshot::Studio& studio) {
    auto* preferences = studio.keep(new app::PreferencesWindow(studio.engine()));
    QQuickWindow* window = preferences->present();
    return window ? studio.grab(*window) : QImage();
});
