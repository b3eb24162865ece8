#pragma once

#include <QDialog>
#include <QString>

namespace app {

// The four things the About dialog says.
struct AboutInfo {
    QString name;
    QString version;
    QString credits;
    QString copyright;
};

AboutInfo aboutInfo();

// A small About dialog in the app's palette, light or dark as the desktop is (the light-theme
// preference is the popover's): the star tile, the name, the version, the credits and the
// copyright line, each as plain text, and a Close button. Closing hides it; the owner decides
// whether to keep it.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const AboutInfo& info = aboutInfo(), QWidget* parent = nullptr);

    // Shows the dialog and brings it to the front.
    void present();

private:
    void followTheme();
};

} // namespace app
