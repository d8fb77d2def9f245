#include "platform/sound_player.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace velta {

namespace {

// The bundled cues through Qt Multimedia. A QSoundEffect without an output device fails without a word,
// so each cue first checks that the machine has one; the effects are created (and start loading) on the
// first cue that can be heard.
class BundledCueSoundPlayer : public SoundPlayer {
public:
    void playAlert() override { play(_alert, QStringLiteral("qrc:/velta/sounds/alert.wav")); }
    void playClick() override { play(_click, QStringLiteral("qrc:/velta/sounds/click.wav")); }
    void hapticHeavy() override {} // desktops have no haptic engine

private:
    static void play(std::unique_ptr<QSoundEffect>& effect, const QString& source) {
        const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
        if (outputs.isEmpty()) {
            return;
        }
        if (!effect) {
            effect = std::make_unique<QSoundEffect>();
            effect->setSource(QUrl(source));
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        effect->setAudioDevice(device.isNull() ? outputs.first() : device);
        if (effect->status() == QSoundEffect::Error) {
            return;
        }
        effect->play(); // a cue still loading plays once loaded
    }

    std::unique_ptr<QSoundEffect> _alert;
    std::unique_ptr<QSoundEffect> _click;
};

} // namespace

std::shared_ptr<SoundPlayer> createSystemSoundPlayer() {
    return std::make_shared<BundledCueSoundPlayer>();
}

} // namespace velta

#endif
