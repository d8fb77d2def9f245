#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velta {

class KdsPreferencesController;

// How large the board's text is. The window's shorter side picks a step (a 1080 px screen read from two
// metres needs more than the 720 px one the layouts were drawn for); the stored text-size setting, when
// set, wins. The roles are point sizes at the chosen scale, so views never multiply sizes themselves.
class VeltaTextScale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application root")
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY changed)
    Q_PROPERTY(qreal scale READ scale NOTIFY changed)
    Q_PROPERTY(qreal dishNameSize READ dishNameSize NOTIFY changed)
    Q_PROPERTY(qreal quantitySize READ quantitySize NOTIFY changed)
    Q_PROPERTY(qreal modifierSize READ modifierSize NOTIFY changed)
    Q_PROPERTY(qreal allergenCaptionSize READ allergenCaptionSize NOTIFY changed)
    Q_PROPERTY(qreal noteSize READ noteSize NOTIFY changed)
    Q_PROPERTY(qreal courseBandSize READ courseBandSize NOTIFY changed)
    Q_PROPERTY(qreal stationTagSize READ stationTagSize NOTIFY changed)
    Q_PROPERTY(qreal headerLabelSize READ headerLabelSize NOTIFY changed)
    Q_PROPERTY(qreal orderNumberSize READ orderNumberSize NOTIFY changed)
    Q_PROPERTY(qreal timerSize READ timerSize NOTIFY changed)

public:
    // Point sizes at scale 1, the 720 px layout. The quantity is as large as the dish it counts.
    static constexpr qreal kDishName = 19;
    static constexpr qreal kQuantity = kDishName;
    static constexpr qreal kModifier = 17;
    static constexpr qreal kAllergenCaption = 12;
    static constexpr qreal kNote = 15;
    static constexpr qreal kCourseBand = 12;
    static constexpr qreal kStationTag = 12;
    static constexpr qreal kHeaderLabel = 14;
    static constexpr qreal kOrderNumber = 22;
    static constexpr qreal kTimer = 18;

    // The steps the setting offers, in percent; 0 means "from the window".
    static constexpr int kAutomatic = 0;
    static bool isStoredStep(int percent) { return percent == 100 || percent == 125 || percent == 150; }

    // The scale for a window of this size: 1.0 up to about 900 px on the shorter side, 1.25 for a
    // 1080 px screen, 1.5 from 1300 px. The shorter side, so that a portrait 1080×1920 screen, as
    // narrow as a landscape one is tall, gets the same step rather than text too wide for its columns.
    static qreal scaleForWindow(qreal width, qreal height);
    // The stored step when it is one of the offered ones, else the window's.
    static qreal chooseScale(qreal width, qreal height, int storedPercent);

    explicit VeltaTextScale(KdsPreferencesController* preferences = nullptr, QObject* parent = nullptr);

    qreal windowWidth() const { return _width; }
    qreal windowHeight() const { return _height; }
    void setWindowWidth(qreal width);
    void setWindowHeight(qreal height);
    qreal scale() const { return _scale; }

    qreal dishNameSize() const { return kDishName * _scale; }
    qreal quantitySize() const { return kQuantity * _scale; }
    qreal modifierSize() const { return kModifier * _scale; }
    qreal allergenCaptionSize() const { return kAllergenCaption * _scale; }
    qreal noteSize() const { return kNote * _scale; }
    qreal courseBandSize() const { return kCourseBand * _scale; }
    qreal stationTagSize() const { return kStationTag * _scale; }
    qreal headerLabelSize() const { return kHeaderLabel * _scale; }
    qreal orderNumberSize() const { return kOrderNumber * _scale; }
    qreal timerSize() const { return kTimer * _scale; }

signals:
    void changed();

private:
    void _update();

    QPointer<KdsPreferencesController> _preferences;
    qreal _width = 1280;
    qreal _height = 720;
    qreal _scale = 1.0;
};

} // namespace velta
