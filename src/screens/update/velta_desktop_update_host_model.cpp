/*
 * Drives the update banner over the current screen and owns the model of the dialog it opens.
 * Banner state is read from the updater on demand, while the light or dark choice is cached and
 * passed on to the dialog. Updater, language and theme changes reach the view through `changed`; a
 * tap on the banner only emits `dialogRequested`, leaving the opening to the view. After `dispose`
 * neither model notifies any more.
 */
#include "screens/update/velta_desktop_update_host_model.h"

#include "screens/update/velta_desktop_update_dialog_model.h"
#include "ui/kds_live_palette.h"
#include "ui/velta_language.h"
#include "updater/velta_desktop_updater.h"

namespace velta {

VeltaDesktopUpdateHostModel::VeltaDesktopUpdateHostModel(VeltaDesktopUpdater* updater, KdsLivePalette* theme,
                                                         QObject* parent)
    : QObject(parent)
    , _updater(updater)
    , _theme(theme)
    , _dialog(new VeltaDesktopUpdateDialogModel(updater, this)) {
    if (updater != nullptr) {
        connect(updater, &VeltaDesktopUpdater::changed, this, &VeltaDesktopUpdateHostModel::_safeNotify);
    }
    connect(VeltaLanguage::instance(), &VeltaLanguage::changed, this,
            &VeltaDesktopUpdateHostModel::_safeNotify);
    if (theme != nullptr) {
        connect(theme, &KdsLivePalette::changed, this, &VeltaDesktopUpdateHostModel::_followTheme);
    }
    // No signal has come yet, so the starting choice is read here; without a theme it is dark.
    _isLight = theme != nullptr && theme->isLight();
    _dialog->setLight(_isLight);
}

VeltaDesktopUpdateHostModel::~VeltaDesktopUpdateHostModel() = default;

bool VeltaDesktopUpdateHostModel::showBanner() const {
    return _updater && _updater->shouldShowBanner();
}

// Empty without an offer, so the view may bind to it even while the banner is hidden.
QString VeltaDesktopUpdateHostModel::bannerText() const {
    if (!_updater || !_updater->latest()) {
        return {};
    }
    return tr("Mise à jour v%1 · Mettre à jour & Redémarrer").arg(_updater->latest()->version);
}

bool VeltaDesktopUpdateHostModel::canDismiss() const {
    return _updater && _updater->latest() && !_updater->latest()->mandatory;
}

QColor VeltaDesktopUpdateHostModel::bannerColor() const {
    // Dark in both themes, a shade deeper over the light one.
    return QColor::fromRgba(_isLight ? 0xFF0F172A : 0xFF102238);
}

QColor VeltaDesktopUpdateHostModel::bannerEdgeColor() {
    QColor edge = QColor::fromRgba(0xFF38BDF8);
    edge.setAlphaF(0.45f);
    return edge;
}

void VeltaDesktopUpdateHostModel::dismiss() {
    if (!_disposed && _updater) {
        _updater->dismissBanner();
    }
}

void VeltaDesktopUpdateHostModel::openDialog() {
    if (!_disposed) {
        emit dialogRequested();
    }
}

// Compares with the cached choice, so a blend from dark to light acts once, when `isLight()`
// flips. The dialog is updated first, so its colours already match when the host notifies.
void VeltaDesktopUpdateHostModel::_followTheme() {
    // The theme's own notifications also come for every step of a colour blend: act on the choice only.
    if (_disposed || !_theme || _theme->isLight() == _isLight) {
        return;
    }
    _isLight = _theme->isLight();
    _dialog->setLight(_isLight);
    _safeNotify();
}

// The flag is set first, so nothing is emitted from here on, and a second call does nothing. The
// dialog is only silenced; as a child object it is deleted with the host.
void VeltaDesktopUpdateHostModel::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    _dialog->dispose();
    if (_updater) {
        disconnect(_updater, nullptr, this, nullptr);
    }
    if (_theme) {
        disconnect(_theme, nullptr, this, nullptr);
    }
}

void VeltaDesktopUpdateHostModel::_safeNotify() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta
