import QtQuick

// The band of recently added models, three cards a page.
Item {
    id: strip
    // store.newModels: list of model maps (the AIModel fields by name).
    property var models: []
    // The page shown; owned by the main view so it survives the strip being hidden.
    property int page: 0
    // Where model pages live; the model id is appended.
    property string siteRoot: ""
    // Asks the owner to show another page.
    signal pageRequested(int page)

    implicitHeight: 0
}
