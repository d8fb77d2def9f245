/*
 * Backs the update dialog: its getters read the offer straight from the updater each time, and a
 * coroutine runs the install. Updater and language changes and the model's own steps all end in
 * the single `changed` signal, on which the view reads its properties again. An install moves from
 * download through a short pause to the restart, and after each wait it goes on only if the same
 * showing of the dialog is still open. `setShown` starts a new session, which cuts off an install
 * begun in an earlier one, and `dispose` silences the model for good.
 */
#include "screens/update/velta_desktop_update_dialog_model.h"

#include "ui/kds_surface_palette.h"
#include "ui/velta_language.h"
#include "updater/velta_desktop_updater.h"

#include <QCoreApplication>

#include <QCoroTimer>

#include <cmath>

namespace velta {

VeltaDesktopUpdateDialogModel::VeltaDesktopUpdateDialogModel(VeltaDesktopUpdater* updater, QObject* parent,
                                                             Timings timings)
    : QObject(parent)
    , _updater(updater)
    , _timings(timings) {
    if (updater != nullptr) {
        connect(updater, &VeltaDesktopUpdater::changed, this, &VeltaDesktopUpdateDialogModel::_safeNotify);
    }
    // A language switch alters no field here, but the getters build their texts when called, so
    // the view has to be told to read them again.
    connect(VeltaLanguage::instance(), &VeltaLanguage::changed, this,
            &VeltaDesktopUpdateDialogModel::_safeNotify);
}

// The context must be spelled exactly as in the QT_TRANSLATE_NOOP marks of the header, or the
// lookup finds nothing; a text without a catalogue entry comes back in French.
QString VeltaDesktopUpdateDialogModel::translated(const QString& french) {
    return QCoreApplication::translate("velta::VeltaDesktopUpdateDialogModel", french.toUtf8().constData());
}

VeltaDesktopUpdateDialogModel::~VeltaDesktopUpdateDialogModel() = default;

// A fraction of 0.125 gives 12.5 and so "13%". The value is not clamped: 1.2 would read "120%".
QString VeltaDesktopUpdateDialogModel::progressMessage(double fraction) {
    // std::round takes halves away from zero.
    const auto percent = static_cast<long long>(std::round(fraction * 100.0));
    return tr("Téléchargement : %1%").arg(percent);
}

// Guards the getters below, which dereference `latest()` on the strength of it: the updater must
// hold an offer whenever it reports one. Once the updater is destroyed the QPointer is null and
// the dialog reads as having no update.
bool VeltaDesktopUpdateDialogModel::hasUpdate() const {
    return _updater && _updater->hasUpdate();
}

bool VeltaDesktopUpdateDialogModel::mandatory() const {
    return hasUpdate() && _updater->latest()->mandatory;
}

QString VeltaDesktopUpdateDialogModel::headline() const {
    if (!hasUpdate()) {
        return {};
    }
    return desktop_app::displayName(_updater->appId()) + QStringLiteral(" v") + _updater->latest()->version;
}

QString VeltaDesktopUpdateDialogModel::currentVersionLine() const {
    if (!hasUpdate()) {
        return {};
    }
    return tr("Version actuelle : v%1 (Build %2)")
        .arg(_updater->currentVersion(), QString::number(_updater->currentBuildNumber()));
}

QString VeltaDesktopUpdateDialogModel::updateTitle() const {
    if (!hasUpdate()) {
        return {};
    }
    // The manifest's own title is shown as written; the stand-in for a missing one is the display's text.
    const QString title = _updater->latest()->title;
    return title == VeltaDesktopUpdateInfo::defaultTitle ? translated(title) : title;
}

QStringList VeltaDesktopUpdateDialogModel::changelog() const {
    return hasUpdate() ? _updater->latest()->changelog : QStringList();
}

void VeltaDesktopUpdateDialogModel::setLight(bool isLight) {
    if (_isLight == isLight) {
        return;
    }
    _isLight = isLight;
    _safeNotify();
}

QColor VeltaDesktopUpdateDialogModel::surfaceColor() const {
    return surfaceColorOf(_isLight);
}

QColor VeltaDesktopUpdateDialogModel::surfaceColorOf(bool isLight) {
    // The dark dialog sits a little deeper than the board's cards.
    return isLight ? KdsSurfacePalette::light().surface() : QColor::fromRgba(0xFF131B27);
}

QColor VeltaDesktopUpdateDialogModel::inkColor() const {
    return KdsSurfacePalette(_isLight).mainInk();
}

QColor VeltaDesktopUpdateDialogModel::secondaryInkColor() const {
    return KdsSurfacePalette(_isLight).mutedInk();
}

QColor VeltaDesktopUpdateDialogModel::actionColor() {
    return QColor::fromRgba(0xFF047857);
}

QColor VeltaDesktopUpdateDialogModel::onActionColor() {
    return Qt::white;
}

QColor VeltaDesktopUpdateDialogModel::errorMessageColor(bool isLight) {
    return isLight ? errorColor() : QColor::fromRgba(0xFFF87171);
}

QColor VeltaDesktopUpdateDialogModel::errorColor() {
    return KdsSurfacePalette::danger();
}

QColor VeltaDesktopUpdateDialogModel::trackColor() const {
    // The empty part of the progress bar: the action colour, faint on the surface.
    QColor track = actionColor();
    track.setAlphaF(_isLight ? 0.15f : 0.25f);
    return track;
}

// Repeating the current value must do nothing, or it would wipe a running install. Opening first
// takes the session from 0 to 1, closing to 2 and reopening to 3, so an install that captured 1
// fails its check even though the dialog is shown again.
void VeltaDesktopUpdateDialogModel::setShown(bool shown) {
    if (_disposed || _shown == shown) {
        return;
    }
    _shown = shown;
    // A new showing is a new dialog; an install still running belongs to the old one.
    ++_session;
    _resetState();
    _safeNotify();
}

void VeltaDesktopUpdateDialogModel::_resetState() {
    _installing = false;
    _progress = 0;
    _message.reset();
    _isError = false;
}

// The returned task can be dropped: a QCoro task starts at once and runs on without its handle.
void VeltaDesktopUpdateDialogModel::installAndRestart() {
    _installAndRestart();
}

QCoro::Task<void> VeltaDesktopUpdateDialogModel::_installAndRestart() {
    if (_disposed || _installing || !_updater) {
        co_return;
    }
    // The model may be destroyed while the coroutine is suspended, so the check holds a guarded
    // pointer and a copy of the session. After it fails no member may be touched.
    QPointer<VeltaDesktopUpdateDialogModel> self(this);
    const int session = _session;
    const auto stillShown = [self, session] {
        return !self.isNull() && !self->_disposed && self->_shown && self->_session == session;
    };
    QPointer<VeltaDesktopUpdater> updater = _updater;
    if (updater->runsFromBuildFolder()) {
        // Nothing to download: a development build is updated by building it.
        _isError = true;
        _message = VeltaDesktopUpdater::developmentBuildMessage;
        _safeNotify();
        co_return;
    }
    _installing = true;
    _isError = false;
    _progress = 0;
    _message = translated(startingMessage);
    _safeNotify();

    // Named before it is awaited: GCC 12 mishandles arguments made inside a co_await expression.
    VeltaDesktopUpdater::ProgressCallback onProgress = [this, stillShown](double fraction) {
        // Uses `this` only after the check, as the updater may still report progress once the
        // dialog has closed or the model has gone.
        if (!stillShown()) {
            return;
        }
        _progress = fraction;
        _message = progressMessage(fraction);
        _safeNotify();
    };
    auto download = updater->downloadUpdate(std::move(onProgress));
    const bool downloaded = co_await std::move(download);
    // The updater is tested apart from the dialog, since either can go first during the wait.
    if (!stillShown() || updater.isNull()) {
        co_return;
    }
    if (!downloaded) {
        // Clearing this brings the install button back, so the user can retry; the next attempt
        // resets the progress and the error itself.
        _installing = false;
        _isError = true;
        _message = updater->statusMessage().value_or(translated(downloadFailedFallback));
        _safeNotify();
        co_return;
    }
    // Fills the bar even if the last reported fraction was below 1.
    _progress = 1;
    _message = translated(restartingMessage);
    _safeNotify();
    // Returns to the event loop so that the message can be painted. Closing the dialog during this
    // pause, 450 ms by default, ends the install before the restart is asked for.
    co_await QCoro::sleepFor(_timings.restartPause);
    if (!stillShown() || updater.isNull()) {
        co_return;
    }
    auto restart = updater->restartToUpdate();
    const bool ending = co_await std::move(restart);
    // `_installing` stays set when the program is ending, which keeps the install button disabled
    // until it quits.
    if (!stillShown() || ending) {
        // The program is on its way out.
        co_return;
    }
    // The verified file has gone or the script could not be started: say so and let the user try again.
    _installing = false;
    _isError = true;
    _message = translated(restartFailedMessage);
    _safeNotify();
}

// Also stops a running install at its next check, since that tests `_disposed`. The language
// connection remains, but `_safeNotify` drops what it brings.
void VeltaDesktopUpdateDialogModel::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    if (_updater) {
        disconnect(_updater, nullptr, this, nullptr);
    }
}

void VeltaDesktopUpdateDialogModel::_safeNotify() {
    if (!_disposed) {
        emit changed();
    }
}

} // namespace velta
