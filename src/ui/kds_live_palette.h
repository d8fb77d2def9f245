/*
 * Offers the theme to QML as colour properties that change gradually when the theme is switched.
 * Neutral colours are read from one array of current values and share the changed() signal, while
 * state colours and sizes are constant because they do not depend on the theme. setLight() starts
 * a blend, each step rewrites the array, and the signal makes the bindings read it again. Several
 * theme names, such as cardColor and dialogBorder, are second names for roles that already exist.
 * dispose() ends all of this for good.
 */
#pragma once

#include "ui/kds_surface_palette.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <array>

// Only a pointer to it is held, so users of this header do not need the animation's own header.
class QVariantAnimation;

namespace velta {

// Stands outside the class because a nested struct with a default member value could not serve as
// the constructor's "= {}" argument while the class is still being defined. A transition of zero
// or less makes every switch immediate.
struct KdsLivePaletteTimings {
    int transitionMs = 200; // linear
};

// The palette the QML views bind to. It follows the light/dark choice and, when the choice changes,
// blends every colour from the old palette to the new one over the transition, so the whole screen
// changes theme in one smooth, uniform step.
class KdsLivePalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the application root")
    Q_PROPERTY(bool isLight READ isLight NOTIFY changed)

    // Neutral roles and the modifier colours (blended during a transition).
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor band READ band NOTIFY changed)
    Q_PROPERTY(QColor line READ line NOTIFY changed)
    Q_PROPERTY(QColor strongLine READ strongLine NOTIFY changed)
    Q_PROPERTY(QColor mainInk READ mainInk NOTIFY changed)
    Q_PROPERTY(QColor secondaryInk READ secondaryInk NOTIFY changed)
    Q_PROPERTY(QColor mutedInk READ mutedInk NOTIFY changed)
    Q_PROPERTY(QColor doneInk READ doneInk NOTIFY changed)
    Q_PROPERTY(QColor neutralChip READ neutralChip NOTIFY changed)
    Q_PROPERTY(QColor idleButtonFill READ idleButtonFill NOTIFY changed)
    Q_PROPERTY(QColor disabledInk READ disabledInk NOTIFY changed)
    Q_PROPERTY(QColor modifierBg READ modifierBg NOTIFY changed)
    Q_PROPERTY(QColor modifierBorder READ modifierBorder NOTIFY changed)
    Q_PROPERTY(QColor modifierInk READ modifierInk NOTIFY changed)
    Q_PROPERTY(QColor exclusionFill READ exclusionFill NOTIFY changed)
    Q_PROPERTY(QColor exclusionBorder READ exclusionBorder NOTIFY changed)
    Q_PROPERTY(QColor exclusionInk READ exclusionInk NOTIFY changed)
    Q_PROPERTY(QColor tickedAllergenFill READ tickedAllergenFill NOTIFY changed)
    Q_PROPERTY(QColor tickedAllergenInk READ tickedAllergenInk NOTIFY changed)

    // Theme data (blended too where it differs between the palettes).
    Q_PROPERTY(QColor cardColor READ surface NOTIFY changed)
    Q_PROPERTY(QColor dividerColor READ line NOTIFY changed)
    Q_PROPERTY(QColor onSurface READ mainInk NOTIFY changed)
    Q_PROPERTY(QColor messageBackground READ messageBackground NOTIFY changed)
    Q_PROPERTY(QColor messageText READ messageText NOTIFY changed)
    Q_PROPERTY(QColor dialogBackground READ surface NOTIFY changed)
    Q_PROPERTY(QColor dialogBorder READ strongLine NOTIFY changed)
    Q_PROPERTY(qreal messageRadius READ messageRadius CONSTANT)
    Q_PROPERTY(qreal messageFontSize READ messageFontSize CONSTANT)
    Q_PROPERTY(int messageFontWeight READ messageFontWeight CONSTANT)
    Q_PROPERTY(qreal dialogRadius READ dialogRadius CONSTANT)
    Q_PROPERTY(qreal dialogBorderWidth READ dialogBorderWidth CONSTANT)

    // State colours, the same in both palettes.
    Q_PROPERTY(QColor primary READ accent CONSTANT)
    Q_PROPERTY(QColor onPrimary READ onPrimary CONSTANT)
    Q_PROPERTY(QColor onError READ onError CONSTANT)
    Q_PROPERTY(QColor error READ danger CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor ready READ ready CONSTANT)
    Q_PROPERTY(QColor attention READ attention CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor late READ late CONSTANT)
    Q_PROPERTY(QColor readyAtPass READ readyAtPass CONSTANT)
    Q_PROPERTY(QColor dangerBorder READ dangerBorder CONSTANT)
    Q_PROPERTY(QColor dangerFill READ dangerFill CONSTANT)
    Q_PROPERTY(QColor connected READ connected CONSTANT)
    Q_PROPERTY(QColor held READ held CONSTANT)
    // Under a modal dialog: dark enough in both themes that the board behind reads as out of reach.
    Q_PROPERTY(QColor scrim READ scrim CONSTANT)

public:
    using Timings = KdsLivePaletteTimings;

    // The first palette is in place at once, without a blend or a signal.
    explicit KdsLivePalette(bool isLight, QObject* parent = nullptr, Timings timings = {});
    ~KdsLivePalette() override;

    // The palette chosen last (the target while a transition runs).
    KdsSurfacePalette palette() const { return KdsSurfacePalette(_isLight); }
    // Gives the new choice as soon as setLight() is called with it, before the colours have
    // arrived there. Bindings hear of it with the first changed() of the blend.
    bool isLight() const { return _isLight; }
    // Neither a property nor invokable, so it is for C++ callers, who have to ask for it.
    bool isTransitioning() const;

    // Switches to the light or the dark palette; blends over the transition when `animate`.
    void setLight(bool isLight, bool animate = true);
    // Cannot be undone: later setLight() calls are ignored and changed() is not emitted again. The
    // getters go on returning the last colours.
    void dispose();

    // Takes a plain int and accepts values out of range. A QML binding that only calls this does
    // not run again on changed(); it also has to read a notifying property such as isLight.
    Q_INVOKABLE QColor headerBarColor(int urgencyLevel) const;

    // This getter and those down to messageText() return the colour on screen now, which during a
    // blend belongs to neither palette. Code that needs the final colours should ask palette()
    // instead.
    QColor background() const { return _color(Role::background); }
    QColor surface() const { return _color(Role::surface); }
    QColor band() const { return _color(Role::band); }
    QColor line() const { return _color(Role::line); }
    QColor strongLine() const { return _color(Role::strongLine); }
    QColor mainInk() const { return _color(Role::mainInk); }
    QColor secondaryInk() const { return _color(Role::secondaryInk); }
    QColor mutedInk() const { return _color(Role::mutedInk); }
    QColor doneInk() const { return _color(Role::doneInk); }
    QColor neutralChip() const { return _color(Role::neutralChip); }
    QColor idleButtonFill() const { return _color(Role::idleButtonFill); }
    QColor disabledInk() const { return _color(Role::disabledInk); }
    QColor modifierBg() const { return _color(Role::modifierBg); }
    QColor modifierBorder() const { return _color(Role::modifierBorder); }
    QColor modifierInk() const { return _color(Role::modifierInk); }
    QColor exclusionFill() const { return _color(Role::exclusionFill); }
    QColor exclusionBorder() const { return _color(Role::exclusionBorder); }
    QColor exclusionInk() const { return _color(Role::exclusionInk); }
    QColor tickedAllergenFill() const { return _color(Role::tickedAllergenFill); }
    QColor tickedAllergenInk() const { return _color(Role::tickedAllergenInk); }
    // The two message colours come from the theme data built out of the palette, but blend in the
    // same array as the other roles.
    QColor messageBackground() const { return _color(Role::messageBackground); }
    QColor messageText() const { return _color(Role::messageText); }

    // These sizes are read from default-constructed themes, so they cannot vary with light or
    // dark. That is what allows their properties to be CONSTANT; a size that depended on the
    // palette would need a NOTIFY signal.
    qreal messageRadius() const { return KdsBottomMessageTheme{}.cornerRadius; }
    qreal messageFontSize() const { return KdsBottomMessageTheme{}.fontSize; }
    int messageFontWeight() const { return KdsBottomMessageTheme{}.fontWeight; }
    qreal dialogRadius() const { return KdsDialogTheme{}.cornerRadius; }
    qreal dialogBorderWidth() const { return KdsDialogTheme{}.borderWidth; }

    // The state colours are static and so can be used without an instance. As with the sizes, a
    // colour that came to differ between the palettes would have to become a role.
    static QColor onPrimary() { return Qt::white; }
    // Ink on the error fill (the offline band, error notices).
    static QColor onError() { return Qt::white; }
    // Also serves as the property primary.
    static QColor accent() { return KdsSurfacePalette::accent(); }
    static QColor ready() { return KdsSurfacePalette::ready(); }
    static QColor attention() { return KdsSurfacePalette::attention(); }
    // Also serves as the property error, the fill that onError is drawn on.
    static QColor danger() { return KdsSurfacePalette::danger(); }
    static QColor late() { return KdsSurfacePalette::late(); }
    static QColor readyAtPass() { return KdsSurfacePalette::readyAtPass(); }
    static QColor dangerBorder() { return KdsSurfacePalette::dangerBorder(); }
    static QColor dangerFill() { return KdsSurfacePalette::dangerFill(); }
    static QColor connected() { return KdsSurfacePalette::connected(); }
    static QColor held() { return KdsSurfacePalette::held(); }
    static QColor scrim() { return KdsSurfacePalette::scrim(); }

signals:
    // One signal covers all the blended colours and isLight. It is sent after the whole array has
    // been updated, so a binding never sees a mix of two steps. An animated switch sends it many
    // times, so slots should be cheap.
    void changed();

private:
    // The values serve as array indexes, so they must start at 0 and have no gaps. A new role
    // needs an entry here, a line in _colorsOf(), and a getter with its property if QML is to see
    // it.
    enum class Role {
        background,
        surface,
        band,
        line,
        strongLine,
        mainInk,
        secondaryInk,
        mutedInk,
        doneInk,
        neutralChip,
        idleButtonFill,
        disabledInk,
        modifierBg,
        modifierBorder,
        modifierInk,
        exclusionFill,
        exclusionBorder,
        exclusionInk,
        tickedAllergenFill,
        tickedAllergenInk,
        messageBackground,
        messageText,
        // Has to stay last: its value, 22 with the roles above, is the size of the Colors array.
        count,
    };
    using Colors = std::array<QColor, static_cast<std::size_t>(Role::count)>;

    // Builds a complete set of colours for one palette; used for the starting colours and for each
    // new target.
    static Colors _colorsOf(const KdsSurfacePalette& palette);
    // Mixes red, green, blue and alpha separately as whole numbers from 0 to 255.
    static QColor _lerp(const QColor& from, const QColor& to, qreal t);
    // The index is not checked, so count must not be passed.
    QColor _color(Role role) const { return _current[static_cast<std::size_t>(role)]; }
    void _blendTo(qreal t);
    void _safeNotifyListeners();

    Timings _timings;
    // The palette chosen last, which during a blend is the target and not what is on screen.
    bool _isLight;
    bool _disposed = false;
    // Must be declared before _from and _to, because members are initialised in declaration order
    // and the constructor copies this one into both.
    Colors _current;
    // Stays fixed during a blend. Each step is computed from the two end points and not from the
    // step before, so rounding errors do not add up.
    Colors _from;
    // Equals _current once a blend has completed.
    Colors _to;
    QVariantAnimation* _animation; // child
};

} // namespace velta
