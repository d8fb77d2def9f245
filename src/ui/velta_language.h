#pragma once

#include <QObject>

namespace velta {

// Tells the objects that hand texts to the screens that the translation catalogues have changed, so
// that they re-read their texts (QML's own qsTr bindings are re-evaluated by the engine). The locale
// holder's owner announces once every catalogue of the new locale is in place.
class VeltaLanguage : public QObject {
    Q_OBJECT

public:
    // The one announcer of the process; it lives until the process ends.
    static VeltaLanguage* instance();

    void announceChange() { emit changed(); }

signals:
    void changed();

private:
    VeltaLanguage() = default;
};

} // namespace velta
