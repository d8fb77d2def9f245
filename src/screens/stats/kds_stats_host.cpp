/*
 * Builds the history writer, the recorder and the statistics screen, and ties their lifetimes
 * together. The recorder and the screen both use the writer, so it is created first and deleted
 * last. `show()` and `hide()` move the open flag, while `dispose()` flushes the recorder and
 * detaches it from the client, after which both do nothing.
 */
#include "screens/stats/kds_stats_host.h"

#include "mesh_client/velta_satellite_client.h"
#include "screens/stats/kds_stats_screen.h"
#include "stats/service_history_writer.h"
#include "stats/service_recorder.h"

#include <QDir>
#include <QPointer>

namespace velta {

namespace {

// A missing entry becomes an invalid QVariant, whose conversion fails like that of a non-numeric
// text. So "30" gives 30, while "abc", "0" and "-5" give the default.
int retentionDays(const std::shared_ptr<PreferencesStore>& preferences) {
    if (!preferences) {
        return KdsStatsHost::kDefaultRetentionDays;
    }
    bool ok = false;
    // An ini file gives the number back as text.
    const int days =
        preferences->value(QString::fromLatin1(stats_keys::kRetentionDays)).value_or(QVariant()).toInt(&ok);
    return ok && days > 0 ? days : KdsStatsHost::kDefaultRetentionDays;
}

} // namespace

KdsStatsHost::KdsStatsHost(VeltaSatelliteClient* client, const PlatformServices& services, QObject* parent)
    : QObject(parent) {
    ServiceHistoryWriter::Settings settings;
    settings.path =
        QDir(services.folders ? services.folders->applicationSupportDir() : QString()).filePath(fileName);
    settings.retentionDays = retentionDays(services.preferences);
    _writer = new ServiceHistoryWriter(
        settings, [] { return QDateTime::currentDateTime(); }, this);
    _recorder = new ServiceRecorder(client, _writer, {}, this);
    // The guard turns null if the client is destroyed first; the screen then falls back to the
    // local clock.
    QPointer<VeltaSatelliteClient> guard(client);
    _screen = new KdsStatsScreen(
        _writer, _recorder, services.folders,
        [guard] { return guard ? guard->now() : QDateTime::currentDateTime(); }, this);
    connect(_screen, &KdsStatsScreen::closeRequested, this, &KdsStatsHost::hide);
}

KdsStatsHost::~KdsStatsHost() {
    dispose();
    // The recorder hands its last rows over before the writer drains and stops.
    delete _screen;
    // Deleted by hand because QObject would delete the children in creation order, with the writer
    // first.
    delete _recorder;
    delete _writer;
}

void KdsStatsHost::show() {
    if (_disposed) {
        return;
    }
    _screen->refresh();
    if (!_open) {
        _open = true;
        emit changed();
    }
}

void KdsStatsHost::hide() {
    if (_open && !_disposed) {
        _open = false;
        emit changed();
    }
}

void KdsStatsHost::dispose() {
    if (_disposed) {
        return;
    }
    _disposed = true;
    _recorder->flushNow();
    _recorder->detachClient();
}

} // namespace velta
